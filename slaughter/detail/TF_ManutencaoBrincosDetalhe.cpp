#include "slaughter/detail/TF_ManutencaoBrincosDetalhe.h"

#include "anomalies/AnomaliasEmLote.h"
#include "anomalies/EdicaoAnomalia.h"
#include "anomalies/HistoricoAnomalia.h"
#include "anomalies/OcorrenciasQualidade.h"
#include "framework/SharedRoutines.h"
#include "framework/TkbPesquisa.h"
#include "labels/EmissaoEtiquetas.h"
#include "labels/TF_ImpressaoGRF7.h"
#include "platform/data/Query.h"
#include "slaughter/detail/RegrasRegistro.h"
#include "slaughter/detail/SelecaoRegistros.h"
#include "slaughter/detail/VerificacaoIdentificacao.h"

#include "lotdata/ContextoLote.h"
#include "platform/data/Transaction.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/StyleSheet.h"
#include "session/GlobalLibrary.h"
#include "ui_TF_ManutencaoBrincosDetalhe.h"

#include <QApplication>
#include <QGroupBox>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korbe::slaughter {

TF_ManutencaoBrincosDetalhe* F_ManutencaoBrincosDetalhe = nullptr;

namespace {

// The style's glyphs are read from image files: read once per application, not per window.
QHash<int, QIcon>* glifos = nullptr;

QIcon glifo(QStyle::StandardPixmap glyph) {
    if (!glifos) {
        glifos = new QHash<int, QIcon>;
        qAddPostRoutine([] {
            delete glifos;
            glifos = nullptr;
        });
    }
    auto it = glifos->constFind(int(glyph));
    if (it == glifos->constEnd())
        it = glifos->insert(int(glyph), QApplication::style()->standardIcon(glyph));
    return *it;
}

void botaoDoPainel(QToolButton* b, QStyle::StandardPixmap glyph) {
    b->setIcon(glifo(glyph));
    b->setAutoRaise(true);
    b->setFixedSize(30, 28);
    b->setFocusPolicy(Qt::NoFocus);
}

} // namespace

