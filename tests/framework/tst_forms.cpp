// The window framework driven offscreen: the example list window over a demo table, a
// single-record window, the filter panel on its own.
#include "TF_ExemploLista.h"

#include "framework/TCF_Single_Form7.h"
#include "framework/TF_Mensagem7.h"
#include "framework/TF_PesquisaGlobal_kb.h"
#include "framework/TkbFiltro.h"
#include "platform/data/Connection.h"
#include "platform/data/RecordSetModel.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/GridPrinter.h"
#include "platform/ui/LookupComboBox.h"
#include "platform/ui/ReconcileErrorDialog.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"
#include "support/TextosHostis.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace korbe;
using framework::TCF_Single_Form7;
using framework::TkbFiltro;

namespace {

// Demo data the tests depend on: three breeds, and four animals, two of them with badges starting
// "B". Animals 1 and 2 were slaughtered on 2024-03-15, and only animal 4 has ETIQUETA 1.
// ck_animal_peso rejects negative weights, which refusedWriteGoesToTheReconcileDialog relies on.
const char* kDemo = R"SQL(
CREATE SCHEMA forms_demo;
CREATE TABLE forms_demo.raca (id_raca numeric(10) PRIMARY KEY, descricao varchar(60) NOT NULL);
INSERT INTO forms_demo.raca VALUES (1,'Nelore'),(2,'Angus'),(3,'Brahman');
CREATE TABLE forms_demo.animal (
    id_animal  numeric(10) PRIMARY KEY,
    cracha     varchar(10),
    sexo       char(1),
    id_raca    numeric(10),
    data_abate date,
    etiqueta   numeric(1) NOT NULL DEFAULT 0,
    peso       numeric(8,2) CONSTRAINT ck_animal_peso CHECK (peso >= 0));
INSERT INTO forms_demo.animal VALUES
    (1,'A-01','M',1,'2024-03-15',0,400),(2,'A-02','F',2,'2024-03-15',0,380),
    (3,'B-01','M',1,'2024-03-16',0,410.5),(4,'B-02','F',3,'2024-03-16',1,395);
)SQL";

// The current user's restrictions, in the business database's per-user table.
QString restrictionsSql(int noInsert, int noUpdate, int noDelete) {
    // An upsert keyed on the upper-cased session user, so each call replaces that user's three
    // flags. For example, restrictionsSql(1, 0, 0) forbids only inserts.
    return QStringLiteral("INSERT INTO korbe.usuario_restricao (usuario, no_insert, no_update, "
                          "no_delete) VALUES (upper(session_user), %1, %2, %3) "
                          "ON CONFLICT (usuario) DO UPDATE SET no_insert = EXCLUDED.no_insert, "
                          "no_update = EXCLUDED.no_update, no_delete = EXCLUDED.no_delete")
        .arg(noInsert)
        .arg(noUpdate)
        .arg(noDelete);
}

// Returns the first visible preview dialog among the top-level widgets, or null. Tests use null to
// prove no preview was opened.
QPrintPreviewDialog* openPreview() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* p = qobject_cast<QPrintPreviewDialog*>(w); p && p->isVisible())
            return p;
    }
    return nullptr;
}

// A single-record window with a line, a memo and another line; a filter panel on request.
struct SingleWindow : TCF_Single_Form7 {
    QLineEdit* first;
    QPlainTextEdit* memo;
    QLineEdit* last;
    TkbFiltro* panel = nullptr;
    // Creation order sets the tab order first, memo, last; the panel, when requested, goes above
    // them.
    explicit SingleWindow(bool withPanel) {
        auto* lay = new QVBoxLayout(ClientArea);
        if (withPanel) {
            panel = new TkbFiltro(ClientArea);
            panel->setObjectName(QStringLiteral("kbFiltro1"));
            lay->addWidget(panel);
        }
        first = new QLineEdit(ClientArea);
        memo = new QPlainTextEdit(ClientArea);
        last = new QLineEdit(ClientArea);
        lay->addWidget(first);
        lay->addWidget(memo);
        lay->addWidget(last);
    }
};

} // namespace

// Each test opens at most one list through openList, which owns it in list_. init gives every test
// a fresh prompter and clears the restrictions, and cleanup closes the window and puts back the
// demo columns the tests change.
class TestForms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void lookOfTheWindow();
    void enterInAGridMovesTheFocusOn_data();
    void enterInAGridMovesTheFocusOn();
    void enterInEditBoxesMovesTheFocus();
    void menusWithoutAFilterPanel();
    void menusFollowTheFirstFilterPanel();
    void setFlagKeyAndSetFlagField();
    void setFlagFieldUnknownField();
    void commandStates_data();
    void commandStates();
    void commandStatesFollowOpenPostDelete();
    void search_data();
    void search();
    void searchWithoutMainTable();
    void filterTextIsOnlyAValue_data();
    void filterTextIsOnlyAValue();
    void clearKeepsTheLookupValue();
    void printOpensThePreview();
    void hiddenPrintButtonKeepsCtrlPFromRunning();
    void hiddenButtonsOfferNoMenuCommand_data();
    void hiddenButtonsOfferNoMenuCommand();
    void lookupColumnPostsAndWritesBack();
    void refusedWriteGoesToTheReconcileDialog();
    void restrictionsFailureShowsTheErrorAndKeepsTheWindow();
    void closingAWindowKeepsTheHostRunning_data();
    void closingAWindowKeepsTheHostRunning();
    void screenshot();

