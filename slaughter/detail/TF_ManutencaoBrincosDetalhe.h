#pragma once

#include "framework/TCF_Single_Form7.h"
#include "lotdata/DetalheLote.h"

namespace korbe::anomalies {
class AnomaliasEmLote;
class EdicaoAnomalia;
class HistoricoAnomalia;
class OcorrenciasQualidade;
} // namespace korbe::anomalies

namespace korbe::framework {
class TkbPesquisa;
}

namespace korbe::labels {
class EmissaoEtiquetas;
}

#include <memory>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTabWidget;
class QToolButton;

namespace Ui {
class TF_ManutencaoBrincosDetalhe;
}

namespace korbe::ui {
class DataGrid;
class GridColumn;
} // namespace korbe::ui

namespace korbe::slaughter {

class ContextoLote;
class RegrasRegistro;
class SelecaoRegistros;
class VerificacaoIdentificacao;

// The lot detail window ("Consulta de Rastreabilidade Detalhe"): the slaughter records of the
// lot current in the lot list, with the anomalies and quality occurrences of the current record.
// The lot list sets the lot into the record query before showing it:
//   Q_Brincos->paramByName("ID_LOTE_ABATE").setAsInteger(id);
// The lot list must stay open and positioned on that lot while this window lives.
class TF_ManutencaoBrincosDetalhe : public framework::TCF_Single_Form7, private VistaDetalhe {
    Q_OBJECT
public:
    explicit TF_ManutencaoBrincosDetalhe(ContextoLote& listaLotes, QWidget* parent = nullptr);
    ~TF_ManutencaoBrincosDetalhe() override;

    // The window's data and loading rules.
    DetalheLote& Dados() const { return *dados_; }
    // The anomaly operations and the record rules working on that data.
    anomalies::HistoricoAnomalia& Historico() const { return *historico_; }
    RegrasRegistro& Regras() const { return *regras_; }
    VerificacaoIdentificacao& Identificacao() const { return *verificacao_; }
    SelecaoRegistros& Selecao() const { return *selecao_; }
    anomalies::EdicaoAnomalia& EdicaoAnomalias() const { return *edicao_; }
    anomalies::AnomaliasEmLote& AnomaliasSelecionados() const { return *emLote_; }
    anomalies::OcorrenciasQualidade& Ocorrencias() const { return *ocorrencias_; }
    labels::EmissaoEtiquetas& Etiquetas() const { return *etiquetas_; }

    // Record set chain of the grid (the same objects as in Dados()).
    data::Query* Q_Brincos;
    data::Provider* dsp_Brincos;
    data::RecordSet* cds_Brincos;
    data::RecordSetModel* ds_Brincos;

    // Printer port chosen in the label prompt.
    QString porta;