TF_ManutencaoBrincosDetalhe::TF_ManutencaoBrincosDetalhe(ContextoLote& listaLotes, QWidget* parent)
    : TCF_Single_Form7(parent), ui_(std::make_unique<Ui::TF_ManutencaoBrincosDetalhe>()),
      dados_(new DetalheLote(mainConnection(), listaLotes, this)),
      historico_(std::make_unique<anomalies::HistoricoAnomalia>(*dados_)),
      regras_(std::make_unique<RegrasRegistro>(*dados_, *historico_)),
      verificacao_(std::make_unique<VerificacaoIdentificacao>(*dados_, *regras_, *historico_)),
      selecao_(std::make_unique<SelecaoRegistros>(*dados_, *historico_)),
      edicao_(std::make_unique<anomalies::EdicaoAnomalia>(*dados_, *historico_)),
      emLote_(std::make_unique<anomalies::AnomaliasEmLote>(*dados_, *historico_, *edicao_)),
      ocorrencias_(std::make_unique<anomalies::OcorrenciasQualidade>(*dados_, *historico_)),
      etiquetas_(std::make_unique<labels::EmissaoEtiquetas>(*dados_, *historico_, porta)) {
    dados_->setVista(this);
    auto* parts = new QWidget(this);
    parts->hide();
    ui_->setupUi(parts);
    setWindowTitle(parts->windowTitle());
    setClientSize(990, 615);

    auto* area = new QVBoxLayout(ClientArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->addWidget(ui_->Conteudo);
    B_CarregarGRF = ui_->B_CarregarGRF;
    styleSpeedButton(B_CarregarGRF, 95);
    setTextColour(B_CarregarGRF, QColor(0x00, 0x00, 0x80), true);
    adoptToolBarItems(ui_->ToolBarItems);
    connect(B_CarregarGRF, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { B_CarregarGRFClick(); }); });

    Q_Brincos = &dados_->Q_Brincos();
    dsp_Brincos = &dados_->dsp_Brincos();
    cds_Brincos = &dados_->cds_Brincos();
    ds_Brincos = &dados_->ds_Brincos();

    Panel3 = ui_->Panel3;
    DBTextSequencia = ui_->DBTextSequencia;
    DBTextPecuarista = ui_->DBTextPecuarista;
    DBTextPropriedadeRural = ui_->DBTextPropriedadeRural;
    for (QLabel* l : {DBTextSequencia, DBTextPecuarista, DBTextPropriedadeRural})
        setTextColour(l, QColor(0x00, 0x00, 0x80), true);
    lblEtiquetas = ui_->lblEtiquetas;
    Gauge1 = ui_->Gauge1;
    kbPesquisa2 = ui_->kbPesquisa2;
    Edit1 = ui_->Edit1;
    GroupBox1 = ui_->GroupBox1;
    cxGridGTA = ui_->cxGridGTA;
    DTVGta = ui_->DTVGta;
    Panel2 = ui_->Panel2;
    b_Exclui = ui_->b_Exclui;
    b_SelecionarTodos = ui_->b_SelecionarTodos;
    b_DesmarcarTodos = ui_->b_DesmarcarTodos;
    b_InverterSelecao = ui_->b_InverterSelecao;
    b_Imprime = ui_->b_Imprime;
    b_AdiantaSeq = ui_->b_AdiantaSeq;
    b_RetardaSeq = ui_->b_RetardaSeq;
    PageControl1 = ui_->PageControl1;
    tabAnomalias = ui_->tabAnomalias;
    cxGrid1 = ui_->cxGrid1;
    cxGrid1DBTableView1 = ui_->cxGrid1DBTableView1;
    Panel4 = ui_->Panel4;
    b_adicionaAnomalia = ui_->b_adicionaAnomalia;
    SpeedButton1 = ui_->SpeedButton1;
    b_excluiAnomalia = ui_->b_excluiAnomalia;
    tabOcorrencias = ui_->tabOcorrencias;
    cxGridOcorrenciaQualidade = ui_->cxGridOcorrenciaQualidade;
    OcorrenciaQualidadeDBTV = ui_->OcorrenciaQualidadeDBTV;
    Panel5 = ui_->Panel5;
    btnInserirOcorrencias = ui_->btnInserirOcorrencias;
    btnSalvarOcorrencia = ui_->btnSalvarOcorrencia;
    btnExcluirOcorrencias = ui_->btnExcluirOcorrencias;

    botaoDoPainel(b_Exclui, QStyle::SP_TrashIcon);
    botaoDoPainel(b_SelecionarTodos, QStyle::SP_DialogYesButton);
    botaoDoPainel(b_DesmarcarTodos, QStyle::SP_DialogNoButton);
    botaoDoPainel(b_InverterSelecao, QStyle::SP_BrowserReload);
    botaoDoPainel(b_Imprime, QStyle::SP_FileDialogDetailedView);
    botaoDoPainel(b_AdiantaSeq, QStyle::SP_ArrowUp);
    botaoDoPainel(b_RetardaSeq, QStyle::SP_ArrowDown);
    botaoDoPainel(b_adicionaAnomalia, QStyle::SP_FileDialogNewFolder);
    botaoDoPainel(SpeedButton1, QStyle::SP_DialogSaveButton);
    botaoDoPainel(b_excluiAnomalia, QStyle::SP_TrashIcon);
    botaoDoPainel(btnInserirOcorrencias, QStyle::SP_FileDialogNewFolder);
    botaoDoPainel(btnSalvarOcorrencia, QStyle::SP_DialogSaveButton);
    botaoDoPainel(btnExcluirOcorrencias, QStyle::SP_TrashIcon);

    montaGrades();

    connect(PageControl1, &QTabWidget::currentChanged, this,
            [this] { ui::guarded([this] { PageControl1Change(); }); });
    connect(DTVGtaColumn2, &ui::GridColumn::closeUp, this, [this] {
        // After the chosen age is stored in the record.
        QMetaObject::invokeMethod(
            this, [this] { ui::guarded([this] { DTVGtaColumn2PropertiesCloseUp(); }); },
            Qt::QueuedConnection);
    });
    // The side column of commands and the selection column.
    auto comando = [this](QToolButton* b, void (SelecaoRegistros::*acao)()) {
        connect(b, &QToolButton::clicked, this,
                [this, acao] { ui::guarded([this, acao] { (selecao_.get()->*acao)(); }); });
    };
    comando(b_AdiantaSeq, &SelecaoRegistros::b_AdiantaSeqClick);
    comando(b_RetardaSeq, &SelecaoRegistros::b_RetardaSeqClick);
    comando(b_SelecionarTodos, &SelecaoRegistros::b_SelecionarTodosClick);
    comando(b_DesmarcarTodos, &SelecaoRegistros::b_DesmarcarTodosClick);
    comando(b_InverterSelecao, &SelecaoRegistros::b_InverterSelecaoClick);
    comando(b_Exclui, &SelecaoRegistros::b_ExcluiClick);
    connect(b_Imprime, &QToolButton::clicked, this, [this] {
        // The edit in progress leaves its control before the command reads the records.
        if (QWidget* w = focusWidget())
            w->clearFocus();
        ui::guarded([this] { etiquetas_->b_ImprimeClick(); });
    });
    connect(cbEtiquetas, &ui::GridColumn::valueChosen, this,
            [this] { ui::guarded([this] { selecao_->cbEtiquetasPropertiesEditValueChanged(); }); });
    // The anomaly tab.
    auto anomalia = [this](QToolButton* b, void (anomalies::EdicaoAnomalia::*acao)()) {
        connect(b, &QToolButton::clicked, this,
                [this, acao] { ui::guarded([this, acao] { (edicao_.get()->*acao)(); }); });
    };
    anomalia(b_adicionaAnomalia, &anomalies::EdicaoAnomalia::b_adicionaAnomaliaClick);
    anomalia(SpeedButton1, &anomalies::EdicaoAnomalia::SpeedButton1Click);
    anomalia(b_excluiAnomalia, &anomalies::EdicaoAnomalia::b_ExcluiAnomaliaClick);
    connect(cxGrid1DBTableView1Column1, &ui::GridColumn::buttonClicked, this, [this] {
        ui::guarded([this] { edicao_->cxGrid1DBTableView1Column1PropertiesButtonClick(); });
    });
    connect(cxGrid1DBTableView1Column1, &ui::GridColumn::valueChosen, this, [this] {
        ui::guarded([this] { edicao_->cxGrid1DBTableView1Column1PropertiesValidate(); });
    });
    connect(cxGrid1DBTableView1PontoControle, &ui::GridColumn::valueChosen, this, [this] {
        ui::guarded([this] {
            edicao_->cxGrid1DBTableView1PontoControlePropertiesValidate(
                dados_->cds_HistoricoAnomalia()
                    .fieldByName(QStringLiteral("PONTO_CONTROLE"))
                    .asString());
        });
    });
    framework::TValtorna& pesquisa = kbPesquisa2->ValtornaOptions();
    pesquisa.setActive(false);
    pesquisa.setPacketRecords(-1);
    pesquisa.setMsgNotFound(QStringLiteral("...Não Encontrado"));
    pesquisa.setReturn(Edit1);
    pesquisa.setResult(1);
    pesquisa.setResultDesc(2);
    kbPesquisa2->OnClick = [this](framework::TkbPesquisa&) { edicao_->kbPesquisa2Click(); };
    Edit1->setText(QStringLiteral("."));

    // The occurrence tab.
    auto ocorrencia = [this](QToolButton* b, void (anomalies::OcorrenciasQualidade::*acao)()) {
        connect(b, &QToolButton::clicked, this,
                [this, acao] { ui::guarded([this, acao] { (ocorrencias_.get()->*acao)(); }); });
    };
    ocorrencia(btnInserirOcorrencias, &anomalies::OcorrenciasQualidade::btnInserirOcorrenciasClick);
    ocorrencia(btnSalvarOcorrencia, &anomalies::OcorrenciasQualidade::btnSalvarOcorrenciaClick);
    ocorrencia(btnExcluirOcorrencias, &anomalies::OcorrenciasQualidade::btnExcluirOcorrenciasClick);
    connect(OcorrenciaQualidadeDBTVCODIGO, &ui::GridColumn::valueChosen, this, [this] {
        ui::guarded(
            [this] { ocorrencias_->OcorrenciaQualidadeDBTVCODIGOPropertiesEditValueChanged(); });
    });

    // The candidate lists follow the current record whenever their drop-down opens.
    connect(DTVGtaNUMERO_DIA, &ui::GridColumn::initPopup, this, [this] {
        ui::guarded([this] { verificacao_->DTVGtaNUMERO_DIAPropertiesInitPopup(); });
    });
    connect(DTVGtaNUMERO_BRINCO, &ui::GridColumn::initPopup, this, [this] {
        ui::guarded([this] { verificacao_->DTVGtaNUMERO_BRINCOPropertiesInitPopup(); });
    });

    data::RecordSet& lote = listaLotes.linhaLote();
    connect(&lote, &data::RecordSet::resetDone, this,
            &TF_ManutencaoBrincosDetalhe::atualizaCabecalho);
    connect(&lote, &data::RecordSet::currentRowChanged, this,
            &TF_ManutencaoBrincosDetalhe::atualizaCabecalho);
    connect(&lote, &data::RecordSet::rowChanged, this,
            &TF_ManutencaoBrincosDetalhe::atualizaCabecalho);
}