private:
    TF_ExemploLista* openList(bool show = true);

    std::unique_ptr<test::TestDatabase> db_;
    std::unique_ptr<data::Connection> conn_;
    std::unique_ptr<test::ScopedPrompter> prompter_;
    std::unique_ptr<TF_ExemploLista> list_;
};

// One database and one admin connection are shared by every window in every test.
void TestForms::initTestCase() {
    db_ = std::make_unique<test::TestDatabase>("forms");
    db_->exec(kDemo);
    conn_ = std::make_unique<data::Connection>();
    conn_->setServer(QString::fromStdString(db_->adminConninfo()));
    conn_->open();
}

// A new prompter per test, so records, beeps and modal counts start empty; restrictions are reset
// to none.
void TestForms::init() {
    prompter_ = std::make_unique<test::ScopedPrompter>();
    db_->exec(restrictionsSql(0, 0, 0).toStdString());
}

void TestForms::cleanup() {
    list_.reset();
    prompter_.reset();
    // Restores id_raca and peso to the values in kDemo. A posted lookup choice or weight change
    // would otherwise carry into later tests.
    db_->exec("UPDATE forms_demo.animal SET id_raca = CASE id_animal WHEN 2 THEN 2 WHEN 4 THEN 3 "
              "ELSE 1 END, peso = CASE id_animal WHEN 1 THEN 400 WHEN 2 THEN 380 WHEN 3 THEN 410.5 "
              "ELSE 395 END");
}

// Replaces any earlier window. With show false, a test can change parameters or buttons before
// showing the window opens the list. A window that never becomes active only produces a warning.
TF_ExemploLista* TestForms::openList(bool show) {
    list_.reset(framework::criaJanela<TF_ExemploLista>(*conn_));
    if (show) {
        list_->show();
        if (!QTest::qWaitForWindowActive(list_.get()))
            qWarning("window not active");
    }
    return list_.get();
}

void TestForms::lookOfTheWindow() {
    TF_ExemploLista* w = openList();
    QCOMPARE(w->Panel_ToolBar->height(), 37);
    QCOMPARE(w->Panel_TopToolBar->height(), 5);
    QCOMPARE(w->ToolBar1->height(), 30);
    QCOMPARE(w->Panel_ToolBar->palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(w->Template_Separator1->width(), 4);
    QCOMPARE(w->Panel_Separator_1->width(), 1);
    QCOMPARE(w->Bevel_Panel->frameShape(), QFrame::HLine);
    // The bevel's bottom row is the tool bar's last row.
    QCOMPARE(w->Bevel_Panel->geometry().bottom(), w->Panel_ToolBar->height() - 1);
    // A fixed frame and the client size the window asked for.
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QCOMPARE(w->size(), QSize(640, 380));
    QCOMPARE(w->font().pointSize(), 8);
    // The tool bar in its order, with the hints the buttons show.
    QStringList names;
    for (QWidget* item : w->itensDaBarra())
        names << item->objectName();
    QCOMPARE(names, (QStringList{"Template_Separator1", "B_Novo", "B_Altera", "B_Exclui",
                                 "Template_Separator2", "B_Localiza", "B_Print",
                                 "Template_Separator3", "B_Sair", "Panel_Separator_1"}));
    QCOMPARE(w->B_Novo->text(), QStringLiteral("&Novo"));
    QCOMPARE(w->B_Novo->toolTip(), QString()); // hint not shown
    QCOMPARE(w->B_Altera->toolTip(), QStringLiteral("Altera o registro corrente"));
    QCOMPARE(w->B_Print->toolTip(), QStringLiteral("Imprime relatório de conferência"));
    QCOMPARE(w->B_Sair->toolTip(), QStringLiteral("Fechar a janela"));
    QCOMPARE(w->B_Sair->size(), QSize(65, 26));
    QCOMPARE(w->Template_Separator2->width(), 8);
    // The pop-up menu: captions, shortcuts and separators in order.
    QStringList menu;
    for (QAction* a : w->Main_PopupMenu->actions())
        menu << (a->isSeparator() ? a->objectName() : a->text() + "|" + a->shortcut().toString());
    QCOMPARE(menu, (QStringList{"&Novo|Ins", "&Altera|Alt+Return", "&Exclui|Ctrl+Del", "N3",
                                "Localizar|F9", "Limpar Filtro|F10", "N1", "&Imprime|Ctrl+P", "N2",
                                "&Sair|Ctrl+F4"}));
    // The filter panel's strip.
    QCOMPARE(w->Panel1->Panel->width(), TkbFiltro::LarguraFaixa);
    // The strip sits flush with the panel's right edge.
    QCOMPARE(w->Panel1->Panel->geometry().right(), w->Panel1->width() - 1);
    QCOMPARE(w->Panel1->Button->toolTip(), QStringLiteral("Localiza os animais"));
    QCOMPARE(w->Panel1->BtnClear->toolTip(), QStringLiteral("Limpar Filtro"));
    QVERIFY(!w->Panel1->Button->icon().isNull());
    QVERIFY(w->cbRaca->geometry().right() < w->Panel1->Panel->geometry().left());
    // Components are reachable by name.
    QCOMPARE(w->findChild<data::RecordSet*>(QStringLiteral("Main_CDS")), w->Main_CDS);
    QCOMPARE(w->findChild<QAction*>(QStringLiteral("Imprime1")), w->Imprime1);
    QCOMPARE(w->findChild<QToolButton*>(QStringLiteral("B_Sair")), w->B_Sair);
}

void TestForms::enterInAGridMovesTheFocusOn_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed"); // empty: Enter in the grid itself, no cell editor open
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("grid") << "CRACHA"
                          << "" << QVariant();
    QTest::newRow("text editor") << "CRACHA"
                                 << "A-99" << QVariant(QStringLiteral("A-99"));
    QTest::newRow("date editor") << "DATA_ABATE"
                                 << "01022024" << QVariant(QDate(2024, 2, 1));
}