    // Components.
    QToolButton* B_CarregarGRF;
    QFrame* Panel3;
    QLabel* DBTextSequencia;
    QLabel* DBTextPecuarista;
    QLabel* DBTextPropriedadeRural;
    QLabel* lblEtiquetas;
    QProgressBar* Gauge1;
    framework::TkbPesquisa* kbPesquisa2;
    QLineEdit* Edit1;
    QGroupBox* GroupBox1;
    QFrame* cxGridGTA;
    ui::DataGrid* DTVGta;
    ui::GridColumn* cbEtiquetas;
    ui::GridColumn* DTVGtaSEQUENCIA_ABATE;
    ui::GridColumn* DTVGtaNUMERO_DIA;
    ui::GridColumn* DTVGtaNUMERO_BRINCO;
    ui::GridColumn* grdTipificacaoA;
    ui::GridColumn* grdTipificacaoB;
    ui::GridColumn* DTVGtaSITUACAO;
    ui::GridColumn* DTVGtaID_LOTE_ABATE;
    ui::GridColumn* DTVGtaID_ORDEM_COMPRA_GADO;
    ui::GridColumn* DTVGtaID_REGISTRO_ABATE;
    ui::GridColumn* DTVGtaColumn1;
    ui::GridColumn* DTVGtaColumn2;
    ui::GridColumn* DTVGtaID_RACA;
    ui::GridColumn* DTVGtaCRACHA;
    QFrame* Panel2;
    QToolButton* b_Exclui;
    QToolButton* b_SelecionarTodos;
    QToolButton* b_DesmarcarTodos;
    QToolButton* b_InverterSelecao;
    QToolButton* b_Imprime;
    QToolButton* b_AdiantaSeq;
    QToolButton* b_RetardaSeq;
    QTabWidget* PageControl1;
    QWidget* tabAnomalias;
    QFrame* cxGrid1;
    ui::DataGrid* cxGrid1DBTableView1;
    ui::GridColumn* cxGrid1DBTableView1PontoControle;
    ui::GridColumn* grdBanda;
    ui::GridColumn* cxGrid1DBTableView1Column1;
    ui::GridColumn* cxGrid1DBTableView1Column2;
    ui::GridColumn* cxGrid1DBTableView1Column3;
    QFrame* Panel4;
    QToolButton* b_adicionaAnomalia;
    QToolButton* SpeedButton1;
    QToolButton* b_excluiAnomalia;
    QWidget* tabOcorrencias;
    QFrame* cxGridOcorrenciaQualidade;
    ui::DataGrid* OcorrenciaQualidadeDBTV;
    ui::GridColumn* OcorrenciaQualidadeDBTVBANDA;
    ui::GridColumn* OcorrenciaQualidadeDBTVCODIGO;
    QFrame* Panel5;
    QToolButton* btnInserirOcorrencias;
    QToolButton* btnSalvarOcorrencia;
    QToolButton* btnExcluirOcorrencias;

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormCloseQuery(bool& CanClose) override;
    void B_SairClick() override;
    virtual void PageControl1Change();
    virtual void DTVGtaColumn2PropertiesCloseUp();
    // "&Carregar GRF": the graphics packages of the company's label layout, in the package window.
    virtual void B_CarregarGRFClick();

private:
    // The opening sequence's requests to the controls.
    void desabilitaEdit1() override;
    void mostraOcorrencias(bool visivel) override;
    void aplicaPermissao(bool permitido, bool reorganizaSequencia) override;
    void ativaAnomalias() override;
    void mostraPontoControle(bool visivel) override;
    void mostraBandas(bool porBanda) override;
    QList<int> ordemExibicao() const override;
    void focaGrade(bool primeiraLinha) override;
    void habilitaRegistros(bool habilitado, bool comBotoes) override;
    void pesquisaMotivo(const QString& sql) override;
    QString textoEdit1() const override;
    void mostraProgresso(const QString& texto, int maximo) override;
    void avancaProgresso() override;
    void escondeProgresso() override;
    void aberturaInterrompida() override;
    QWidget* janela() override { return this; }

    void montaGrades();
    // The header texts follow the lot list's current row.
    void atualizaCabecalho();

    std::unique_ptr<Ui::TF_ManutencaoBrincosDetalhe> ui_;
    DetalheLote* dados_;
    // The rule classes, each after those it uses: they go in reverse order, unhooking their
    // handlers from dados_'s record sets.
    std::unique_ptr<anomalies::HistoricoAnomalia> historico_;
    std::unique_ptr<RegrasRegistro> regras_;
    std::unique_ptr<VerificacaoIdentificacao> verificacao_;
    std::unique_ptr<SelecaoRegistros> selecao_;
    std::unique_ptr<anomalies::EdicaoAnomalia> edicao_;
    std::unique_ptr<anomalies::AnomaliasEmLote> emLote_;
    std::unique_ptr<anomalies::OcorrenciasQualidade> ocorrencias_;
    std::unique_ptr<labels::EmissaoEtiquetas> etiquetas_;
    QObject* entradaRetida_ = nullptr; // the input held back while a command over records runs
};

// The module-wide reference to the open detail window (null when none is open); the lot list
// sets it when it creates the window.
extern TF_ManutencaoBrincosDetalhe* F_ManutencaoBrincosDetalhe;

} // namespace korbe::slaughter