TF_ManutencaoBrincosDetalhe::~TF_ManutencaoBrincosDetalhe() {
    if (F_ManutencaoBrincosDetalhe == this)
        F_ManutencaoBrincosDetalhe = nullptr;
    // The rules let go of the record set's events before the record set goes.
    etiquetas_.reset();
    ocorrencias_.reset();
    emLote_.reset();
    edicao_.reset();
    selecao_.reset();
    verificacao_.reset();
    regras_.reset();
    dados_->setVista(nullptr);
}

void TF_ManutencaoBrincosDetalhe::montaGrades() {
    DetalheLote& d = *dados_;

    DTVGta->setDataSource(&d.ds_Brincos());
    DTVGta->setEditable(false);
    // The columns share the grid's width, also when the band B column is hidden.
    DTVGta->setColumnsFillWidth(true);
    // Sorting, filtering and grouping by a title dragged to the box are the grid's own.
    DTVGta->setGroupByBoxVisible(true);
    cbEtiquetas = DTVGta->addColumn(QStringLiteral("cbEtiquetas"), QStringLiteral("ETIQUETA"),
                                    QStringLiteral(""), 22);
    cbEtiquetas->setCheckBox(1, 0);
    cbEtiquetas->setSortable(false);
    cbEtiquetas->setFilterable(false);
    DTVGtaSEQUENCIA_ABATE =
        DTVGta->addColumn(QStringLiteral("DTVGtaSEQUENCIA_ABATE"),
                          QStringLiteral("SEQUENCIA_ABATE"), QStringLiteral("Seq."), 45);
    DTVGtaSEQUENCIA_ABATE->setReadOnly(true);
    DTVGtaNUMERO_DIA =
        DTVGta->addColumn(QStringLiteral("DTVGtaNUMERO_DIA"), QStringLiteral("NUMERO_DIA"),
                          QStringLiteral("Número DIA"), 115);
    DTVGtaNUMERO_DIA->setLookup(&d.cds_Dia(), QStringLiteral("NUMERO_DIA"),
                                QStringLiteral("NUMERO_DIA"));
    DTVGtaNUMERO_BRINCO =
        DTVGta->addColumn(QStringLiteral("DTVGtaNUMERO_BRINCO"), QStringLiteral("NUMERO_BRINCO"),
                          QStringLiteral("Brinco"), 115);
    DTVGtaNUMERO_BRINCO->setLookup(&d.cds_NumeroBrinco(), QStringLiteral("NUMERO_DIA"),
                                   QStringLiteral("NUMERO_DIA"));
    // The candidate lists hold only the numbers still free (and the current record's own), and
    // their key is the text shown: the cells show the record's own text, the lists serve the
    // drop-downs only.
    d.ds_Brincos().setLookup(QStringLiteral("NUMERO_DIA"), nullptr, {}, {});
    d.ds_Brincos().setLookup(QStringLiteral("NUMERO_BRINCO"), nullptr, {}, {});
    grdTipificacaoA =
        DTVGta->addColumn(QStringLiteral("grdTipificacaoA"), QStringLiteral("ID_TIPIFICACAO"),
                          QStringLiteral("Destino Banda A"), 140);
    grdTipificacaoA->setLookup(&d.CDS_Tipificacao(), QStringLiteral("ID_TIPIFICACAO_GADO"),
                               QStringLiteral("DESCRICAO_TIPIFICACAO"), true);
    grdTipificacaoA->setPostOnChoice(true);
    grdTipificacaoA->setListCaption(QStringLiteral("Descrição"));
    grdTipificacaoB =
        DTVGta->addColumn(QStringLiteral("grdTipificacaoB"), QStringLiteral("ID_TIPIFICACAO_B"),
                          QStringLiteral("Destino Banda B"), 140);
    grdTipificacaoB->setLookup(&d.CDS_TipificacaoB(), QStringLiteral("ID_TIPIFICACAO_GADO"),
                               QStringLiteral("DESCRICAO_TIPIFICACAO"), true);
    grdTipificacaoB->setPostOnChoice(true);
    grdTipificacaoB->setListCaption(QStringLiteral("Descrição"));
    DTVGtaSITUACAO = DTVGta->addColumn(QStringLiteral("DTVGtaSITUACAO"), QStringLiteral("SITUACAO"),
                                       QStringLiteral("Situação"), 85);
    DTVGtaSITUACAO->setReadOnly(true);
    DTVGtaID_LOTE_ABATE =
        DTVGta->addColumn(QStringLiteral("DTVGtaID_LOTE_ABATE"), QStringLiteral("ID_LOTE_ABATE"));
    DTVGtaID_ORDEM_COMPRA_GADO = DTVGta->addColumn(QStringLiteral("DTVGtaID_ORDEM_COMPRA_GADO"),
                                                   QStringLiteral("ID_ORDEM_COMPRA_GADO"));
    DTVGtaID_REGISTRO_ABATE = DTVGta->addColumn(QStringLiteral("DTVGtaID_REGISTRO_ABATE"),
                                                QStringLiteral("ID_REGISTRO_ABATE"));
    for (ui::GridColumn* c :
         {DTVGtaID_LOTE_ABATE, DTVGtaID_ORDEM_COMPRA_GADO, DTVGtaID_REGISTRO_ABATE})
        c->setVisible(false);
    DTVGtaColumn1 = DTVGta->addColumn(QStringLiteral("DTVGtaColumn1"), QStringLiteral("SEXO"),
                                      QStringLiteral("Sexo"), 45);
    DTVGtaColumn1->setComboItems({QStringLiteral("M"), QStringLiteral("F")});
    DTVGtaColumn2 = DTVGta->addColumn(QStringLiteral("DTVGtaColumn2"), QStringLiteral("ID_IDADE"),
                                      QStringLiteral("Idade"), 110);
    DTVGtaColumn2->setLookup(&d.cdsIdade(), QStringLiteral("ID_IDADE"),
                             QStringLiteral("DESCRICAO"));
    DTVGtaID_RACA = DTVGta->addColumn(QStringLiteral("DTVGtaID_RACA"), QStringLiteral("ID_RACA"),
                                      QStringLiteral("Raça"), 135);
    DTVGtaID_RACA->setLookup(&d.CDS_Raca(), QStringLiteral("ID_RACA"), QStringLiteral("DESCRICAO"));
    DTVGtaCRACHA = DTVGta->addColumn(QStringLiteral("DTVGtaCRACHA"), QStringLiteral("CRACHA"));
    DTVGtaCRACHA->setVisible(false);

    // Anomalies: rows are added and removed by the tab's commands only; a row takes input
    // while it is being added.
    cxGrid1DBTableView1->setDataSource(&d.ds_HistoricoAnomalia());
    d.ds_HistoricoAnomalia().setAutoEdit(false);
    cxGrid1DBTableView1->setColumnsFillWidth(true);
    cxGrid1DBTableView1PontoControle = cxGrid1DBTableView1->addColumn(
        QStringLiteral("cxGrid1DBTableView1PontoControle"), QStringLiteral("PONTO_CONTROLE"),
        QStringLiteral("Ponto Controle"), 110);
    cxGrid1DBTableView1PontoControle->setLookup(
        &d.cdsPontoControle(), QStringLiteral("PONTO_CONTROLE"), QStringLiteral("DESCRICAO"));
    cxGrid1DBTableView1PontoControle->setListCaption(QStringLiteral("Descrição"));
    grdBanda = cxGrid1DBTableView1->addColumn(QStringLiteral("grdBanda"), QStringLiteral("BANDA"),
                                              QStringLiteral("Banda"), 50);
    grdBanda->setComboItems({QStringLiteral("AB"), QStringLiteral("A"), QStringLiteral("B")}, true);
    cxGrid1DBTableView1Column1 = cxGrid1DBTableView1->addColumn(
        QStringLiteral("cxGrid1DBTableView1Column1"), QStringLiteral("MOTIVO_DESCLASSIFICACAO"),
        QStringLiteral("Motivo Desclassificação"), 180);
    cxGrid1DBTableView1Column1->setUpperCase(true);
    cxGrid1DBTableView1Column1->setSearchButton(true);
    cxGrid1DBTableView1Column2 = cxGrid1DBTableView1->addColumn(
        QStringLiteral("cxGrid1DBTableView1Column2"), QStringLiteral("RESULTADO_CLASSIFICACAO"),
        QStringLiteral("Resultado Desclassificação"), 150);
    cxGrid1DBTableView1Column2->setReadOnly(true);
    cxGrid1DBTableView1Column3 = cxGrid1DBTableView1->addColumn(
        QStringLiteral("cxGrid1DBTableView1Column3"), QStringLiteral("PROCEDENCIA"),
        QStringLiteral("Procedência"), 220);
    cxGrid1DBTableView1Column3->setReadOnly(true);

    // Occurrences: the occurrence column shows the catalogue's code of ID_OCORRENCIA_QUALIDADE.
    OcorrenciaQualidadeDBTV->setDataSource(&d.ds_OcorrenciaQualidade());
    OcorrenciaQualidadeDBTV->setColumnsFillWidth(true);
    for (const char* campo : {"ID_REGISTRO_ABATE_OCORRENCIA", "ID_REGISTRO_ABATE"}) {
        const QString nome = QString::fromLatin1(campo);
        OcorrenciaQualidadeDBTV->addColumn(QStringLiteral("OcorrenciaQualidadeDBTV") + nome, nome)
            ->setVisible(false);
    }
    OcorrenciaQualidadeDBTVBANDA =
        OcorrenciaQualidadeDBTV->addColumn(QStringLiteral("OcorrenciaQualidadeDBTVBANDA"),
                                           QStringLiteral("BANDA"), QStringLiteral("Banda"), 60);
    OcorrenciaQualidadeDBTVBANDA->setComboItems(
        {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("AB")}, true);
    OcorrenciaQualidadeDBTVCODIGO = OcorrenciaQualidadeDBTV->addColumn(
        QStringLiteral("OcorrenciaQualidadeDBTVCODIGO"), QStringLiteral("ID_OCORRENCIA_QUALIDADE"),
        QStringLiteral("Ocorrência"), 300);
    OcorrenciaQualidadeDBTVCODIGO->setLookup(
        &d.cds_Ocorrencia(), QStringLiteral("ID_OCORRENCIA_QUALIDADE"), QStringLiteral("CODIGO"));
    OcorrenciaQualidadeDBTVCODIGO->setListCaption(QStringLiteral("Código"));
}