// A grid is one control of the window: Enter in it, or in its open cell editor, stores the edit
// and moves the focus to the next control, as in an edit box; the current cell stays.
void TestForms::enterInAGridMovesTheFocusOn() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    TF_ExemploLista* w = openList();
    ui::DataGrid* g = w->gridAnimais;
    // Row 1, in the column the data source gives the field.
    const QModelIndex cell = g->model()->index(1, w->Main_DTS->columnOf(field));
    g->setFocus();
    g->setCurrentIndex(cell);
    QWidget* target = g;
    if (!typed.isEmpty()) {
        g->edit(cell);
        // The editor opened by edit takes the focus, and it must sit inside the grid.
        target = QApplication::focusWidget();
        QVERIFY(target && g->isAncestorOf(target));
        // Selecting all lets the typed text replace the cell instead of adding to it.
        if (auto* le = qobject_cast<QLineEdit*>(target))
            le->selectAll();
        QTest::keyClicks(target, typed);
    }
    QTest::keyClick(target, Qt::Key_Return);
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    QVERIFY2(focus != g && !g->isAncestorOf(focus), qPrintable(focus->objectName()));
    // The next control in tab order: from the grid, the last control, round to the first.
    QCOMPARE(focus, w->cbRaca);
    QCOMPARE(g->currentIndex(), cell);
    QVERIFY(w->isVisible()); // Enter does not close the window
    // A typed value stays in the record, which is still being edited, not posted. cancel drops it
    // so nothing is left pending for cleanup.
    if (stored.isValid()) {
        const QVariant v = w->Main_CDS->value(field);
        // A date editor stores a date-time, so only its date part is compared.
        if (stored.typeId() == QMetaType::QDate)
            QCOMPARE(v.toDateTime().date(), stored.toDate());
        else
            QCOMPARE(v, stored);
        QVERIFY(w->Main_CDS->isEditing());
        w->Main_CDS->cancel();
    } else {
        QVERIFY(!w->Main_CDS->isEditing());
    }
    QVERIFY((*prompter_)->records.isEmpty());
}

void TestForms::enterInEditBoxesMovesTheFocus() {
    std::unique_ptr<SingleWindow> w(framework::criaJanela<SingleWindow>(false));
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->first->setFocus();
    w->first->setText(QStringLiteral("abc"));
    QTest::keyClick(w->first, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w->memo);
    w->memo->setPlainText(QStringLiteral("linha"));
    w->memo->moveCursor(QTextCursor::End);
    QTest::keyClick(w->memo, Qt::Key_Enter); // the keypad's Enter too
    QCOMPARE(QApplication::focusWidget(), w->last);
    QCOMPARE(w->memo->toPlainText(), QStringLiteral("linha")); // no line break
    QCOMPARE(w->first->text(), QStringLiteral("abc"));
    // Enter moved the focus without a beep.
    QCOMPARE((*prompter_)->beeps, 0);
    QVERIFY(w->isVisible());
    // Other keys reach the control.
    QTest::keyClick(w->last, Qt::Key_X);
    QCOMPARE(w->last->text(), QStringLiteral("x"));
}

