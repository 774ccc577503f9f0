#include "slaughter/lots/TF_ManutencaoBrincos.h"

#include "framework/SharedRoutines.h"
#include "framework/TkbFiltro.h"
#include "platform/data/DataChain.h"
#include "platform/data/Error.h"
#include "platform/data/Provider.h"
#include "platform/data/Query.h"
#include "platform/data/RecordSetModel.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Guard.h"
#include "platform/ui/LookupComboBox.h"
#include "platform/ui/Prompter.h"
#include "session/GlobalLibrary.h"
#include "slaughter/lots/LigacaoDetalhe.h"
#include "slaughter/lots/RegrasListaLotes.h"
#include "slaughter/lots/TF_ManutencaoBrincoHistoricoSequencia.h"
#include "ui_TF_ManutencaoBrincos.h"

#include <QAction>
#include <QDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QToolButton>

namespace korbe::slaughter {

namespace {

QString latin(const char* sql) {
    return QString::fromLatin1(sql);
}

} // namespace

TF_ManutencaoBrincos::TF_ManutencaoBrincos(QWidget* parent)
    : TCF_EntryGrid7(mainConnection(), parent), ui(std::make_unique<Ui::TF_ManutencaoBrincos>()) {
    setObjectName(QStringLiteral("TF_ManutencaoBrincos"));
    ui->setupUi(ClientArea);
    setWindowTitle(QStringLiteral("Consulta de Rastreabilidade"));
    defineTamanhoCliente(927, 481);

    // Tool bar: no new, delete or print command here.
    B_Altera->setText(QStringLiteral("&Detalhe"));
    B_Localiza->setToolTip(B_Localiza->statusTip());
    for (QWidget* w : {static_cast<QWidget*>(B_Novo), static_cast<QWidget*>(B_Exclui),
                       static_cast<QWidget*>(B_Print), Template_Separator3})
        w->hide();
    defineCorTexto(ui->b_Reorganizar, Qt::red, true);
    defineCorTexto(ui->b_DesfazerReorganizacao, Qt::red, true);
    defineCorTexto(ui->b_historicoReorganizacao, QColor(0x00, 0x00, 0x80), true);
    // The widths of the classic font; wider where the font at hand needs more for the caption.
    const auto fitted = [](QToolButton* b, int width) {
        estilizaBotaoRapido(b, width);
        estilizaBotaoRapido(b, qMax(width, b->sizeHint().width()));
    };
    fitted(ui->b_Reorganizar, 195);
    fitted(ui->b_DesfazerReorganizacao, 220);
    fitted(ui->b_historicoReorganizacao, 65);
    adotaItensDaBarra(ui->ToolBarItems);

    // Filter panel.
    ui->Panel1->setFixedHeight(57);
    ui->Panel1->ValtornaOptions().setMainTable(Main_CDS);
    ui->Panel1->ValtornaOptions().setShowMessage(false);
    ui->Panel1->ValtornaOptions().setMsgNotFound(QStringLiteral("<...>"));
    ui->Panel1->OnParam = [this](framework::TkbFiltro&) { Panel1Param(); };

    // Lots.
    Main_QRY->setSql(latin(RegrasListaLotes::LotesSql));
    ui->cds_brincosDBTableView1->setDataSource(Main_DTS);
    ui->cds_brincosDBTableView1->setEditable(false);
    ui->cds_brincosDBTableView1->setColumnsFillWidth(true);
    ui->cds_brincosDBTableView1->addColumn(QStringLiteral("cds_brincosDBTableView1SEQUENCIA"),
                                           QStringLiteral("SEQUENCIA"), QStringLiteral("Sequência"),
                                           100);
    ui->cds_brincosDBTableView1->addColumn(QStringLiteral("cds_brincosDBTableView1PECUARISTA"),
                                           QStringLiteral("PECUARISTA"),
                                           QStringLiteral("Pecuarista"), 318);
    ui->cds_brincosDBTableView1->addColumn(
        QStringLiteral("cds_brincosDBTableView1PROPRIEDADE_RURAL"),
        QStringLiteral("PROPRIEDADE_RURAL"), QStringLiteral("Propriedade Rural"), 281);
    ui->cds_brincosDBTableView1->addColumn(
        QStringLiteral("cds_brincosDBTableView1ID_ORDEM_COMPRA_GADO"),
        QStringLiteral("ID_ORDEM_COMPRA_GADO"), QStringLiteral("OC"), 81);
    ui->cds_brincosDBTableView1->viewport()->installEventFilter(this);

    // Companies.
    data::Connection& c = connection();
    data::DataChain(c, this, latin(RegrasListaLotes::EmpresaSql),
                    {QStringLiteral("Q_Empresa"), QStringLiteral("dsp_Empresa"),
                     QStringLiteral("cds_Empresa"), QStringLiteral("ds_Empresa")})
        .assignTo(Q_Empresa, dsp_Empresa, cds_Empresa, ds_Empresa);
    ui->DBLookupComboBoxEmpresa->setListSource(cds_Empresa, QStringLiteral("CODIGO_EMPRESA"),
                                               QStringLiteral("RAZAO_SOCIAL"));
    connect(ui->DBLookupComboBoxEmpresa, &ui::LookupComboBox::keyValueChanged, this, [this] {
        ui::guarded([this] { PosicionaEmpresa(); });
        EsqueceDia();
    });
    aberturaEmpresa_ =
        cds_Empresa->afterOpen.connect([this](data::RecordSet&) { PosicionaEmpresa(); });

    regras_ = std::make_unique<RegrasListaLotes>(c, this);

    // Commands.
    auto on = [this](QToolButton* button, void (TF_ManutencaoBrincos::*handler)()) {
        connect(button, &QToolButton::clicked, this,
                [this, handler] { ui::guarded([&] { (this->*handler)(); }); });
    };
    on(B_Altera, &TF_ManutencaoBrincos::B_AlteraClick);
    on(B_Localiza, &TF_ManutencaoBrincos::B_LocalizaClick);
    on(ui->b_Reorganizar, &TF_ManutencaoBrincos::b_ReorganizarClick);
    on(ui->b_DesfazerReorganizacao, &TF_ManutencaoBrincos::b_DesfazerReorganizacaoClick);
    on(ui->b_historicoReorganizacao, &TF_ManutencaoBrincos::b_historicoReorganizacaoClick);

    // A day typed, picked or emptied (F10) is not the day the list shows until it is searched:
    // the commands that act on the day wait for that search (so does a company chosen, above).
    connect(ui->cxDateEditDataAbate, &ui::DateEdit::dateChanged, this, [this] { EsqueceDia(); });

    // Leaving the date selector for another control of the window runs the search.
    ui->cxDateEditDataAbate->lineEdit()->installEventFilter(this);
    connect(ui->cxDateEditDataAbate, &ui::DateEdit::editingFinished, this, [this] {
        const int reason = std::exchange(vMotivoSaidaData, -1);
        if (reason == Qt::ActiveWindowFocusReason)
            return;
        ui::guarded([this] { cxDateEditDataAbateExit(); });
    });
}

TF_ManutencaoBrincos::~TF_ManutencaoBrincos() {
    // The handlers are gone once this destructor ends; the controls go later.
    disconnect(ui->cxDateEditDataAbate, nullptr, this, nullptr);
    disconnect(ui->DBLookupComboBoxEmpresa, nullptr, this, nullptr);
    if (QWidget* v = ui->cds_brincosDBTableView1->viewport())
        v->removeEventFilter(this);
    ui->cxDateEditDataAbate->lineEdit()->removeEventFilter(this);
}

QVariant TF_ManutencaoBrincos::empresaSelecionada() const {
    const QVariant key = ui->DBLookupComboBoxEmpresa->keyValue();
    if (!key.isValid() || key.isNull())
        return {};
    // A key the selector does not list (no company in the session, or one the user may not
    // choose) selects no company.
    if (!linhaEmpresa())
        return {};
    return key.toDouble();
}

const data::RecordSet* TF_ManutencaoBrincos::linhaEmpresa() const {
    const QVariant key = ui->DBLookupComboBoxEmpresa->keyValue();
    if (key.isNull() || !cds_Empresa->isActive() || cds_Empresa->isEmpty() ||
        !ui::LookupComboBox::sameKey(cds_Empresa->value(QStringLiteral("CODIGO_EMPRESA")), key))
        return nullptr;
    return cds_Empresa;
}

QDate TF_ManutencaoBrincos::dataSelecionada() const {
    return ui->cxDateEditDataAbate->date();
}

data::DataSet& TF_ManutencaoBrincos::linhaPermissao() {
    return regras_->linhaPermissao();
}

bool TF_ManutencaoBrincos::permitido() const {
    return regras_->permitido();
}

void TF_ManutencaoBrincos::FormCreate() {
    TCF_EntryGrid7::FormCreate();
    if (Global_Library)
        ui->cds_brincosDBTableView1->applyStyleSheet(Global_Library->Default());
}

void TF_ManutencaoBrincos::FormShow() {
    // Restrictions read; the lots opened with empty parameters (no rows).
    TCF_EntryGrid7::FormShow();

    ordenaBarra({Template_Separator1, B_Altera, B_Localiza, Template_Separator2, B_Sair,
                 ui->ToolButton1, ui->b_historicoReorganizacao, ui->b_Reorganizar,
                 ui->b_DesfazerReorganizacao});

    ui->cxDateEditDataAbate->setDate(QDate::currentDate());
    ui->DBLookupComboBoxEmpresa->setKeyValue(EmpresaSessao());
    cds_Empresa->open();

    B_LocalizaClick();

    regras_->lePermissao(UsuarioBanco());
    // The full rule here as after every search: the permission to reorganize alone does not
    // offer the day-wide renumbering to a user who may not edit, nor on an unfinished day.
    AtualizaComandosSequencia();
}

void TF_ManutencaoBrincos::PassaParametroMainQry() {
    RegrasListaLotes::ligaEmpresa(Main_QRY->paramByName(QStringLiteral("EMPRESA")),
                                  empresaSelecionada());
    Main_QRY->paramByName(QStringLiteral("DATA")).setAsDate(dataSelecionada());
}

void TF_ManutencaoBrincos::Panel1Param() {
    PassaParametroMainQry();
}

void TF_ManutencaoBrincos::B_LocalizaClick() {
    // Nothing the last search found is offered until this one has answered (a failed query
    // leaves the sequence commands off).
    EsqueceDia();
    Main_CDS->close();
    PassaParametroMainQry();
    Main_CDS->open();

    ui->b_DesfazerReorganizacao->setEnabled(
        regras_->possuiReorganizacao(dataSelecionada(), empresaSelecionada()));
}

void TF_ManutencaoBrincos::Main_CDSAfterOpen(data::RecordSet& DataSet) {
    TCF_EntryGrid7::Main_CDSAfterOpen(DataSet);
    // Reading the current lot's row again for the detail window checks nothing about the day:
    // the last search did, and its outcome stands.
    if (vRelendoLote)
        return;
    // Until the check below answers, the day does not count as finished.
    regras_->esqueceDia();
    AtualizaComandosSequencia();
    const QVariant company = empresaSelecionada();
    if (company.isNull())
        return;

    // The date of the current lot row; none when no lot is listed (matches nothing).
    const QDate listed = Main_CDS->fieldByName(QStringLiteral("DATA")).asDateTime().date();
    const bool terminado = regras_->verificaAbate(listed, company);
    AtualizaComandosSequencia();
    if (!terminado)
        ui::prompter().warning(
            QStringLiteral("Ainda não terminou o abate dos animais rastreados nesta data (") +
            listed.toString(shortDateFormat()) + QStringLiteral(") !"));
}

void TF_ManutencaoBrincos::releLote(const QVariant& idLoteAbate) {
    data::RecordSet& lotes = *Main_CDS;
    lotes.disableControls();
    const auto views = qScopeGuard([&lotes] { lotes.enableControls(); });
    if (lotes.isActive()) {
        lotes.refresh();
    } else {
        const QScopedValueRollback relendo(vRelendoLote, true);
        lotes.open();
    }
    lotes.locate(QStringLiteral("ID_LOTE_ABATE"), idLoteAbate);
}

void TF_ManutencaoBrincos::AtualizaComandosSequencia() {
    const bool visible = regras_->ofereceSequencia(dataSelecionada(), empresaSelecionada());
    ui->b_Reorganizar->setVisible(visible);
    ui->b_DesfazerReorganizacao->setVisible(visible);
}

void TF_ManutencaoBrincos::EsqueceDia() {
    regras_->esqueceDia();
    ui->b_DesfazerReorganizacao->setEnabled(false);
    AtualizaComandosSequencia();
}

void TF_ManutencaoBrincos::PosicionaEmpresa() {
    if (!cds_Empresa->isActive())
        return;
    const QVariant key = ui->DBLookupComboBoxEmpresa->keyValue();
    if (!key.isNull())
        cds_Empresa->locate(QStringLiteral("CODIGO_EMPRESA"), key);
}

void TF_ManutencaoBrincos::cxDateEditDataAbateExit() {
    B_LocalizaClick();
}

void TF_ManutencaoBrincos::cds_brincosDBTableView1DblClick() {
    if (B_Altera->isEnabled())
        B_AlteraClick();
}

void TF_ManutencaoBrincos::B_AlteraClick() {
    // Nothing to open without a current lot (after F10 the list is closed).
    if (!Main_CDS->isActive() || Main_CDS->isEmpty())
        return;
    const FabricaJanelaDetalhe& factory = fabricaJanelaDetalhe();
    if (!factory)
        return;
    const qint64 id = Main_CDS->fieldByName(QStringLiteral("ID_LOTE_ABATE")).asInteger();
    // Released when it closes, and also when showing it fails.
    std::unique_ptr<QDialog> detalhe = factory(*this, this, id);
    if (!detalhe)
        return;
    ui::prompter().execModal(*detalhe);
}

void TF_ManutencaoBrincos::ExecutaSequencia(Comando comando, const QString& question,
                                            const QString& success) {
    const QDate dia = dataSelecionada();
    // Offered only with a day listed; a key or a late click finds none and does nothing.
    if (!dia.isValid() || empresaSelecionada().isNull())
        return;
    if (ui::prompter().confirm(question + dia.toString(shortDateFormat()) + QStringLiteral("?")) !=
        ui::Answer::Yes)
        return;
    try {
        (regras_.get()->*comando)(dia, empresaSelecionada());
    } catch (const std::exception& e) {
        ui::prompter().warning(QStringLiteral("Erro:") + data::errorText(e));
        return;
    }
    ui::prompter().warning(success);
}

void TF_ManutencaoBrincos::b_ReorganizarClick() {
    ExecutaSequencia(&RegrasListaLotes::reorganiza,
                     QStringLiteral("Deseja reorganizar toda a sequência de abate do dia: "),
                     QStringLiteral("Sequência organizada com sucesso!"));
}

void TF_ManutencaoBrincos::b_DesfazerReorganizacaoClick() {
    ExecutaSequencia(
        &RegrasListaLotes::desfazReorganizacao,
        QStringLiteral("Deseja Desfazer a reorganização de toda a sequência do abate do dia: "),
        QStringLiteral("Reorganização desfeita com Sucesso!"));
}

void TF_ManutencaoBrincos::b_historicoReorganizacaoClick() {
    std::unique_ptr<TF_ManutencaoBrincoHistoricoSequencia> historico(
        framework::criaJanela<TF_ManutencaoBrincoHistoricoSequencia>(*this, this));
    F_ManutencaoBrincoHistoricoSequencia = historico.get();
    const auto clear = qScopeGuard([] { F_ManutencaoBrincoHistoricoSequencia = nullptr; });
    ui::prompter().execModal(*historico);
}

bool TF_ManutencaoBrincos::eventFilter(QObject* watched, QEvent* event) {
    // Also called as the window's key preview, for every event of the application, from the
    // window's construction on.
    if (ui->cds_brincosDBTableView1 && watched == ui->cds_brincosDBTableView1->viewport() &&
        event->type() == QEvent::MouseButtonDblClick) {
        ui::guarded([this] { cds_brincosDBTableView1DblClick(); });
        return true;
    }
    if (ui->cxDateEditDataAbate && watched == ui->cxDateEditDataAbate->lineEdit() &&
        event->type() == QEvent::FocusOut)
        vMotivoSaidaData = static_cast<QFocusEvent*>(event)->reason();
    return TCF_EntryGrid7::eventFilter(watched, event);
}

} // namespace korbe::slaughter