void TF_ManutencaoBrincosDetalhe::FormCreate() {
    TCF_Single_Form7::FormCreate();
    DTVGta->applyStyleSheet(Global_Library ? Global_Library->Default()
                                           : ui::StyleSheet::standard());
}

void TF_ManutencaoBrincosDetalhe::FormShow() {
    TCF_Single_Form7::FormShow();
    atualizaCabecalho();
    try {
        dados_->FormShow(*this);
    } catch (...) {
        aberturaInterrompida();
        throw;
    }
}

void TF_ManutencaoBrincosDetalhe::FormCloseQuery(bool& CanClose) {
    TCF_Single_Form7::FormCloseQuery(CanClose);
    // A command over the ticked records closes when it is done, not in the middle.
    if (dados_->vOperacaoEmLote()) {
        CanClose = false;
        return;
    }
    if (!cds_Brincos->isEditing())
        return;
    switch (ui::prompter().messageBox(QStringLiteral(".:: Confirmação ::."),
                                      QStringLiteral("Dados não salvos!\nDeseja salvar os dados?"),
                                      ui::PromptIcon::Question,
                                      ui::Answer::Yes | ui::Answer::No | ui::Answer::Cancel)) {
    case ui::Answer::Yes:
        cds_Brincos->post();
        CanClose = true;
        break;
    case ui::Answer::No:
        CanClose = true;
        break;
    default:
        CanClose = false;
        break;
    }
}