// With no filter panel, the search and clear menu commands are hidden, and Ctrl+F4 still closes
// the window.
void TestForms::menusWithoutAFilterPanel() {
    std::unique_ptr<SingleWindow> w(framework::criaJanela<SingleWindow>(false));
    QCOMPARE(w->windowTitle(), QStringLiteral("<coloque um título aqui>"));
    QVERIFY(!w->LocalizaFiltro());
    QVERIFY(!w->Localizar->isVisible());
    QVERIFY(!w->LimparFiltro->isVisible());
    QVERIFY(w->Sair1->isVisible());
    QCOMPARE(w->Sair1->shortcut(), QKeySequence(QStringLiteral("Ctrl+F4")));
    QCOMPARE(w->B_Sair->text(), QStringLiteral("&Sair"));
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(w.get(), Qt::Key_F4, Qt::ControlModifier); // "&Sair" closes
    QVERIFY(!w->isVisible());
}

void TestForms::menusFollowTheFirstFilterPanel() {
    data::Query q(*conn_, QStringLiteral("SELECT id_raca, descricao FROM forms_demo.raca"));
    data::Provider p(q);
    data::RecordSet rs;
    rs.setProvider(&p);
    // The first panel created is the one the menu uses.
    std::unique_ptr<SingleWindow> w(framework::criaJanela<SingleWindow>(true));
    auto* second = new TkbFiltro(w->ClientArea); // a later panel is not the one the menu uses
    int searches = 0, secondSearches = 0;
    w->panel->ValtornaOptions().setMainTable(&rs);
    w->panel->OnParam = [&](TkbFiltro& sender) {
        QCOMPARE(&sender, w->panel);
        ++searches;
    };
    second->OnParam = [&](TkbFiltro&) { ++secondSearches; };
    QVERIFY(w->LocalizaFiltro());
    QVERIFY(w->Localizar->isVisible());
    QVERIFY(w->LimparFiltro->isVisible());
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->first->setFocus();
    // F9 searches through the first panel only. Its main table opens with the three breeds, and
    // F10 then closes it without another search.
    QTest::keyClick(w->first, Qt::Key_F9);
    QCOMPARE(searches, 1);
    QCOMPARE(secondSearches, 0);
    QVERIFY(rs.isActive());
    QCOMPARE(rs.recordCount(), 3);
    QTest::keyClick(w->first, Qt::Key_F10);
    QVERIFY(!rs.isActive());
    QCOMPARE(searches, 1);
    QVERIFY((*prompter_)->records.isEmpty());
}

// SetFlagKey adds pfInKey to the named fields and removes pfInWhere from the others, so ID_RACA
// goes from update|where to update. SetFlagField with an empty set clears the flags and the
// required mark, and it matched "descricao_raca" regardless of case.
void TestForms::setFlagKeyAndSetFlagField() {
    using data::ProviderFlags;
    data::Query q(*conn_,
                  QStringLiteral("SELECT a.id_animal, a.id_raca, r.descricao descricao_raca "
                                 "FROM forms_demo.animal a JOIN forms_demo.raca r "
                                 "ON r.id_raca = a.id_raca"));
    q.open();
    q.fieldByName(QStringLiteral("ID_RACA")).setProviderFlags(data::pfInUpdate | data::pfInWhere);
    q.fieldByName(QStringLiteral("DESCRICAO_RACA")).setRequired(true);
    framework::TCF_Global_Form7::SetFlagKey(q, {QStringLiteral("ID_ANIMAL")});
    QCOMPARE(q.fieldByName(QStringLiteral("ID_ANIMAL")).providerFlags(),
             ProviderFlags(data::pfInUpdate | data::pfInWhere | data::pfInKey));
    QCOMPARE(q.fieldByName(QStringLiteral("ID_RACA")).providerFlags(),
             ProviderFlags(data::pfInUpdate));
    framework::TCF_Global_Form7::SetFlagField(q, {QStringLiteral("descricao_raca")}, {});
    QCOMPARE(q.fieldByName(QStringLiteral("DESCRICAO_RACA")).providerFlags(), ProviderFlags());
    QVERIFY(!q.fieldByName(QStringLiteral("DESCRICAO_RACA")).required());
    // The key is compared exactly: a lower-case name makes no key.
    framework::TCF_Global_Form7::SetFlagKey(q, {QStringLiteral("id_animal")});
    // No field matches "id_animal". ID_ANIMAL is treated as a non-key field: it loses pfInWhere
    // but keeps the pfInKey it got earlier.
    QCOMPARE(q.fieldByName(QStringLiteral("ID_ANIMAL")).providerFlags(),
             ProviderFlags(data::pfInUpdate | data::pfInKey));
}

