/*
 * Builds and runs the lot detail window, which shows one lot's slaughter records with their
 * anomalies and quality occurrences. The constructor creates the shared data object (`dados_`, a
 * Qt child of the window) and then the rule classes that work on it, each given references to
 * those built before it. It moves the `.ui` content into the client area, builds the three grids
 * and routes every button and grid-column signal to a rule-class method through `ui::guarded`. The
 * window is also the data's view. The data's opening sequence and its commands over ticked records
 * call the overrides below for tabs, permissions, focus, searches and progress with held-back
 * input. The header labels follow the lot list's current row through three record-set signals.
 */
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
#include "slaughter/detail/ColunasDetalhe.h"
#include "slaughter/detail/RegrasRegistro.h"
#include "slaughter/detail/SelecaoRegistros.h"
#include "slaughter/detail/VerificacaoIdentificacao.h"

#include "lotdata/ContextoLote.h"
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

#include <stdexcept>
#include <string>

namespace korbe::slaughter {

// The destructor resets this reference only while it still names the window being destroyed.
TF_ManutencaoBrincosDetalhe* F_ManutencaoBrincosDetalhe = nullptr;

namespace {

// The style's glyphs are read from image files: read once per application, not per window.
QHash<int, QIcon>* glifos = nullptr;

// Builds the icon cache on first use and registers a post routine that frees it at application
// teardown. After that, the style is asked for a given glyph only once and later calls return the
// cached copy.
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

// The common look of the side-panel buttons: flat until hovered, 30×28, and never taking keyboard
// focus. A click therefore leaves a grid edit inside its editor, which is why the print handler
// clears focus itself.
void botaoDoPainel(QToolButton* b, QStyle::StandardPixmap glyph) {
    b->setIcon(glifo(glyph));
    b->setAutoRaise(true);
    b->setFixedSize(30, 28);
    b->setFocusPolicy(Qt::NoFocus);
}

} // namespace

// The initialiser list follows the members' declaration order, which the rule classes depend on.
// For example, `verificacao_` needs `dados_`, `regras_` and `historico_` to exist already, and
// `emLote_` needs `edicao_`.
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
    // Registers this window as the data's view so that the data can call the view overrides below.
    // The destructor unregisters it.
    dados_->defineVista(this);
    // `setupUi` fills a hidden holder widget. Only `Conteudo` is moved into the client area, and
    // the holder's title becomes the form's title. The 990-wide client size is later overridden by
    // `aplicaPermissao`'s fixed width of 1000 or 910.
    auto* parts = new QWidget(this);
    parts->hide();
    ui_->setupUi(parts);
    setWindowTitle(parts->windowTitle());
    defineTamanhoCliente(990, 615);