void TF_ManutencaoBrincosDetalhe::B_SairClick() {
    dados_->PostaPendentes();
    TCF_Single_Form7::B_SairClick();
}

void TF_ManutencaoBrincosDetalhe::PageControl1Change() {
    if (PageControl1->currentWidget() == tabOcorrencias)
        dados_->OcorrenciasAtivadas();
}

void TF_ManutencaoBrincosDetalhe::DTVGtaColumn2PropertiesCloseUp() {
    if (cds_Brincos->isEditing())
        cds_Brincos->post();
}

void TF_ManutencaoBrincosDetalhe::B_CarregarGRFClick() {
    DetalheLote& d = *dados_;
    d.AbreParametros(EmpresaSessao());
    const data::Query& parametros = d.Q_Parametros();
    // The key is emptied and filled in one go.
    data::Transaction transacao(d.connection());
    LimpaClausulaIn(99);
    InsereClausulaIn(
        99,
        parametros.isEmpty()
            ? 0.0
            : parametros.fieldByName(QStringLiteral("LAYOUT_ETIQUETA_CLASSIFICACAO")).asFloat());
    transacao.commit();
    std::unique_ptr<labels::TF_ImpressaoGRF7> pacotes(
        framework::createForm<labels::TF_ImpressaoGRF7>(this));
    ui::prompter().execModal(*pacotes);
}