void TestForms::setFlagFieldUnknownField() {
    data::Query q(*conn_, QStringLiteral("SELECT id_animal, cracha FROM forms_demo.animal"));
    q.setObjectName(QStringLiteral("Q_Animal"));
    q.open();
    try {
        framework::TCF_Global_Form7::SetFlagField(
            q, {QStringLiteral("CRACHA"), QStringLiteral("NAO_EXISTE")}, {});
        QFAIL("no error");
    } catch (const data::FieldNotFound& e) {
        // The message names the query by its object name, Q_Animal.
        QCOMPARE(e.message(), QStringLiteral("Q_Animal: Field 'NAO_EXISTE' not found"));
    }
    // CRACHA, listed before the unknown field, keeps its flags, so a failing call changes no
    // field.
    QCOMPARE(q.fieldByName(QStringLiteral("CRACHA")).providerFlags(),
             data::ProviderFlags(data::pfInUpdate | data::pfInWhere));
}

void TestForms::commandStates_data() {
    QTest::addColumn<int>("noInsert");
    QTest::addColumn<int>("noDelete");
    QTest::addColumn<bool>("rows");
    QTest::addColumn<QList<bool>>("enabled"); // novo, altera, exclui, print
    // An empty list keeps only Novo enabled; NO_INSERT disables Novo; NO_DELETE disables only
    // Exclui.
    QTest::newRow("rows, no restriction") << 0 << 0 << true << QList<bool>{true, true, true, true};
    QTest::newRow("empty list") << 0 << 0 << false << QList<bool>{true, false, false, false};
    QTest::newRow("empty list, NO_INSERT")
        << 1 << 0 << false << QList<bool>{false, false, false, false};
    QTest::newRow("rows, NO_DELETE") << 0 << 1 << true << QList<bool>{true, true, false, true};
    QTest::newRow("rows, NO_INSERT") << 1 << 0 << true << QList<bool>{false, true, true, true};
}

void TestForms::commandStates() {
    QFETCH(int, noInsert);
    QFETCH(int, noDelete);
    QFETCH(bool, rows);
    QFETCH(QList<bool>, enabled);
    // Stored before the window opens, so the window reads these restrictions when it is shown.
    db_->exec(restrictionsSql(noInsert, 0, noDelete).toStdString());
    TF_ExemploLista* w = openList(false);
    // No badge starts with "ZZZ", so the list opens empty.
    if (!rows)
        w->Main_QRY->paramByName(QStringLiteral("CRACHA")).setAsString(QStringLiteral("ZZZ"));
    w->show();
    QVERIFY(w->Main_CDS->isActive());
    QCOMPARE(w->Main_CDS->recordCount(), rows ? 4 : 0);
    QCOMPARE(w->NO_Insert, noInsert == 1);
    QCOMPARE(w->NO_Delete, noDelete == 1);
    const QList<bool> got{w->B_Novo->isEnabled(), w->B_Altera->isEnabled(),
                          w->B_Exclui->isEnabled(), w->B_Print->isEnabled()};
    QCOMPARE(got, enabled);
    const QList<bool> menu{w->Novo1->isEnabled(), w->Altera1->isEnabled(), w->Exclui1->isEnabled(),
                           w->Imprime1->isEnabled()};
    QCOMPARE(menu, enabled);
    QVERIFY((*prompter_)->records.isEmpty());
}

void TestForms::commandStatesFollowOpenPostDelete() {
    TF_ExemploLista* w = openList();
    QVERIFY(w->B_Exclui->isEnabled());
    // A hidden button keeps its enabled state.
    w->B_Exclui->hide();
    // While B_Exclui is hidden, the empty search leaves it enabled, though B_Altera is disabled.
    w->edCracha->setText(QStringLiteral("ZZZ"));
    w->Panel1->Button->click();
    QVERIFY(!w->B_Altera->isEnabled());
    QVERIFY(w->B_Exclui->isEnabled());
    w->B_Exclui->show();
    w->edCracha->setText(QStringLiteral("A-01"));
    w->Panel1->Button->click();
    QVERIFY(w->B_Altera->isEnabled());
    // Three opens: the first show and the two searches.
    QCOMPARE(w->afterOpenCount, 3); // the derived handler runs after the base's
    // Deleting the only row disables change, delete and print again.
    w->Main_CDS->remove();
    QCOMPARE(w->Main_CDS->recordCount(), 0);
    QVERIFY(!w->B_Altera->isEnabled());
    QVERIFY(!w->B_Exclui->isEnabled());
    QVERIFY(!w->Imprime1->isEnabled());
    // The deletion is still only a pending change, which cancelUpdates undoes, so the table keeps
    // animal A-01.
    w->Main_CDS->cancelUpdates();
}