    auto* area = new QVBoxLayout(ClientArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->addWidget(ui_->Conteudo);
    estilizaBotaoRapido(ui_->B_CarregarGRF, 95);
    defineCorTexto(ui_->B_CarregarGRF, QColor(0x00, 0x00, 0x80), true);
    adotaItensDaBarra(ui_->ToolBarItems);
    connect(ui_->B_CarregarGRF, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { B_CarregarGRFClick(); }); });

    for (QLabel* l : {ui_->DBTextSequencia, ui_->DBTextPecuarista, ui_->DBTextPropriedadeRural})
        defineCorTexto(l, QColor(0x00, 0x00, 0x80), true);

    botaoDoPainel(ui_->b_Exclui, QStyle::SP_TrashIcon);
    botaoDoPainel(ui_->b_SelecionarTodos, QStyle::SP_DialogYesButton);
    botaoDoPainel(ui_->b_DesmarcarTodos, QStyle::SP_DialogNoButton);
    botaoDoPainel(ui_->b_InverterSelecao, QStyle::SP_BrowserReload);
    botaoDoPainel(ui_->b_Imprime, QStyle::SP_FileDialogDetailedView);
    botaoDoPainel(ui_->b_AdiantaSeq, QStyle::SP_ArrowUp);
    botaoDoPainel(ui_->b_RetardaSeq, QStyle::SP_ArrowDown);
    botaoDoPainel(ui_->b_adicionaAnomalia, QStyle::SP_FileDialogNewFolder);
    botaoDoPainel(ui_->SpeedButton1, QStyle::SP_DialogSaveButton);
    botaoDoPainel(ui_->b_excluiAnomalia, QStyle::SP_TrashIcon);
    botaoDoPainel(ui_->btnInserirOcorrencias, QStyle::SP_FileDialogNewFolder);
    botaoDoPainel(ui_->btnSalvarOcorrencia, QStyle::SP_DialogSaveButton);
    botaoDoPainel(ui_->btnExcluirOcorrencias, QStyle::SP_TrashIcon);

    // Must run before the `coluna()` lookups below, which throw when a grid does not yet have the
    // named column.
    montaGrades();

    connect(ui_->PageControl1, &QTabWidget::currentChanged, this,
            [this] { ui::guarded([this] { PageControl1Change(); }); });
    // The closing drop-down's handler runs through a queued call, so
    // `DTVGtaColumn2PropertiesCloseUp` runs only after the current event has been handled.
    connect(coluna("DTVGtaColumn2"), &ui::GridColumn::closeUp, this, [this] {
        // After the chosen age is stored in the record.
        QMetaObject::invokeMethod(
            this, [this] { ui::guarded([this] { DTVGtaColumn2PropertiesCloseUp(); }); },
            Qt::QueuedConnection);
    });
    // The side column of commands and the selection column.
    auto comando = [this](QToolButton* b, void (SelecaoRegistros::*acao)()) {
        // `acao` is captured by value, so each button's connection calls its own member function
        // on `selecao_`. The anomaly and occurrence helpers below follow the same pattern for
        // `edicao_` and `ocorrencias_`.
        connect(b, &QToolButton::clicked, this,
                [this, acao] { ui::guarded([this, acao] { (selecao_.get()->*acao)(); }); });
    };
    comando(ui_->b_AdiantaSeq, &SelecaoRegistros::b_AdiantaSeqClick);
    comando(ui_->b_RetardaSeq, &SelecaoRegistros::b_RetardaSeqClick);
    comando(ui_->b_SelecionarTodos, &SelecaoRegistros::b_SelecionarTodosClick);
    comando(ui_->b_DesmarcarTodos, &SelecaoRegistros::b_DesmarcarTodosClick);
    comando(ui_->b_InverterSelecao, &SelecaoRegistros::b_InverterSelecaoClick);
    comando(ui_->b_Exclui, &SelecaoRegistros::b_ExcluiClick);
    connect(ui_->b_Imprime, &QToolButton::clicked, this, [this] {
        // The edit in progress leaves its control before the command reads the records.
        if (QWidget* w = focusWidget())
            w->clearFocus();
        ui::guarded([this] { etiquetas_->b_ImprimeClick(); });
    });
    connect(coluna("cbEtiquetas"), &ui::GridColumn::valueChosen, this,
            [this] { ui::guarded([this] { selecao_->cbEtiquetasPropertiesEditValueChanged(); }); });
    // The anomaly tab.
    auto anomalia = [this](QToolButton* b, void (anomalies::EdicaoAnomalia::*acao)()) {
        connect(b, &QToolButton::clicked, this,
                [this, acao] { ui::guarded([this, acao] { (edicao_.get()->*acao)(); }); });
    };
    anomalia(ui_->b_adicionaAnomalia, &anomalies::EdicaoAnomalia::b_adicionaAnomaliaClick);
    anomalia(ui_->SpeedButton1, &anomalies::EdicaoAnomalia::SpeedButton1Click);
    anomalia(ui_->b_excluiAnomalia, &anomalies::EdicaoAnomalia::b_ExcluiAnomaliaClick);
    connect(coluna("cxGrid1DBTableView1Column1"), &ui::GridColumn::buttonClicked, this, [this] {
        ui::guarded([this] { edicao_->cxGrid1DBTableView1Column1PropertiesButtonClick(); });
    });
    connect(coluna("cxGrid1DBTableView1Column1"), &ui::GridColumn::valueChosen, this, [this] {
        ui::guarded([this] { edicao_->cxGrid1DBTableView1Column1PropertiesValidate(); });
    });
    // The validator is given the `PONTO_CONTROLE` value that the anomaly record set holds at the
    // moment the value is chosen.
    connect(coluna("cxGrid1DBTableView1PontoControle"), &ui::GridColumn::valueChosen, this, [this] {
        ui::guarded([this] {
            edicao_->cxGrid1DBTableView1PontoControlePropertiesValidate(
                dados_->cds_HistoricoAnomalia()
                    .fieldByName(QStringLiteral("PONTO_CONTROLE"))
                    .asString());
        });
    });
    // The search starts inactive, returning into `Edit1`. Its connection and SQL are set only in
    // `pesquisaMotivo`, right before each search.
    framework::TValtorna& pesquisa = ui_->kbPesquisa2->ValtornaOptions();
    pesquisa.setActive(false);
    pesquisa.setPacketRecords(-1);
    pesquisa.setMsgNotFound(QStringLiteral("...Não Encontrado"));
    pesquisa.setReturn(ui_->Edit1);
    pesquisa.setResult(1);
    pesquisa.setResultDesc(2);
    // A click on the search component is handled by `edicao_`, not by this window.
    ui_->kbPesquisa2->OnClick = [this](framework::TkbPesquisa&) { edicao_->kbPesquisa2Click(); };
    ui_->Edit1->setText(QStringLiteral("."));

    // The occurrence tab.
    auto ocorrencia = [this](QToolButton* b, void (anomalies::OcorrenciasQualidade::*acao)()) {
        connect(b, &QToolButton::clicked, this,
                [this, acao] { ui::guarded([this, acao] { (ocorrencias_.get()->*acao)(); }); });
    };
    ocorrencia(ui_->btnInserirOcorrencias,
               &anomalies::OcorrenciasQualidade::btnInserirOcorrenciasClick);
    ocorrencia(ui_->btnSalvarOcorrencia,
               &anomalies::OcorrenciasQualidade::btnSalvarOcorrenciaClick);
    ocorrencia(ui_->btnExcluirOcorrencias,
               &anomalies::OcorrenciasQualidade::btnExcluirOcorrenciasClick);
    connect(coluna("OcorrenciaQualidadeDBTVCODIGO"), &ui::GridColumn::valueChosen, this, [this] {
        ui::guarded(
            [this] { ocorrencias_->OcorrenciaQualidadeDBTVCODIGOPropertiesEditValueChanged(); });
    });

    // The candidate lists follow the current record whenever their drop-down opens.
    connect(coluna("DTVGtaNUMERO_DIA"), &ui::GridColumn::initPopup, this, [this] {
        ui::guarded([this] { verificacao_->DTVGtaNUMERO_DIAPropertiesInitPopup(); });
    });
    connect(coluna("DTVGtaNUMERO_BRINCO"), &ui::GridColumn::initPopup, this, [this] {
        ui::guarded([this] { verificacao_->DTVGtaNUMERO_BRINCOPropertiesInitPopup(); });
    });

    // A reset, a move to another row or a change to the current row of the lot list all rewrite
    // the header. The lot list's record set must outlive this window.
    data::RecordSet& lote = listaLotes.linhaLote();
    connect(&lote, &data::RecordSet::resetDone, this,
            &TF_ManutencaoBrincosDetalhe::atualizaCabecalho);
    connect(&lote, &data::RecordSet::currentRowChanged, this,
            &TF_ManutencaoBrincosDetalhe::atualizaCabecalho);
    connect(&lote, &data::RecordSet::rowChanged, this,
            &TF_ManutencaoBrincosDetalhe::atualizaCabecalho);
}