void TF_ManutencaoBrincosDetalhe::atualizaCabecalho() {
    data::RecordSet& lote = dados_->listaLotes().linhaLote();
    auto texto = [&lote](const char* campo) {
        data::Field* f = lote.findField(QString::fromLatin1(campo));
        return f ? f->asString() : QString();
    };
    DBTextSequencia->setText(texto("SEQUENCIA"));
    DBTextPecuarista->setText(texto("PECUARISTA"));
    DBTextPropriedadeRural->setText(texto("PROPRIEDADE_RURAL"));
}

// ---------------------------------------------------------------------------------------------

void TF_ManutencaoBrincosDetalhe::desabilitaEdit1() {
    Edit1->setEnabled(false);
}

void TF_ManutencaoBrincosDetalhe::mostraOcorrencias(bool visivel) {
    PageControl1->setTabVisible(PageControl1->indexOf(tabOcorrencias), visivel);
}

void TF_ManutencaoBrincosDetalhe::aplicaPermissao(bool permitido, bool reorganizaSequencia) {
    DTVGta->setEditable(permitido);
    DTVGta->setDeletable(permitido);
    cbEtiquetas->setVisible(permitido);
    setFixedWidth(permitido ? 1000 : 910);
    b_AdiantaSeq->setVisible(permitido && reorganizaSequencia);
    b_RetardaSeq->setVisible(permitido && reorganizaSequencia);
    for (QToolButton* b : {b_Exclui, b_Imprime, b_adicionaAnomalia, b_excluiAnomalia, SpeedButton1})
        b->setVisible(permitido);
}

