#pragma once

#include "framework/TCF_Single_Form7.h"
#include "lotdata/DetalheLote.h"

namespace korbe::anomalies {
class AnomaliasEmLote;
class EdicaoAnomalia;
class HistoricoAnomalia;
class OcorrenciasQualidade;
} // namespace korbe::anomalies

namespace korbe::labels {
class EmissaoEtiquetas;
}

namespace korbe::ui {
class GridColumn;
}

#include <memory>

namespace Ui {
class TF_ManutencaoBrincosDetalhe;
}

namespace korbe::slaughter {

class ContextoLote;
class RegrasRegistro;
class SelecaoRegistros;
class VerificacaoIdentificacao;

// The lot detail window ("Consulta de Rastreabilidade Detalhe"): the slaughter records of the
// lot current in the lot list, with the anomalies and quality occurrences of the current record.
// The lot list sets the lot into the record query before showing it:
//   Dados().Q_Brincos().paramByName("ID_LOTE_ABATE").setAsInteger(id);
// The lot list must stay open and positioned on that lot while this window lives.
class TF_ManutencaoBrincosDetalhe : public framework::TCF_Single_Form7, private VistaDetalhe {
    Q_OBJECT
public:
    explicit TF_ManutencaoBrincosDetalhe(ContextoLote& listaLotes, QWidget* parent = nullptr);
    ~TF_ManutencaoBrincosDetalhe() override;

    // The window's controls are its .ui's (and its column table's) components, found by their
    // component names; what the module, the lot list and the rules ask of it is below.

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

    // Printer port chosen in the label prompt.
    QString porta;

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
    // A column of one of the window's grids, by its component name.
    ui::GridColumn* coluna(const char* nome) const;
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