void TestForms::search_data() {
    QTest::addColumn<bool>("showMessage");
    QTest::addColumn<QString>("cracha");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("errors");
    // "B" matches B-01 and B-02; "ZZ" matches nothing, and only the row with showMessage set shows
    // the not-found message.
    QTest::newRow("rows") << true << "B" << 2 << QStringList();
    QTest::newRow("no rows, no message") << false << "ZZ" << 0 << QStringList();
    QTest::newRow("no rows, message")
        << true << "ZZ" << 0 << QStringList{QStringLiteral("Nenhum animal encontrado")};
}

void TestForms::search() {
    QFETCH(bool, showMessage);
    QFETCH(QString, cracha);
    QFETCH(int, rows);
    QFETCH(QStringList, errors);
    TF_ExemploLista* w = openList();
    w->Panel1->ValtornaOptions().setShowMessage(showMessage);
    w->Panel1->ValtornaOptions().setMsgNotFound(QStringLiteral("Nenhum animal encontrado"));
    w->edCracha->setText(cracha);
    w->edCracha->setFocus();
    QTest::keyClick(w->edCracha, Qt::Key_F9);
    QCOMPARE(w->paramCount, 1);
    QVERIFY(w->Main_CDS->isActive()); // also after the error: open and empty
    QCOMPARE(w->Main_CDS->recordCount(), rows);
    QCOMPARE(w->gridAnimais->model()->rowCount(), rows);
    QCOMPARE((*prompter_)->texts(), errors);
    for (const auto& r : (*prompter_)->records)
        QCOMPARE(r.kind, ui::PromptKind::Error);
}

void TestForms::searchWithoutMainTable() {
    QWidget host;
    auto* panel = new TkbFiltro(&host);
    // The panel's own height, and its clear button disabled and hidden while no main table is set.
    QCOMPARE(panel->height(), 50);
    QVERIFY(!panel->BtnClear->isEnabled());
    QVERIFY(panel->BtnClear->isHidden()); // no clear without MainTable
    bool asked = false;
    panel->OnParam = [&](TkbFiltro&) { asked = true; };
    // Searching with no main table shows an error and never calls OnParam.
    panel->Button->click();
    QCOMPARE((*prompter_)->texts(),
             QStringList{QStringLiteral("Propriedade MainTable não Informada")});
    QCOMPARE((*prompter_)->records.first().kind, ui::PromptKind::Error);
    QVERIFY(!asked);
}

void TestForms::clearKeepsTheLookupValue() {
    TF_ExemploLista* w = openList();
    // Breed 1, 15/03/2024, badge "A" and index 1 of cbSexo narrow the list to animal 1 alone.
    w->cbRaca->setKeyValue(1);
    w->edDataAbate->setDate(QDate(2024, 3, 15));
    w->edCracha->setText(QStringLiteral("A"));
    w->cbSexo->setCurrentIndex(1);
    w->Panel1->Button->click();
    QCOMPARE(w->Main_CDS->recordCount(), 1);
    w->edCracha->setFocus();
    // F10 closes the list and empties the date, the badge and the sex, but not the breed.
    QTest::keyClick(w->edCracha, Qt::Key_F10);
    QVERIFY(!w->Main_CDS->isActive());
    QCOMPARE(w->gridAnimais->model()->rowCount(), 0);
    QVERIFY(w->edDataAbate->date().isNull());
    QVERIFY(w->edDataAbate->isEmpty());
    QCOMPARE(w->edCracha->text(), QString());
    QCOMPARE(w->cbSexo->currentIndex(), 0);
    QCOMPARE(w->cbRaca->keyValue().toInt(), 1); // a lookup combo box keeps its value
    QCOMPARE(w->cbRaca->currentText(), QStringLiteral("Nelore"));
    QVERIFY((*prompter_)->records.isEmpty());
}

void TestForms::printOpensThePreview() {
    TF_ExemploLista* w = openList();
    // Sorted descending, so B-02 comes before A-01 in the report only if it follows the view's
    // order.
    w->gridAnimais->sortByField(QStringLiteral("CRACHA"), Qt::DescendingOrder);
    QVERIFY(!openPreview());
    QTest::keyClick(w, Qt::Key_P, Qt::ControlModifier);
    QPrintPreviewDialog* preview = openPreview();
    QVERIFY(preview);
    QVERIFY(!preview->isModal());
    QVERIFY(preview->windowState() & Qt::WindowMaximized);
    QVERIFY(w->isVisible());
    // The report is the grid as shown: captions, rows in view order, shown texts.
    const QString html = w->PrintGrid->html();
    QVERIFY(html.contains(QStringLiteral("Crachá")));
    QVERIFY(html.contains(QStringLiteral("Angus")));
    QVERIFY(!html.contains(QStringLiteral("Descrição"))); // hidden column
    QVERIFY(html.indexOf(QStringLiteral("B-02")) < html.indexOf(QStringLiteral("A-01")));
    // The events are processed so the preview has closed before the next test looks for one.
    preview->close();
    QCoreApplication::processEvents();
}