void TF_ManutencaoBrincosDetalhe::ativaAnomalias() {
    PageControl1->setCurrentWidget(tabAnomalias);
}

void TF_ManutencaoBrincosDetalhe::mostraPontoControle(bool visivel) {
    cxGrid1DBTableView1PontoControle->setVisible(visivel);
}

QList<int> TF_ManutencaoBrincosDetalhe::ordemExibicao() const {
    return DTVGta->viewOrder();
}

void TF_ManutencaoBrincosDetalhe::focaGrade(bool primeiraLinha) {
    DTVGta->setFocus();
    if (!primeiraLinha)
        return;
    // Every group expanded, the first record the grid shows.
    DTVGta->expandAllGroups();
    const QList<int> ordem = DTVGta->viewOrder();
    if (ordem.isEmpty())
        return;
    const QList<int> colunas = DTVGta->visibleColumns();
    DTVGta->setCurrentIndex(DTVGta->model()->index(DTVGta->viewRow(ordem.first()),
                                                   colunas.isEmpty() ? 0 : colunas.first()));
}

void TF_ManutencaoBrincosDetalhe::habilitaRegistros(bool habilitado, bool comBotoes) {
    // A command over the ticked records holds the whole window's input already: the grid is not
    // greyed and drawn again for each record it passes.
    if (dados_->vOperacaoEmLote())
        return;
    cxGridGTA->setEnabled(habilitado);
    if (comBotoes)
        Panel2->setEnabled(habilitado);
}

