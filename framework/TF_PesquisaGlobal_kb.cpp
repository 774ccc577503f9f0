/*
 * Runs a modal search over a caller's SELECT. Open splits the statement with ExtraiCampos into
 * captions (Campos) and the bare select. It then builds either an in-memory query (PacketRecord
 * -1) or a ComandoPesquisa whose filter and sort are set later, opens the record set, shows the
 * dialog and returns one field of the row chosen with OK. In memory, a search only sets a filter
 * on cdsPesquisa and the grid sorts by itself. Otherwise each search or header sort rewrites
 * comandoBanco_, and reabre closes, re-parameterises and reopens the query. The event filter
 * catches Enter in the search box so that it searches instead of confirming.
 */
#include "framework/TF_PesquisaGlobal_kb.h"

#include "platform/data/DataChain.h"
#include "platform/data/Query.h"
#include "platform/data/RecordSet.h"
#include "platform/data/RecordSetModel.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/StyleSheet.h"
#include "ui_TF_PesquisaGlobal_kb.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

namespace korbe::framework {

namespace {

// The hourglass while the database is asked.
struct Ampulheta {
    // The cursor is restored in the destructor, so it comes back even when the database call
    // throws.
    Ampulheta() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Ampulheta() { QApplication::restoreOverrideCursor(); }
    Ampulheta(const Ampulheta&) = delete;
    Ampulheta& operator=(const Ampulheta&) = delete;
};

const ui::StyleSheet& estiloPesquisa() {
    // The sheet is built by the lambda once, on the first call; every later call returns that same
    // object.
    static const ui::StyleSheet sheet = [] {
        ui::StyleSheet s = ui::StyleSheet::standard();
        s.name = QStringLiteral("Pesquisa");
        s.contentEven.background = QColor(0xF4, 0xF4, 0xEC);
        s.selection.background = QColor(0xCF, 0xCF, 0x9E);
        s.selection.text = QColor(Qt::black);
        s.inactive = s.selection;
        s.indicator = s.selection;
        return s;
    }();
    return sheet;
}

bool teclaEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

TF_PesquisaGlobal_kb::TF_PesquisaGlobal_kb(data::Connection& connection, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TF_PesquisaGlobal_kb>()) {
    ui_->setupUi(this);
    // Closing it never ends the host's event loop, with or without a parent window.
    setAttribute(Qt::WA_QuitOnClose, false);
    Panel1 = ui_->Panel1;
    Word_Search = ui_->Word_Search;
    ComboBox1 = ui_->ComboBox1;
    ComboBox2 = ui_->ComboBox2;
    RadioMaiuscula = ui_->RadioMaiuscula;
    RadioMinuscula = ui_->RadioMinuscula;
    RadioIdentico = ui_->RadioIdentico;
    cxGrid1DBTableView1 = ui_->cxGrid1DBTableView1;
    B_OK = ui_->B_OK;
    B_Cancela = ui_->B_Cancela;
    B_Localiza = ui_->B_Localiza;
    B_Tabela = ui_->B_Tabela;
    Localizar1 = ui_->Localizar1;
    OK1 = ui_->OK1;
    Cancela1 = ui_->Cancela1;
    Pesquisar1 = ui_->Pesquisar1;

    // The keypad's Enter is OK as much as the main one.
    OK1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addActions({Localizar1, OK1, Cancela1});
    // Adding the actions to the dialog as well lets their shortcuts work without the menu being
    // open.
    addActions({Localizar1, OK1, Cancela1});
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    PopupMenu2->addAction(Pesquisar1);
    Word_Search->addAction(Pesquisar1);
    // With ActionsContextMenu, right-clicking the box shows its own actions, here Pesquisar1.
    Word_Search->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Enter in the search box searches; everywhere else it is OK.
    Word_Search->installEventFilter(this);

    // The chain is built with these four object names, and assignTo fills in the query, provider,
    // record set and model pointers used everywhere below.
    const data::DataChain chain(connection, this, QString(),
                                {QStringLiteral("qryPesquisa"), QStringLiteral("dsp"),
                                 QStringLiteral("cdsPesquisa"), QStringLiteral("dtsPesquisa")});
    chain.assignTo(qryPesquisa, dsp, cdsPesquisa, dtsPesquisa);

    cxGrid1DBTableView1->setEditable(false);
    cxGrid1DBTableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1DBTableView1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1DBTableView1->setColumnsFillWidth(true);
    cxGrid1DBTableView1->applyStyleSheet(estiloPesquisa());
    cxGrid1DBTableView1->setDataSource(dtsPesquisa);

    // Turns a member function pointer into a slot that calls it inside ui::guarded, so each
    // connection below is one line.
    auto on = [this](auto handler) {
        return [this, handler] { ui::guarded([this, handler] { (this->*handler)(); }); };
    };
    connect(B_OK, &QToolButton::clicked, this, on(&TF_PesquisaGlobal_kb::B_OKClick));
    connect(B_Cancela, &QToolButton::clicked, this, on(&TF_PesquisaGlobal_kb::B_CancelaClick));
    connect(B_Localiza, &QToolButton::clicked, this, on(&TF_PesquisaGlobal_kb::B_LocalizaClick));
    connect(OK1, &QAction::triggered, this, on(&TF_PesquisaGlobal_kb::OK1Click));
    connect(Cancela1, &QAction::triggered, this, on(&TF_PesquisaGlobal_kb::Cancela1Click));
    connect(Localizar1, &QAction::triggered, this, on(&TF_PesquisaGlobal_kb::Localizar1Click));
    connect(Pesquisar1, &QAction::triggered, this, on(&TF_PesquisaGlobal_kb::Pesquisar1Click));
    connect(Word_Search, &QLineEdit::textChanged, this,
            on(&TF_PesquisaGlobal_kb::Word_SearchChange));
    // A double-click on a row does the same as OK.
    connect(cxGrid1DBTableView1, &QAbstractItemView::doubleClicked, this,
            on(&TF_PesquisaGlobal_kb::B_OKClick));
    connect(cxGrid1DBTableView1, &ui::DataGrid::sortingChanged, this,
            on(&TF_PesquisaGlobal_kb::cxGrid1DBTableView1DataControllerSortingChanged));
}

TF_PesquisaGlobal_kb::~TF_PesquisaGlobal_kb() {
    cdsPesquisa->close();
}

QVariant TF_PesquisaGlobal_kb::Open(const QString& SQL, int ResultField, int DefaultField,
                                    int DefaultOperator, pgStyle Style, int PacketRecord,
                                    const QString& OrderField) {
    packetRecord_ = PacketRecord;
    resultField_ = ResultField;
    // The previous result is cleared so that an Open without OK cannot return a row from an
    // earlier call.
    linhaEscolhida_.clear();
    textoEscolhido_.clear();
    // Only in database mode does the grid hand its sorting to the data source; that change is what
    // cxGrid1DBTableView1DataControllerSortingChanged turns into an ORDER BY.
    cxGrid1DBTableView1->setSortByDataSource(!emMemoria());

    const CamposPesquisa campos = ExtraiCampos(SQL);
    Campos = campos.Campos;
    Select = campos.Select;

    // The in-memory query uses the bare select. The database command keeps the caller's full SQL
    // in comandoBanco_ so that later filters and sorts can rebuild it.
    if (emMemoria()) {
        qryPesquisa->setSql(ComandoEmMemoria(Select, OrderField));
    } else {
        comandoBanco_ = ComandoPesquisa(SQL, OrderField);
        qryPesquisa->setSql(comandoBanco_.texto());
    }
    {
        Ampulheta ampulheta;
        // A statement the database refuses is shown; the dialog opens with an empty grid.
        ui::guarded([this] { cdsPesquisa->open(); });
    }

    if (Style == pgStyle::pgWordSearch) {
        B_Localiza->show();
        Panel1->show();
        Localizar1->setEnabled(true);
        ComboBox1->clear();
        ComboBox1->addItems(Campos);
        // The position is 1-based. DefaultField 1 selects the first caption, and 0 gives index -1,
        // which leaves nothing selected.
        ComboBox1->setCurrentIndex(DefaultField - 1);
        // MatchFixedString compares without case, so "rowid" is removed as well.
        const int rowid = ComboBox1->findText(QStringLiteral("ROWID"), Qt::MatchFixedString);
        if (rowid >= 0)
            ComboBox1->removeItem(rowid);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
        // Tag tells FormShow whether focus starts in the search box (1) or in the grid (0).
        Tag = 1;
    } else {
        B_Localiza->hide();
        Panel1->hide();
        Localizar1->setEnabled(false);
        Tag = 0;
    }

    const int result = ui::prompter().execModal(*this);
    QVariant valor;
    // The field number is 1-based. For example, ResultField 2 on a row of three values returns the
    // second one; a number outside 1..row size returns a null QVariant even after OK.
    if (result == QDialog::Accepted && ResultField >= 1 && ResultField <= linhaEscolhida_.size())
        valor = linhaEscolhida_.at(ResultField - 1);
    if (result != QDialog::Accepted) {
        linhaEscolhida_.clear();
        textoEscolhido_.clear();
    }
    // The filter is cleared, the record set closed and Campos emptied, so the next Open starts
    // from nothing.
    cdsPesquisa->setFilter(QString());
    cdsPesquisa->close();
    Campos.clear();
    return valor;
}

CaixaPesquisa TF_PesquisaGlobal_kb::caixa() const {
    if (RadioMaiuscula->isChecked())
        return CaixaPesquisa::Maiusculas;
    if (RadioMinuscula->isChecked())
        return CaixaPesquisa::Minusculas;
    // When neither upper nor lower case is checked, the text is compared as typed.
    return CaixaPesquisa::Identico;
}

void TF_PesquisaGlobal_kb::B_OKClick() {
    linhaEscolhida_.clear();
    textoEscolhido_.clear();
    // With no open record set or no current row, OK still accepts but leaves both lists empty, and
    // Open then returns a null QVariant.
    if (cdsPesquisa->isActive() && cdsPesquisa->currentRow() >= 0) {
        for (int i = 0; i < cdsPesquisa->fieldCount(); ++i) {
            linhaEscolhida_ << cdsPesquisa->value(i);
            textoEscolhido_ << cdsPesquisa->field(i).asString();
        }
    }
    accept();
}

void TF_PesquisaGlobal_kb::B_CancelaClick() {
    reject();
}

void TF_PesquisaGlobal_kb::B_LocalizaClick() {
    Ampulheta ampulheta;
    // The chosen case is applied to the typed text before it is used in either mode.
    const QString texto = AplicaCaixa(Word_Search->text(), caixa());
    const int campo = ComboBox1->currentIndex();
    if (emMemoria()) {
        // An in-memory record set that failed to open in Open is opened here, and its columns are
        // created the first time.
        if (!cdsPesquisa->isActive()) {
            // The rows an opening could not fetch are fetched by an asked search.
            cdsPesquisa->open();
            criaColunas();
        }
        // The old filter is dropped on every call, so a shorter text widens the result again.
        // Empty text or an invalid field leaves all rows shown.
        cdsPesquisa->setFiltered(false);
        cdsPesquisa->setFilter(QString());
        if (texto.isEmpty() || campo < 0 || campo >= cdsPesquisa->fieldCount())
            return;
        const data::Field& f = cdsPesquisa->field(campo);
        // The filter is built from the field name, whether the field's kind is numeric, the
        // operator text and the cased text.
        cdsPesquisa->setFilter(
            FiltroPesquisa(f.name(), data::isNumeric(f.kind()), ComboBox2->currentText(), texto));
        cdsPesquisa->setFiltered(true);
        return;
    }
    if (campo < 0)
        return;
    // In database mode the field is passed by its combo box text, not by its index.
    comandoBanco_.defineFiltro(ComboBox1->currentText(), caixa(), ComboBox2->currentText(), texto);
    reabre();
}

void TF_PesquisaGlobal_kb::Pesquisar1Click() {
    B_LocalizaClick();
    // Focus moves to the grid, so the next Enter is no longer caught by the search box and
    // confirms with OK.
    cxGrid1DBTableView1->setFocus();
}

void TF_PesquisaGlobal_kb::Word_SearchChange() {
    // The search button is enabled only while there is text to search for.
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
    // Typing filters the fetched rows; it does not ask the database again.
    if (emMemoria() && cdsPesquisa->isActive())
        B_LocalizaClick();
}

void TF_PesquisaGlobal_kb::Word_SearchKeyDown(int Key) {
    if (teclaEnter(Key))
        Pesquisar1Click();
}

void TF_PesquisaGlobal_kb::cxGrid1DBTableView1DataControllerSortingChanged() {
    // In memory the grid sorts the fetched rows itself; the database is not asked.
    if (emMemoria())
        return;
    Ampulheta ampulheta;
    QList<QPair<QString, Qt::SortOrder>> colunas;
    // Only the grid's single sort column is sent, under its server name. With no sort column the
    // list stays empty.
    const QString campo = cxGrid1DBTableView1->sortField();
    if (!campo.isEmpty())
        colunas.append(
            {cdsPesquisa->fieldByName(campo).serverName(), cxGrid1DBTableView1->sortOrder()});
    comandoBanco_.defineOrdenacao(colunas);
    reabre();
}

void TF_PesquisaGlobal_kb::reabre() {
    cdsPesquisa->close();
    qryPesquisa->setSql(comandoBanco_.texto());
    // The value parameter is looked up and set only when the command has a filter.
    if (comandoBanco_.temFiltro())
        qryPesquisa->paramByName(QLatin1String(ComandoPesquisa::ParametroValor))
            .setValue(comandoBanco_.valor());
    cdsPesquisa->open();
    // An opening the database refused left the grid without columns.
    criaColunas();
}

void TF_PesquisaGlobal_kb::criaColunas() {
    // Nothing is done without open data or when columns already exist, so the calls from FormShow,
    // B_LocalizaClick and reabre create the columns at most once while those columns remain.
    if (!cdsPesquisa->isActive() || !cxGrid1DBTableView1->columns().isEmpty())
        return;
    for (int i = 0; i < cdsPesquisa->fieldCount(); ++i) {
        const QString nome = cdsPesquisa->field(i).name();
        ui::GridColumn* c =
            cxGrid1DBTableView1->addColumn(QStringLiteral("cxGrid1DBTableView1") + nome, nome,
                                           i < Campos.size() ? Campos.at(i) : nome, 100);
        c->setReadOnly(true);
        // Column filtering in the grid is offered only in memory, where filtering works on the
        // fetched rows.
        c->setFilterable(emMemoria());
    }
}

void TF_PesquisaGlobal_kb::FormShow() {
    criaColunas();
    if (Tag == 1) {
        Word_Search->setFocus();
        // The box's text is selected, so typing replaces it.
        Word_Search->selectAll();
    } else {
        cxGrid1DBTableView1->setFocus();
    }
}

void TF_PesquisaGlobal_kb::FormClose() {
    Campos.clear();
}

void TF_PesquisaGlobal_kb::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Unlike a filter on spontaneous events, this runs FormShow on every show.
    ui::guarded([this] { FormShow(); });
}

void TF_PesquisaGlobal_kb::closeEvent(QCloseEvent* event) {
    ui::guarded([this] { FormClose(); });
    QDialog::closeEvent(event);
}

bool TF_PesquisaGlobal_kb::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Word_Search) {
        if (event->type() == QEvent::ShortcutOverride &&
            teclaEnter(static_cast<QKeyEvent*>(event)->key())) {
            // Accepting the override stops the Return and Enter shortcuts of OK1 from firing while
            // the box has focus. The key then arrives as the KeyPress below.
            event->accept(); // the box wants Enter: OK1 must not take it
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (teclaEnter(key)) {
                ui::guarded([this, key] { Word_SearchKeyDown(key); });
                // Returning true keeps the key from the line edit itself, so only the search runs.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace korbe::framework