void TestForms::hiddenPrintButtonKeepsCtrlPFromRunning() {
    TF_ExemploLista* w = openList(false);
    // With the print button hidden and no grid attached, neither Ctrl+P nor the menu command may
    // open a preview or show a message.
    w->B_Print->hide();
    w->PrintGrid->setGrid(nullptr);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY(!w->Imprime1->isVisible());
    QTest::keyClick(w, Qt::Key_P, Qt::ControlModifier);
    w->Imprime1->trigger();
    QVERIFY(!openPreview());
    QVERIFY((*prompter_)->records.isEmpty());
}

void TestForms::hiddenButtonsOfferNoMenuCommand_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::newRow("new") << "B_Novo"
                         << "Novo1" << QKeySequence(Qt::Key_Insert);
    QTest::newRow("change") << "B_Altera"
                            << "Altera1" << QKeySequence(Qt::ALT | Qt::Key_Return);
    QTest::newRow("delete") << "B_Exclui"
                            << "Exclui1" << QKeySequence(Qt::CTRL | Qt::Key_Delete);
}

// A window that hides a command's button offers it nowhere: its menu command is not shown, and
// neither its shortcut nor the menu command reaches the button.
void TestForms::hiddenButtonsOfferNoMenuCommand() {
    QFETCH(QString, button);
    QFETCH(QString, item);
    QFETCH(QKeySequence, shortcut);
    TF_ExemploLista* w = openList(false);
    auto* b = w->findChild<QToolButton*>(button);
    auto* a = w->findChild<QAction*>(item);
    QVERIFY(b && a);
    b->hide();
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY(w->Main_CDS->recordCount() > 0);
    QVERIFY(!a->isVisible());
    QSignalSpy clicked(b, &QToolButton::clicked);
    w->gridAnimais->setFocus();
    // Sent to the grid, where a window shortcut would be seen while the list has focus.
    QTest::keySequence(w->gridAnimais, shortcut);
    a->trigger();
    QCOMPARE(clicked.count(), 0);
    // Shown again, the command is offered again.
    b->show();
    // The menu's visibility is only recomputed here; until then, showing the button alone leaves
    // the command hidden.
    w->AtualizaComandos();
    QVERIFY(a->isVisible());
    a->trigger();
    QCOMPARE(clicked.count(), 1);
}

void TestForms::filterTextIsOnlyAValue_data() {
    // Adds the "texto" column and its rows of hostile text.
    test::linhasHostis();
}

// Whatever is typed into the filter panel reaches the list's statement as a value: the search
// finds no animal, shows no message and changes no table.
void TestForms::filterTextIsOnlyAValue() {
    QFETCH(QString, texto);
    // A snapshot of the whole database, so any change made by the search shows up in the
    // comparison.
    const std::string antes = db_->retrato();
    TF_ExemploLista* w = openList();
    QVERIFY(w->Main_CDS->recordCount() > 0);
    w->edCracha->setText(texto);
    w->Panel1->Button->click();
    QVERIFY(w->Main_CDS->isActive());
    QCOMPARE(w->Main_CDS->recordCount(), 0);
    QVERIFY2((*prompter_)->records.isEmpty(),
             qPrintable((*prompter_)->texts().join(QLatin1Char('|'))));
    QCOMPARE(db_->retrato(), antes);
}

void TestForms::lookupColumnPostsAndWritesBack() {
    TF_ExemploLista* w = openList();
    ui::DataGrid* g = w->gridAnimais;
    const QModelIndex idx = g->model()->index(0, w->Main_DTS->columnOf(QStringLiteral("ID_RACA")));
    g->setCurrentIndex(idx);
    g->edit(idx);
    auto* editor = g->findChild<ui::LookupComboBox*>();
    QVERIFY(editor);
    const int brahman = editor->findText(QStringLiteral("Brahman"));
    editor->setCurrentIndex(brahman);
    // Emitted by hand, because setCurrentIndex changes the selection without emitting activated,
    // and the lookup posts on activated.
    Q_EMIT editor->activated(brahman);
    QCoreApplication::processEvents();
    QVERIFY(!w->Main_CDS->isEditing());
    // Zero pending changes, with the table holding breed 3: the post was applied, not just cached.
    QCOMPARE(w->Main_CDS->changeCount(), 0);
    QCOMPARE(db_->exec("SELECT id_raca FROM forms_demo.animal WHERE id_animal = 1"), "3");
    QCOMPARE(g->cellText(0, idx.column()), QStringLiteral("Brahman"));
    QVERIFY((*prompter_)->records.isEmpty());
}