void TF_ManutencaoBrincosDetalhe::pesquisaMotivo(const QString& sql) {
    Edit1->setEnabled(true);
    const auto fim = qScopeGuard([this] { Edit1->setEnabled(false); });
    kbPesquisa2->ValtornaOptions().setConnection(&mainConnection());
    kbPesquisa2->ValtornaOptions().setSQL(sql);
    kbPesquisa2->Click();
}

QString TF_ManutencaoBrincosDetalhe::textoEdit1() const {
    return Edit1->text();
}

namespace {

// While a command over the ticked records runs, the window's own input is held back: what the
// user does reaches the window once the command is over (the command lets no input through
// between rows), and nothing sent to it meanwhile starts another command.
class EntradaRetida : public QObject {
public:
    explicit EntradaRetida(QWidget* janela) : QObject(janela), janela_(janela) {}

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override {
        switch (evento->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel: {
            auto* w = qobject_cast<QWidget*>(alvo);
            return w && w->window() == janela_;
        }
        default:
            return false;
        }
    }

private:
    QWidget* janela_;
};

} // namespace

void TF_ManutencaoBrincosDetalhe::mostraProgresso(const QString& texto, int maximo) {
    if (!entradaRetida_) {
        entradaRetida_ = new EntradaRetida(this);
        qApp->installEventFilter(entradaRetida_);
    }
    lblEtiquetas->setText(texto);
    lblEtiquetas->show();
    Gauge1->setRange(0, qMax(0, maximo));
    Gauge1->setValue(0);
    Gauge1->show();
}

void TF_ManutencaoBrincosDetalhe::avancaProgresso() {
    Gauge1->setValue(qMin(Gauge1->value() + 1, Gauge1->maximum()));
}

void TF_ManutencaoBrincosDetalhe::escondeProgresso() {
    lblEtiquetas->hide();
    Gauge1->hide();
    delete entradaRetida_;
    entradaRetida_ = nullptr;
}

void TF_ManutencaoBrincosDetalhe::aberturaInterrompida() {
    // Once the error has been shown.
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

void TF_ManutencaoBrincosDetalhe::mostraBandas(bool porBanda) {
    grdBanda->setVisible(porBanda);
    grdTipificacaoB->setVisible(porBanda);
    grdTipificacaoA->setCaption(porBanda ? QStringLiteral("Destino Banda A")
                                         : QStringLiteral("Destino"));
    grdTipificacaoB->setCaption(QStringLiteral("Destino Banda B"));
}

} // namespace korbe::slaughter