// `defineVista(nullptr)` runs in the destructor body, so the data no longer refers to this window
// while the rule classes and then `dados_` are destroyed.
TF_ManutencaoBrincosDetalhe::~TF_ManutencaoBrincosDetalhe() {
    if (F_ManutencaoBrincosDetalhe == this)
        F_ManutencaoBrincosDetalhe = nullptr;
    // The rule classes go next, each after those built on it (members in reverse order), and
    // their hooks with them; the data (dados_, a child) goes last, with its record sets.
    dados_->defineVista(nullptr);
}

// Each grid is bound to its data source and its columns are built from its column table. The
// record grid starts read-only, and `aplicaPermissao` later decides editing and deletion.
void TF_ManutencaoBrincosDetalhe::montaGrades() {
    DetalheLote& d = *dados_;

    ui_->DTVGta->setDataSource(&d.ds_Brincos());
    ui_->DTVGta->setEditable(false);
    // The columns share the grid's width, also when the band B column is hidden.
    ui_->DTVGta->setColumnsFillWidth(true);
    // Sorting, filtering and grouping by a title dragged to the box are the grid's own.
    ui_->DTVGta->setGroupByBoxVisible(true);
    montaColunas(*ui_->DTVGta, ColunasRegistros, d);

    // Anomalies: rows are added and removed by the tab's commands only; a row takes input
    // while it is being added.
    ui_->cxGrid1DBTableView1->setDataSource(&d.ds_HistoricoAnomalia());
    d.ds_HistoricoAnomalia().setAutoEdit(false);
    ui_->cxGrid1DBTableView1->setColumnsFillWidth(true);
    montaColunas(*ui_->cxGrid1DBTableView1, ColunasAnomalias, d);

    ui_->OcorrenciaQualidadeDBTV->setDataSource(&d.ds_OcorrenciaQualidade());
    ui_->OcorrenciaQualidadeDBTV->setColumnsFillWidth(true);
    montaColunas(*ui_->OcorrenciaQualidadeDBTV, ColunasOcorrencias, d);
}