void TestForms::refusedWriteGoesToTheReconcileDialog() {
    TF_ExemploLista* w = openList();
    QString shown;
    (*prompter_)->onModal = [&](QDialog& d) {
        // Takes the dialog, reads its message and chooses Cancel, which puts the record back to
        // its stored weight.
        auto& dlg = dynamic_cast<ui::ReconcileErrorDialog&>(d);
        shown = dlg.message();
        dlg.setAction(data::ReconcileAction::Cancel);
        return int(QDialog::Accepted);
    };
    QVERIFY(w->Main_CDS->locate(QStringLiteral("ID_ANIMAL"), 1));
    // A negative weight passes on the client side and is refused by the table's check constraint.
    w->Main_CDS->setFieldValue(QStringLiteral("PESO"), -5);
    w->Main_CDS->post();
    QCOMPARE((*prompter_)->modalCount, 1);
    QVERIFY2(shown.contains(QStringLiteral("ck_animal_peso")), qPrintable(shown));
    QCOMPARE(w->Main_CDS->value(QStringLiteral("PESO")).toDouble(), 400.0); // cancelled
    QCOMPARE(w->Main_CDS->changeCount(), 0);
    QCOMPARE(db_->exec("SELECT peso FROM forms_demo.animal WHERE id_animal = 1"), "400.00");
}

void TestForms::restrictionsFailureShowsTheErrorAndKeepsTheWindow() {
    // With the function renamed, reading the restrictions fails while the window is shown. It is
    // renamed back straight after the show, so later tests find it again.
    db_->exec("ALTER FUNCTION pkg_korbe.get_no_delete() RENAME TO get_no_delete_fora");
    TF_ExemploLista* w = openList(false);
    w->show();
    db_->exec("ALTER FUNCTION pkg_korbe.get_no_delete_fora() RENAME TO get_no_delete");
    QVERIFY(w->isVisible());
    QCOMPARE((*prompter_)->records.size(), 1);
    QCOMPARE((*prompter_)->records.first().kind, ui::PromptKind::Error);
    QVERIFY2((*prompter_)->texts().first().contains(QStringLiteral("get_no_delete")),
             qPrintable((*prompter_)->texts().first()));
    QVERIFY(!w->Main_CDS->isActive()); // the show stopped before opening the list
}

void TestForms::closingAWindowKeepsTheHostRunning_data() {
    QTest::addColumn<QString>("window");
    QTest::newRow("list window") << "list";
    QTest::newRow("single-record window") << "single";
    QTest::newRow("message dialog") << "mensagem";
    QTest::newRow("search dialog") << "pesquisa";
}

// A window of the module shown without a parent and closed while no host window is visible:
// the host's event loop goes on.
void TestForms::closingAWindowKeepsTheHostRunning() {
    QFETCH(QString, window);
    // The list is closed and every top-level window is hidden, so the dialog under test is the
    // last visible window.
    list_.reset();
    for (QWidget* w : QApplication::topLevelWidgets())
        w->hide();
    std::unique_ptr<QDialog> d;
    if (window == QLatin1String("list"))
        d.reset(framework::criaJanela<TF_ExemploLista>(*conn_));
    else if (window == QLatin1String("single"))
        d.reset(framework::criaJanela<SingleWindow>(false));
    else if (window == QLatin1String("mensagem"))
        d = std::make_unique<framework::TF_Mensagem7>();
    else
        d = std::make_unique<framework::TF_PesquisaGlobal_kb>(*conn_);
    QVERIFY(QApplication::quitOnLastWindowClosed());
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));
    // The host's loop: ended by the last window closing (0), or by the test after a while (42).
    QTimer::singleShot(0, d.get(), &QWidget::close);
    QTimer::singleShot(300, qApp, [] { QCoreApplication::exit(42); });
    QCOMPARE(QApplication::exec(), 42);
    QVERIFY(!d->isVisible());
}

void TestForms::screenshot() {
    TF_ExemploLista* w = openList();
    // No breed is chosen, so the combo is shown empty in the picture.
    w->cbRaca->setKeyValue(QVariant());
    w->edDataAbate->setDate(QDate(2024, 3, 15));
    w->gridAnimais->sortByField(QStringLiteral("CRACHA"));
    // Row 1, column 2, is made current so the picture shows a selected cell.
    w->gridAnimais->setCurrentIndex(w->gridAnimais->model()->index(1, 2));
    QCoreApplication::processEvents();
    const QImage shot = w->grab().toImage();
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("tf_exemplolista.png"));
    // Saved in the working directory, with the path printed for inspection.
    QVERIFY(shot.save(path));
    qInfo("screenshot: %s", qPrintable(path));
    // The tool bar strip is white; the grid's header and its even rows follow the sheet.
    QCOMPARE(shot.pixelColor(w->width() - 5, 10), QColor(Qt::white));
    // A point 40 by 8 pixels into the header, mapped into the window's picture.
    const QPoint header = w->gridAnimais->horizontalHeader()->mapTo(w, QPoint(40, 8));
    QCOMPARE(shot.pixelColor(header), QColor(0xDE, 0xDE, 0xBC));
}

QTEST_MAIN(TestForms)
#include "tst_forms.moc"