// Searches the record grid, then the anomaly grid, then the occurrence grid, and returns the first
// column with that name. For example, `"DTVGtaColumn2"` is found in `DTVGta`. A name that none of
// them has throws `std::logic_error`, so a misspelled name fails while the window is being built.
ui::GridColumn* TF_ManutencaoBrincosDetalhe::coluna(const char* nome) const {
    const QString n = QString::fromLatin1(nome);
    for (ui::DataGrid* g : {ui_->DTVGta, ui_->cxGrid1DBTableView1, ui_->OcorrenciaQualidadeDBTV})
        if (ui::GridColumn* c = g->column(n))
            return c;
    throw std::logic_error(std::string("the detail window has no column ") + nome);
}

// The base setup runs first. The record grid then takes the session library's style sheet, or the
// standard one when there is no session library.
void TF_ManutencaoBrincosDetalhe::FormCreate() {
    TCF_Single_Form7::FormCreate();
    ui_->DTVGta->applyStyleSheet(Global_Library ? Global_Library->Default()
                                                : ui::StyleSheet::standard());
}

// The header is filled before the data is loaded, so it already names the lot if loading fails. On
// failure, a reject is queued and the exception is rethrown to the caller.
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

// The base decides first, but this method can override its answer. During a command over ticked
// records, the window stays open. With no edit pending, the base's answer stands. Otherwise, Yes
// posts and closes, No closes without posting, and Cancel or dismissing the box keeps the window
// open.
void TF_ManutencaoBrincosDetalhe::FormCloseQuery(bool& CanClose) {
    TCF_Single_Form7::FormCloseQuery(CanClose);
    // A command over the ticked records closes when it is done, not in the middle.
    if (dados_->vOperacaoEmLote()) {
        CanClose = false;
        return;
    }
    if (!dados_->cds_Brincos().isEditing())
        return;
    switch (ui::prompter().messageBox(QStringLiteral(".:: Confirmação ::."),
                                      QStringLiteral("Dados não salvos!\nDeseja salvar os dados?"),
                                      ui::PromptIcon::Question,
                                      ui::Answer::Yes | ui::Answer::No | ui::Answer::Cancel)) {
    case ui::Answer::Yes:
        dados_->cds_Brincos().post();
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

// Pending changes are posted before the base handles the exit.
void TF_ManutencaoBrincosDetalhe::B_SairClick() {
    dados_->PostaPendentes();
    TCF_Single_Form7::B_SairClick();
}

// The occurrence data is activated only when its tab becomes current.
void TF_ManutencaoBrincosDetalhe::PageControl1Change() {
    if (ui_->PageControl1->currentWidget() == ui_->tabOcorrencias)
        dados_->OcorrenciasAtivadas();
}

// Posts the chosen value only if the record is still being edited.
void TF_ManutencaoBrincosDetalhe::DTVGtaColumn2PropertiesCloseUp() {
    if (dados_->cds_Brincos().isEditing())
        dados_->cds_Brincos().post();
}

// Opens the session company's parameters. With no parameter row, layout 0.0 is passed to the
// package window.
void TF_ManutencaoBrincosDetalhe::B_CarregarGRFClick() {
    DetalheLote& d = *dados_;
    d.AbreParametros(EmpresaSessao());
    const data::Query& parametros = d.Q_Parametros();
    labels::TF_ImpressaoGRF7::mostraPacotesDoLayout(
        this,
        parametros.isEmpty()
            ? 0.0
            : parametros.fieldByName(QStringLiteral("LAYOUT_ETIQUETA_CLASSIFICACAO")).asFloat());
}

// `findField` returns null for a column the lot list lacks, and that label is then left empty
// instead of throwing.
void TF_ManutencaoBrincosDetalhe::atualizaCabecalho() {
    data::RecordSet& lote = dados_->listaLotes().linhaLote();
    auto texto = [&lote](const char* campo) {
        data::Field* f = lote.findField(QString::fromLatin1(campo));
        return f ? f->asString() : QString();
    };
    ui_->DBTextSequencia->setText(texto("SEQUENCIA"));
    ui_->DBTextPecuarista->setText(texto("PECUARISTA"));
    ui_->DBTextPropriedadeRural->setText(texto("PROPRIEDADE_RURAL"));
}

// ---------------------------------------------------------------------------------------------

void TF_ManutencaoBrincosDetalhe::desabilitaEdit1() {
    ui_->Edit1->setEnabled(false);
}

// Shows or hides the occurrence tab by looking up its current index.
void TF_ManutencaoBrincosDetalhe::mostraOcorrencias(bool visivel) {
    ui_->PageControl1->setTabVisible(ui_->PageControl1->indexOf(ui_->tabOcorrencias), visivel);
}

// For example, `permitido` true with `reorganizaSequencia` false allows edit and delete, shows the
// permission columns, fixes the width at 1000 and shows the delete, print and anomaly buttons, but
// hides both sequence arrows. With `permitido` false, everything listed is hidden and the width
// becomes 910.
void TF_ManutencaoBrincosDetalhe::aplicaPermissao(bool permitido, bool reorganizaSequencia) {
    ui_->DTVGta->setEditable(permitido);
    ui_->DTVGta->setDeletable(permitido);
    mostraColunas(*ui_->DTVGta, ColunasRegistros, VisibilidadeColuna::ComPermissao, permitido);
    setFixedWidth(permitido ? 1000 : 910);
    ui_->b_AdiantaSeq->setVisible(permitido && reorganizaSequencia);
    ui_->b_RetardaSeq->setVisible(permitido && reorganizaSequencia);
    for (QToolButton* b : {ui_->b_Exclui, ui_->b_Imprime, ui_->b_adicionaAnomalia,
                           ui_->b_excluiAnomalia, ui_->SpeedButton1})
        b->setVisible(permitido);
}

// Switches the tab control to the anomaly tab.
void TF_ManutencaoBrincosDetalhe::ativaAnomalias() {
    ui_->PageControl1->setCurrentWidget(ui_->tabAnomalias);
}

// Shows or hides the anomaly grid's control-point columns.
void TF_ManutencaoBrincosDetalhe::mostraPontoControle(bool visivel) {
    mostraColunas(*ui_->cxGrid1DBTableView1, ColunasAnomalias, VisibilidadeColuna::ComPontoControle,
                  visivel);
}

// The grid's own view order, which follows its sorting, filtering and grouping.
QList<int> TF_ManutencaoBrincosDetalhe::ordemExibicao() const {
    return ui_->DTVGta->viewOrder();
}

// The grid always gets focus. With `primeiraLinha`, groups are expanded and the current cell
// becomes the first entry of the view order, at the first visible column, or column 0 when none is
// visible. An empty view leaves the current cell as it was.
void TF_ManutencaoBrincosDetalhe::focaGrade(bool primeiraLinha) {
    ui_->DTVGta->setFocus();
    if (!primeiraLinha)
        return;
    // Every group expanded, the first record the grid shows.
    ui_->DTVGta->expandAllGroups();
    const QList<int> ordem = ui_->DTVGta->viewOrder();
    if (ordem.isEmpty())
        return;
    const QList<int> colunas = ui_->DTVGta->visibleColumns();
    ui_->DTVGta->setCurrentIndex(ui_->DTVGta->model()->index(
        ui_->DTVGta->viewRow(ordem.first()), colunas.isEmpty() ? 0 : colunas.first()));
}

void TF_ManutencaoBrincosDetalhe::habilitaRegistros(bool habilitado, bool comBotoes) {
    // A command over the ticked records holds the whole window's input already: the grid is not
    // greyed and drawn again for each record it passes.
    if (dados_->vOperacaoEmLote())
        return;
    // With `comBotoes` false, only the grid container changes and `Panel2` keeps its state.
    ui_->cxGridGTA->setEnabled(habilitado);
    if (comBotoes)
        ui_->Panel2->setEnabled(habilitado);
}

// `Edit1` is enabled only for the length of the search. The scope guard disables it again even
// when `Click()` throws.
void TF_ManutencaoBrincosDetalhe::pesquisaMotivo(const QString& sql) {
    ui_->Edit1->setEnabled(true);
    const auto fim = qScopeGuard([this] { ui_->Edit1->setEnabled(false); });
    ui_->kbPesquisa2->ValtornaOptions().setConnection(&mainConnection());
    ui_->kbPesquisa2->ValtornaOptions().setSQL(sql);
    ui_->kbPesquisa2->Click();
}

QString TF_ManutencaoBrincosDetalhe::textoEdit1() const {
    return ui_->Edit1->text();
}

namespace {

// While a command over the ticked records runs, the window's own input is held back: what the
// user does reaches the window once the command is over (the command lets no input through
// between rows), and nothing sent to it meanwhile starts another command.
class EntradaRetida : public QObject {
public:
    // Parented to the window, so the filter is deleted with the window even if `escondeProgresso`
    // never runs.
    explicit EntradaRetida(QWidget* janela) : QObject(janela), janela_(janela) {}

protected:
    // Returning true stops the event. Only key, shortcut, mouse-button and wheel events aimed at a
    // widget inside `janela_` are stopped. Mouse moves, paints, timers and anything aimed at
    // another top-level window, such as a message box, pass through.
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

// The filter is installed application-wide only once; repeated calls reuse it and just reset the
// label and gauge. A negative `maximo` gives the range 0 to 0.
void TF_ManutencaoBrincosDetalhe::mostraProgresso(const QString& texto, int maximo) {
    if (!entradaRetida_) {
        entradaRetida_ = new EntradaRetida(this);
        qApp->installEventFilter(entradaRetida_);
    }
    ui_->lblEtiquetas->setText(texto);
    ui_->lblEtiquetas->show();
    ui_->Gauge1->setRange(0, qMax(0, maximo));
    ui_->Gauge1->setValue(0);
    ui_->Gauge1->show();
}

// Clamped at the maximum. For example, with a maximum of 3, a fourth call leaves the gauge at 3.
void TF_ManutencaoBrincosDetalhe::avancaProgresso() {
    ui_->Gauge1->setValue(qMin(ui_->Gauge1->value() + 1, ui_->Gauge1->maximum()));
}

// Deleting the filter also removes it from the application's filter list and lets input through
// again. When no filter is installed, the delete does nothing.
void TF_ManutencaoBrincosDetalhe::escondeProgresso() {
    ui_->lblEtiquetas->hide();
    ui_->Gauge1->hide();
    delete entradaRetida_;
    entradaRetida_ = nullptr;
}

// Queued, so the dialog is rejected only after the failing `FormShow` has unwound.
void TF_ManutencaoBrincosDetalhe::aberturaInterrompida() {
    // Once the error has been shown.
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

// Band columns are shown or hidden in both grids. Only the A column's caption depends on
// `porBanda`; the B column is always captioned for band B.
void TF_ManutencaoBrincosDetalhe::mostraBandas(bool porBanda) {
    mostraColunas(*ui_->cxGrid1DBTableView1, ColunasAnomalias, VisibilidadeColuna::PorBanda,
                  porBanda);
    mostraColunas(*ui_->DTVGta, ColunasRegistros, VisibilidadeColuna::PorBanda, porBanda);
    coluna("grdTipificacaoA")
        ->setCaption(porBanda ? QStringLiteral("Destino Banda A") : QStringLiteral("Destino"));
    coluna("grdTipificacaoB")->setCaption(QStringLiteral("Destino Banda B"));
}

} // namespace korbe::slaughter
