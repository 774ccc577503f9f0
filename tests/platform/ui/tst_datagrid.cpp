// The grid over a record set: columns, sorting, filtering, view order, editors, current row.
#include "platform/data/Connection.h"
#include "platform/data/Provider.h"
#include "platform/data/Query.h"
#include "platform/data/RecordSet.h"
#include "platform/data/RecordSetModel.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridDelegate.h"
#include "platform/ui/GridGroupBox.h"
#include "platform/ui/GridGroupModel.h"
#include "platform/ui/GridPrinter.h"
#include "platform/ui/LookupComboBox.h"
#include "platform/ui/StyleSheet.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTest>

using namespace korbe;

namespace {

// Five animals; breed 2 has no description row, so its lookup text is empty.
const char* kDemo = R"SQL(
CREATE SCHEMA grid_demo;
CREATE TABLE grid_demo.raca (id_raca numeric(10) PRIMARY KEY, descricao varchar(60));
INSERT INTO grid_demo.raca VALUES (1,'Nelore'),(3,'Angus'),(4,'Brahman');
CREATE TABLE grid_demo.animal (
    id_animal numeric(10) PRIMARY KEY,
    cracha    varchar(10),
    sexo      char(1),
    id_raca   numeric(10),
    peso      numeric(8,2),
    etiqueta  numeric(1) NOT NULL DEFAULT 0);
INSERT INTO grid_demo.animal VALUES
    (10,'C-30','M',1,410.5,0),(20,'C-10','F',3,380,0),(30,'C-50','M',4,455.25,1),
    (40,'C-20','F',1,399,0),(50,'C-40','M',2,NULL,0);
)SQL";

// The record set of a window with its provider and model.
struct Chain {
    data::Query qry;
    data::Provider dsp;
    data::RecordSet cds;
    data::RecordSetModel dts;
    data::EventToken keyFlags;
    Chain(data::Connection& c, const QString& sql, const QString& table)
        : qry(c, sql), dsp(qry), dts(&cds) {
        cds.setObjectName(QStringLiteral("cds_Demo"));
        cds.setProvider(&dsp);
        dsp.setTableName(table);
        dsp.setUpdateMode(data::UpdateMode::WhereKeyOnly);
    }
};

} // namespace

class TestDataGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void modelsPassTheModelTester();
    void columnsShowOnlyTheConfiguredFields();
    void columnsFillTheWidth();
    void viewOrder_data();
    void viewOrder();
    void headerClickSortsOnlySortableColumns();
    void checkBoxColumnStoresOneAndZero();
    void checkBoxColumnPostsOnChoice_data();
    void checkBoxColumnPostsOnChoice();
    void readOnlyColumnsAndReadOnlyGrid();
    void lookupColumnPostsOnChoice_data();
    void lookupColumnPostsOnChoice();
    void comboColumnStoresText();
    void textColumnUpperCaseAndSearchButton();
    void autoEditOffTakesInputOnlyOnTheEditedRow();
    void typedTextFitsTheColumn_data();
    void typedTextFitsTheColumn();
    void currentRowFollowsBothWays();
    void refusedPostKeepsTheRow();
    void cellsDrawAsTheStyleDraws_data();
    void cellsDrawAsTheStyleDraws();
    void styledTitlesAreFlat();
    void groupsNest_data();
    void groupsNest();
    void groupedModelPassesTheModelTester();
    void titlesDragToTheBoxAndBack();
    void groupsExpandAndCollapse();
    void groupRowsAndBoxPaintInTheSheetColours();
    void groupingTwoThousandRowsIsQuick();

private:
    int idAt(int recordRow) const;
    void buildGrid();
    // Every row the grid shows: a group row by its text, a data row by "#" and its id.
    QStringList shownRows() const;
    // Drags with the mouse from a point of one widget to a point of another.
    static void drag(QWidget* from, QPoint start, QWidget* to, QPoint end);

    std::unique_ptr<test::TestDatabase> db_;
    std::unique_ptr<data::Connection> conn_;
    std::unique_ptr<Chain> animals_;
    std::unique_ptr<Chain> racas_;
    std::unique_ptr<ui::DataGrid> grid_;
};

void TestDataGrid::initTestCase() {
    db_ = std::make_unique<test::TestDatabase>("grid");
    db_->exec(kDemo);
    conn_ = std::make_unique<data::Connection>();
    conn_->setServer(QString::fromStdString(db_->adminConninfo()));
    conn_->open();
}

void TestDataGrid::init() {
    animals_ = std::make_unique<Chain>(
        *conn_,
        QStringLiteral("SELECT id_animal, cracha, sexo, id_raca, peso, etiqueta "
                       "FROM grid_demo.animal ORDER BY id_animal"),
        QStringLiteral("grid_demo.animal"));
    animals_->keyFlags = animals_->qry.afterOpen.connect(
        [](data::Query& q) { data::setFlagKey(q, {QStringLiteral("ID_ANIMAL")}); });
    racas_ = std::make_unique<Chain>(
        *conn_, QStringLiteral("SELECT id_raca, descricao FROM grid_demo.raca ORDER BY 2"),
        QStringLiteral("grid_demo.raca"));
    racas_->cds.open();
    buildGrid();
}

void TestDataGrid::cleanup() {
    grid_.reset();
    animals_.reset();
    racas_.reset();
    db_->exec("UPDATE grid_demo.animal SET etiqueta = CASE id_animal WHEN 30 THEN 1 ELSE 0 END, "
              "sexo = CASE WHEN id_animal IN (20,40) THEN 'F' ELSE 'M' END, "
              "id_raca = CASE id_animal WHEN 10 THEN 1 WHEN 20 THEN 3 WHEN 30 THEN 4 "
              "WHEN 40 THEN 1 ELSE 2 END");
}

void TestDataGrid::buildGrid() {
    grid_ = std::make_unique<ui::DataGrid>();
    grid_->resize(600, 300);
    auto* chk = grid_->addColumn(QStringLiteral("cbEtiqueta"), QStringLiteral("ETIQUETA"),
                                 QStringLiteral(""), 30); // no caption
    chk->setCheckBox(1, 0);
    chk->setSortable(false);
    chk->setFilterable(false);
    grid_
        ->addColumn(QStringLiteral("colID"), QStringLiteral("ID_ANIMAL"), QStringLiteral("Código"),
                    60)
        ->setReadOnly(true);
    grid_->addColumn(QStringLiteral("colCracha"), QStringLiteral("CRACHA"),
                     QStringLiteral("Crachá"), 90);
    grid_->addColumn(QStringLiteral("colSexo"), QStringLiteral("SEXO"), QStringLiteral("Sexo"), 60)
        ->setComboItems({QStringLiteral("M"), QStringLiteral("F")});
    grid_
        ->addColumn(QStringLiteral("colRaca"), QStringLiteral("ID_RACA"), QStringLiteral("Raça"),
                    150)
        ->setLookup(&racas_->cds, QStringLiteral("ID_RACA"), QStringLiteral("DESCRICAO"));
    grid_->addColumn(QStringLiteral("colPeso"), QStringLiteral("PESO"), QStringLiteral("Peso"), 90)
        ->setVisible(false);
    grid_->setDataSource(&animals_->dts);
    grid_->applyStyleSheet(ui::StyleSheet::standard());
    animals_->cds.open();
}

int TestDataGrid::idAt(int recordRow) const {
    const int f = animals_->cds.fieldIndex(QStringLiteral("ID_ANIMAL"));
    return animals_->cds.valueAt(recordRow, f).toInt();
}

void TestDataGrid::modelsPassTheModelTester() {
    grid_.reset();
    animals_->cds.close();
    QAbstractItemModelTester sourceTester(&animals_->dts,
                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    buildGrid(); // opens the record set under the tester
    QAbstractItemModelTester proxyTester(grid_->filterModel(),
                                         QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid_->sortByField(QStringLiteral("CRACHA"), Qt::DescendingOrder);
    grid_->setColumnFilter(QStringLiteral("SEXO"), {QStringLiteral("M")});
    QCOMPARE(grid_->filterModel()->rowCount(), 3);
    // An edit that takes the row out of the filter, a post, a cancel, a close and a reopen.
    animals_->cds.moveTo(0);
    animals_->cds.edit();
    animals_->cds.setFieldValue(QStringLiteral("SEXO"), QStringLiteral("F"));
    animals_->cds.post();
    QCOMPARE(grid_->filterModel()->rowCount(), 2);
    animals_->cds.moveTo(1);
    animals_->cds.edit();
    animals_->cds.setFieldValue(QStringLiteral("CRACHA"), QStringLiteral("X"));
    animals_->cds.cancel();
    grid_->clearFilters();
    animals_->cds.close();
    QCOMPARE(grid_->filterModel()->rowCount(), 0);
    animals_->cds.open();
    QCOMPARE(grid_->filterModel()->rowCount(), 5);
}

void TestDataGrid::columnsShowOnlyTheConfiguredFields() {
    QHeaderView* h = grid_->horizontalHeader();
    QStringList shown;
    for (int l : grid_->visibleColumns())
        shown << grid_->model()->headerData(l, Qt::Horizontal).toString();
    // In the order they were added; PESO is hidden, fields without a column are not shown.
    QCOMPARE(shown, (QStringList{QString(), QStringLiteral("Código"), QStringLiteral("Crachá"),
                                 QStringLiteral("Sexo"), QStringLiteral("Raça")}));
    QCOMPARE(h->defaultAlignment(), Qt::Alignment(Qt::AlignCenter));
    QCOMPARE(grid_->columnWidth(animals_->dts.columnOf(QStringLiteral("CRACHA"))), 90);
    grid_->column(QStringLiteral("colPeso"))->setVisible(true);
    QCOMPARE(grid_->visibleColumns().size(), 6);
    QCOMPARE(grid_->columnAt(grid_->visibleColumns().last())->objectName(),
             QStringLiteral("colPeso"));
    // The lookup column shows the description; a key without a row shows nothing.
    const int raca = animals_->dts.columnOf(QStringLiteral("ID_RACA"));
    QCOMPARE(grid_->cellText(0, raca), QStringLiteral("Nelore"));
    QCOMPARE(grid_->cellText(4, raca), QString());
    // The style sheet: white and stone rows, navy selection.
    QCOMPARE(grid_->palette().color(QPalette::AlternateBase), QColor(0xF1, 0xF0, 0xED));
    QCOMPARE(grid_->palette().color(QPalette::Active, QPalette::Highlight),
             QColor(0x0A, 0x24, 0x6A));
}

void TestDataGrid::columnsFillTheWidth() {
    grid_->setColumnsFillWidth(true);
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    for (int width : {600, 900}) {
        grid_->resize(width, 300);
        QCoreApplication::processEvents();
        int total = 0;
        for (int l : grid_->visibleColumns())
            total += grid_->columnWidth(l);
        QCOMPARE(total, grid_->viewport()->width());
        // In proportion to the configured widths (Crachá 90 : Raça 150).
        const double ratio =
            double(grid_->columnWidth(animals_->dts.columnOf(QStringLiteral("ID_RACA")))) /
            grid_->columnWidth(animals_->dts.columnOf(QStringLiteral("CRACHA")));
        QVERIFY2(qAbs(ratio - 150.0 / 90.0) < 0.05, qPrintable(QString::number(ratio)));
    }
}

void TestDataGrid::viewOrder_data() {
    QTest::addColumn<QString>("sortField");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("filterField");
    QTest::addColumn<QStringList>("filterValues");
    QTest::addColumn<QList<int>>("ids");
    QTest::newRow("as read") << QString() << 0 << QString() << QStringList()
                             << QList<int>{10, 20, 30, 40, 50};
    QTest::newRow("by text") << "CRACHA" << int(Qt::AscendingOrder) << QString() << QStringList()
                             << QList<int>{20, 40, 10, 50, 30};
    QTest::newRow("by number, descending, nulls last")
        << "PESO" << int(Qt::DescendingOrder) << QString() << QStringList()
        << QList<int>{30, 10, 40, 20, 50};
    QTest::newRow("filtered") << QString() << 0 << "SEXO" << QStringList{"F"} << QList<int>{20, 40};
    QTest::newRow("filtered on the lookup text, sorted")
        << "CRACHA" << int(Qt::DescendingOrder) << "ID_RACA" << QStringList{"Nelore", "Brahman"}
        << QList<int>{30, 10, 40};
    QTest::newRow("filtered on an empty lookup text")
        << QString() << 0 << "ID_RACA" << QStringList{QString()} << QList<int>{50};
}

void TestDataGrid::viewOrder() {
    QFETCH(QString, sortField);
    QFETCH(int, order);
    QFETCH(QString, filterField);
    QFETCH(QStringList, filterValues);
    QFETCH(QList<int>, ids);
    if (!sortField.isEmpty())
        grid_->sortByField(sortField, Qt::SortOrder(order));
    if (!filterField.isEmpty())
        grid_->setColumnFilter(filterField, filterValues);
    QList<int> got;
    for (int row : grid_->viewOrder())
        got << idAt(row);
    QCOMPARE(got, ids);
    for (int v = 0; v < got.size(); ++v)
        QCOMPARE(grid_->viewRow(grid_->recordRow(v)), v);
}

void TestDataGrid::headerClickSortsOnlySortableColumns() {
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    QHeaderView* h = grid_->horizontalHeader();
    auto clickHeader = [&](const QString& field) {
        const int l = animals_->dts.columnOf(field);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(l) + 5, h->height() / 2));
    };
    clickHeader(QStringLiteral("CRACHA"));
    QCOMPARE(idAt(grid_->viewOrder().first()), 20);
    clickHeader(QStringLiteral("CRACHA"));
    QCOMPARE(idAt(grid_->viewOrder().first()), 30);
    clickHeader(QStringLiteral("ETIQUETA")); // the check box column does not sort
    QCOMPARE(idAt(grid_->viewOrder().first()), 30);
    QCOMPARE(h->sortIndicatorSection(), animals_->dts.columnOf(QStringLiteral("CRACHA")));
    QCOMPARE(animals_->cds.currentRow(), 0); // a header click does not move the record set
}

void TestDataGrid::checkBoxColumnStoresOneAndZero() {
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    const int col = animals_->dts.columnOf(QStringLiteral("ETIQUETA"));
    QCOMPARE(grid_->cellText(2, col), QStringLiteral("1"));
    QCOMPARE(grid_->cellText(1, col), QStringLiteral("0"));
    const QRect cell = grid_->visualRect(grid_->model()->index(1, col));
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(animals_->cds.currentRow(), 1);
    QCOMPARE(animals_->cds.value(QStringLiteral("ETIQUETA")).toInt(), 1);
    QCOMPARE(grid_->cellText(1, col), QStringLiteral("1"));
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(animals_->cds.value(QStringLiteral("ETIQUETA")).toInt(), 0);
    QCOMPARE(grid_->cellText(1, col), QStringLiteral("0"));
    QCOMPARE(grid_->model()->index(1, col).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
}

void TestDataGrid::checkBoxColumnPostsOnChoice_data() {
    QTest::addColumn<bool>("postOnChoice");
    QTest::newRow("posts at once") << true;
    QTest::newRow("stays in edit") << false;
}

void TestDataGrid::checkBoxColumnPostsOnChoice() {
    QFETCH(bool, postOnChoice);
    grid_->column(QStringLiteral("cbEtiqueta"))->setPostOnChoice(postOnChoice);
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    const int col = animals_->dts.columnOf(QStringLiteral("ETIQUETA"));
    const QRect cell = grid_->visualRect(grid_->model()->index(1, col));
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(animals_->cds.value(QStringLiteral("ETIQUETA")).toInt(), 1);
    QCOMPARE(animals_->cds.isEditing(), !postOnChoice);
    QCOMPARE(animals_->cds.changeCount(), postOnChoice ? 1 : 0);
}

void TestDataGrid::readOnlyColumnsAndReadOnlyGrid() {
    const int id = animals_->dts.columnOf(QStringLiteral("ID_ANIMAL"));
    const int cracha = animals_->dts.columnOf(QStringLiteral("CRACHA"));
    const int chk = animals_->dts.columnOf(QStringLiteral("ETIQUETA"));
    QVERIFY(!(grid_->model()->index(0, id).flags() & Qt::ItemIsEditable));
    QVERIFY(grid_->model()->index(0, cracha).flags() & Qt::ItemIsEditable);
    grid_->setEditable(false);
    QVERIFY(!(grid_->model()->index(0, cracha).flags() & Qt::ItemIsEditable));
    QVERIFY(!(grid_->model()->index(0, chk).flags() & Qt::ItemIsUserCheckable));
    QCOMPARE(grid_->editTriggers(), QAbstractItemView::NoEditTriggers);
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    const QRect cell = grid_->visualRect(grid_->model()->index(1, chk));
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(animals_->cds.value(QStringLiteral("ETIQUETA")).toInt(), 0);
    QCOMPARE(animals_->cds.state(), data::RecordState::Browse);
}

void TestDataGrid::lookupColumnPostsOnChoice_data() {
    QTest::addColumn<bool>("postOnChoice");
    QTest::newRow("posts at once") << true;
    QTest::newRow("stays in edit") << false;
}

void TestDataGrid::lookupColumnPostsOnChoice() {
    QFETCH(bool, postOnChoice);
    ui::GridColumn* col = grid_->column(QStringLiteral("colRaca"));
    col->setPostOnChoice(postOnChoice);
    QSignalSpy chosen(col, &ui::GridColumn::valueChosen);
    QSignalSpy closed(col, &ui::GridColumn::closeUp);
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    const QModelIndex idx =
        grid_->model()->index(3, animals_->dts.columnOf(QStringLiteral("ID_RACA")));
    grid_->setCurrentIndex(idx);
    grid_->edit(idx);
    auto* editor = grid_->findChild<ui::LookupComboBox*>();
    QVERIFY(editor);
    QCOMPARE(editor->currentText(), QStringLiteral("Nelore"));
    QCOMPARE(editor->count(), 3);
    editor->showPopup();
    const int angus = editor->findText(QStringLiteral("Angus"));
    editor->setCurrentIndex(angus);
    editor->hidePopup();
    Q_EMIT editor->activated(angus);
    QCoreApplication::processEvents();
    QCOMPARE(closed.count(), 1);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(animals_->cds.currentRow(), 3);
    QCOMPARE(animals_->cds.value(QStringLiteral("ID_RACA")).toInt(), 3); // the key is stored
    QCOMPARE(grid_->cellText(3, idx.column()), QStringLiteral("Angus"));
    QCOMPARE(animals_->cds.isEditing(), !postOnChoice);
    QCOMPARE(animals_->cds.changeCount(), postOnChoice ? 1 : 0);
}

void TestDataGrid::comboColumnStoresText() {
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    const QModelIndex idx =
        grid_->model()->index(0, animals_->dts.columnOf(QStringLiteral("SEXO")));
    grid_->setCurrentIndex(idx);
    grid_->edit(idx);
    auto* editor = grid_->findChild<QComboBox*>();
    QVERIFY(editor);
    QCOMPARE(editor->count(), 2);
    QCOMPARE(editor->currentText(), QStringLiteral("M"));
    editor->setCurrentIndex(1);
    Q_EMIT editor->activated(1);
    QCoreApplication::processEvents();
    QCOMPARE(animals_->cds.value(QStringLiteral("SEXO")).toString(), QStringLiteral("F"));
    QVERIFY(animals_->cds.isEditing()); // combo columns do not post by themselves
}

// A text column can force upper case and offer a search button, which F3 presses too; the typed
// value reaches the record and the column says so.
void TestDataGrid::textColumnUpperCaseAndSearchButton() {
    ui::GridColumn* col = grid_->column(QStringLiteral("colCracha"));
    col->setUpperCase(true);
    col->setSearchButton(true);
    QSignalSpy busca(col, &ui::GridColumn::buttonClicked);
    QSignalSpy aceito(col, &ui::GridColumn::valueChosen);
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    const QModelIndex idx =
        grid_->model()->index(0, animals_->dts.columnOf(QStringLiteral("CRACHA")));
    grid_->setCurrentIndex(idx);
    grid_->edit(idx);
    auto* editor = grid_->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("ab1c"));
    QCOMPARE(editor->text(), QStringLiteral("AB1C"));
    QTest::keyClick(editor, Qt::Key_F3);
    QCOMPARE(busca.count(), 1);
    QCOMPARE(editor->actions().size(), 1);
    editor->actions().first()->trigger();
    QCOMPARE(busca.count(), 2);
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(animals_->cds.value(QStringLiteral("CRACHA")).toString(), QStringLiteral("AB1C"));
    QCOMPARE(aceito.count(), 1);
}

// Auto-edit off: typing reaches only the row that is being edited or added; an editable combo
// keeps a typed text.
void TestDataGrid::autoEditOffTakesInputOnlyOnTheEditedRow() {
    animals_->dts.setAutoEdit(false);
    const int sexo = animals_->dts.columnOf(QStringLiteral("SEXO"));
    QVERIFY(!(grid_->model()->flags(grid_->model()->index(1, sexo)) & Qt::ItemIsEditable));
    animals_->cds.moveTo(grid_->recordRow(1));
    animals_->cds.edit();
    QVERIFY(grid_->model()->flags(grid_->model()->index(1, sexo)) & Qt::ItemIsEditable);
    QVERIFY(!(grid_->model()->flags(grid_->model()->index(2, sexo)) & Qt::ItemIsEditable));

    grid_->column(QStringLiteral("colSexo"))
        ->setComboItems({QStringLiteral("M"), QStringLiteral("F")}, true);
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    const QModelIndex idx = grid_->model()->index(1, sexo);
    grid_->setCurrentIndex(idx);
    grid_->edit(idx);
    auto* editor = grid_->viewport()->findChild<QComboBox*>();
    QVERIFY(editor && editor->isEditable());
    editor->setEditText(QStringLiteral("X"));
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(animals_->cds.value(QStringLiteral("SEXO")).toString(), QStringLiteral("X"));
    animals_->cds.cancel();
    animals_->dts.setAutoEdit(true);
}

// A typed text is no longer than the field's column holds (varchar(10), char(1)), in a text
// cell and in a combo cell that accepts typing alike.
void TestDataGrid::typedTextFitsTheColumn_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<bool>("combo");
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("guardado");
    QTest::newRow("varchar(10), texto") << "CRACHA" << false << "C-1234567890"
                                        << "C-12345678";
    QTest::newRow("char(1), combo") << "SEXO" << true << "MF"
                                    << "M";
}

void TestDataGrid::typedTextFitsTheColumn() {
    QFETCH(QString, campo);
    QFETCH(bool, combo);
    QFETCH(QString, digitado);
    QFETCH(QString, guardado);
    ui::GridColumn* col = grid_->columnByField(campo);
    QVERIFY(col);
    if (combo)
        col->setComboItems({QStringLiteral("M"), QStringLiteral("F")}, true);
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    const QModelIndex idx = grid_->model()->index(0, grid_->viewColumnOf(col));
    grid_->setCurrentIndex(idx);
    grid_->edit(idx);
    QLineEdit* editor = combo ? grid_->viewport()->findChild<QComboBox*>()->lineEdit()
                              : grid_->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, digitado);
    QCOMPARE(editor->text(), guardado);
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(animals_->cds.fieldByName(campo).asString(), guardado);
    animals_->cds.cancel();
}

void TestDataGrid::currentRowFollowsBothWays() {
    grid_->sortByField(QStringLiteral("CRACHA")); // view: 20, 40, 10, 50, 30
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    const int cracha = animals_->dts.columnOf(QStringLiteral("CRACHA"));
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {},
                      grid_->visualRect(grid_->model()->index(3, cracha)).center());
    QCOMPARE(idAt(animals_->cds.currentRow()), 50);
    animals_->cds.moveTo(1); // id 20: first in the view
    QCOMPARE(grid_->currentIndex().row(), 0);
    QVERIFY(animals_->cds.locate(QStringLiteral("ID_ANIMAL"), 30));
    QCOMPARE(grid_->currentIndex().row(), 4);
}

void TestDataGrid::refusedPostKeepsTheRow() {
    test::ScopedPrompter prompter;
    data::EventToken veto =
        animals_->cds.beforePost.connect([](data::RecordSet&) { throw data::SilentAbort(); });
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    animals_->cds.moveTo(0);
    animals_->cds.edit();
    animals_->cds.setFieldValue(QStringLiteral("CRACHA"), QStringLiteral("NOVO"));
    const int cracha = animals_->dts.columnOf(QStringLiteral("CRACHA"));
    grid_->setCurrentIndex(grid_->model()->index(2, cracha));
    QCoreApplication::processEvents();
    QCOMPARE(animals_->cds.currentRow(), 0);
    QVERIFY(animals_->cds.isEditing());
    QCOMPARE(grid_->currentIndex().row(), 0);
    QVERIFY(prompter->records.isEmpty()); // a silent abort shows nothing
    veto.disconnect();
    animals_->cds.cancel();
}

// The grid draws its text cells itself, laying each text out once; the picture must be the one
// the style draws for the same cell.
void TestDataGrid::cellsDrawAsTheStyleDraws_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("state");
    const int on = QStyle::State_Enabled | QStyle::State_Active;
    QTest::newRow("text") << QStringLiteral("CRACHA") << 0 << 90 << on;
    QTest::newRow("number, to the right") << QStringLiteral("ID_ANIMAL") << 0 << 60 << on;
    QTest::newRow("lookup text") << QStringLiteral("ID_RACA") << 0 << 150 << on;
    QTest::newRow("no text") << QStringLiteral("ID_RACA") << 4 << 150 << on;
    QTest::newRow("cut short") << QStringLiteral("ID_RACA") << 1 << 24 << on;
    QTest::newRow("number cut short") << QStringLiteral("ID_ANIMAL") << 1 << 14 << on;
    QTest::newRow("selected") << QStringLiteral("CRACHA") << 1 << 90
                              << (on | QStyle::State_Selected);
    QTest::newRow("selected, window inactive")
        << QStringLiteral("CRACHA") << 1 << 90
        << int(QStyle::State_Enabled | QStyle::State_Selected);
    QTest::newRow("disabled") << QStringLiteral("CRACHA") << 2 << 90 << 0;
    QTest::newRow("current cell") << QStringLiteral("ID_RACA") << 2 << 150
                                  << (on | QStyle::State_Selected | QStyle::State_HasFocus);
}

void TestDataGrid::cellsDrawAsTheStyleDraws() {
    QFETCH(QString, field);
    QFETCH(int, row);
    QFETCH(int, width);
    QFETCH(int, state);
    const int column = animals_->dts.columnOf(field);
    const QModelIndex index = grid_->filterModel()->index(row, column);
    QVERIFY(index.isValid());
    QStyleOptionViewItem option;
    option.initFrom(grid_->viewport());
    option.widget = grid_.get();
    option.font = grid_->font();
    option.state = QStyle::State(state);
    option.rect = QRect(0, 0, width, grid_->verticalHeader()->defaultSectionSize());
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.textElideMode = Qt::ElideRight;
    option.showDecorationSelected = true; // as a table view asks
    const auto picture = [&](const QAbstractItemDelegate& delegate) {
        QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        delegate.paint(&p, option, index);
        return image;
    };
    const QImage ours = picture(*grid_->itemDelegateForColumn(column));
    const QImage styles = picture(QStyledItemDelegate());
    QVERIFY(ours.convertToFormat(QImage::Format_RGB32) !=
            QImage(ours.size(), QImage::Format_RGB32)); // something was drawn
    int differ = 0;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x)
            differ += ours.pixel(x, y) != styles.pixel(x, y);
    QVERIFY2(differ == 0, qPrintable(QStringLiteral("%1 pixels differ").arg(differ)));
}

// With the grid style sheet the titles are flat: border, background and caption in the sheet's
// colours, the section grown by the border and padding, the sort arrow drawn in its section.
void TestDataGrid::styledTitlesAreFlat() {
    const ui::StyleSheet& sheet = ui::StyleSheet::standard();
    QHeaderView* titles = grid_->horizontalHeader();
    QHeaderView plain(Qt::Horizontal);
    plain.setFont(titles->font());
    plain.setModel(titles->model());
    QCOMPARE(titles->sizeHint().height(), plain.sizeHint().height() + 6);

    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    const int cracha = titles->logicalIndex(2); // "Crachá"
    QCOMPARE(animals_->dts.fieldNameOf(cracha), QStringLiteral("CRACHA"));
    const int x = titles->sectionViewportPosition(cracha);
    const int w = titles->sectionSize(cracha);
    const auto inkIn = [&](const QImage& image, int from, int to) {
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int px = from; px < to; ++px)
                ink += qGray(image.pixel(px, y)) < 128;
        return ink;
    };
    QImage picture = titles->grab().toImage();
    QCOMPARE(QColor(picture.pixel(x + 2, 2)), sheet.header.background);
    QCOMPARE(QColor(picture.pixel(x, picture.height() / 2)), sheet.footer.background);
    QVERIFY(inkIn(picture, x + 3, x + w / 2) > 0); // the caption
    const int rightQuarter = inkIn(picture, x + w * 3 / 4, x + w - 3);

    grid_->sortByField(QStringLiteral("CRACHA"), Qt::AscendingOrder);
    picture = titles->grab().toImage();
    QVERIFY(inkIn(picture, x + w * 3 / 4, x + w - 3) > rightQuarter); // the arrow
}

// ---------------------------------------------------------------------------------------------
// The group-by box and group rows.

QStringList TestDataGrid::shownRows() const {
    QStringList out;
    const int text = grid_->visibleColumns().value(0);
    for (int r = 0; r < grid_->model()->rowCount(); ++r)
        out << (grid_->isGroupRow(r) ? grid_->cellText(r, text)
                                     : QStringLiteral("#%1").arg(idAt(grid_->recordRow(r))));
    return out;
}

void TestDataGrid::drag(QWidget* from, QPoint start, QWidget* to, QPoint end) {
    QTest::mousePress(from, Qt::LeftButton, {}, start);
    const QPoint target = from->mapFromGlobal(to->mapToGlobal(end));
    QTest::mouseMove(from, start + QPoint(QApplication::startDragDistance() + 2, 0));
    QTest::mouseMove(from, (start + target) / 2);
    QTest::mouseMove(from, target);
    QTest::mouseRelease(from, Qt::LeftButton, {}, target);
}

// Groups nest in the order of the fields; the groups of a level come in the order of their value
// (the other way round when the rows are sorted descending by that field), the rows of a group
// in the grid's order; the filter leaves out rows and the groups left empty. The view order is
// the data rows in that order, the rows of collapsed groups included.
void TestDataGrid::groupsNest_data() {
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("sortField");
    QTest::addColumn<QStringList>("breeds"); // filter on the breed's text
    QTest::addColumn<QStringList>("rows");   // every group expanded
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("one field") << QStringList{"SEXO"} << QString() << QStringList()
                               << QStringList{"Sexo: F (2)", "#20", "#40", "Sexo: M (3)",
                                              "#10",         "#30", "#50"}
                               << QList<int>{20, 40, 10, 30, 50};
    QTest::newRow("two fields") << QStringList{"SEXO", "ID_RACA"} << QString() << QStringList()
                                << QStringList{"Sexo: F (2)",
                                               "Raça: Nelore (1)",
                                               "#40",
                                               "Raça: Angus (1)",
                                               "#20",
                                               "Sexo: M (3)",
                                               "Raça: Nelore (1)",
                                               "#10",
                                               "Raça:  (1)",
                                               "#50",
                                               "Raça: Brahman (1)",
                                               "#30"}
                                << QList<int>{40, 20, 10, 50, 30};
    QTest::newRow("sorted inside the groups")
        << QStringList{"SEXO"} << QString("-CRACHA") << QStringList()
        << QStringList{"Sexo: F (2)", "#40", "#20", "Sexo: M (3)", "#30", "#50", "#10"}
        << QList<int>{40, 20, 30, 50, 10};
    QTest::newRow("sorted descending by the grouped field")
        << QStringList{"SEXO"} << QString("-SEXO") << QStringList()
        << QStringList{"Sexo: M (3)", "#10", "#30", "#50", "Sexo: F (2)", "#20", "#40"}
        << QList<int>{10, 30, 50, 20, 40};
    QTest::newRow("after the filter")
        << QStringList{"ID_RACA", "SEXO"} << QString() << QStringList{"Nelore", "Brahman"}
        << QStringList{"Raça: Nelore (2)",  "Sexo: F (1)", "#40", "Sexo: M (1)", "#10",
                       "Raça: Brahman (1)", "Sexo: M (1)", "#30"}
        << QList<int>{40, 10, 30};
}

void TestDataGrid::groupsNest() {
    QFETCH(QStringList, fields);
    QFETCH(QString, sortField);
    QFETCH(QStringList, breeds);
    QFETCH(QStringList, rows);
    QFETCH(QList<int>, order);
    if (!sortField.isEmpty())
        grid_->sortByField(sortField.mid(1), Qt::DescendingOrder);
    if (!breeds.isEmpty())
        grid_->setColumnFilter(QStringLiteral("ID_RACA"), breeds);
    grid_->setGroupFields(fields);
    QCOMPARE(grid_->groupFields(), fields);
    // The grouped columns' titles leave the titles.
    for (const QString& f : fields)
        QVERIFY(grid_->isColumnHidden(animals_->dts.columnOf(f)));
    QVERIFY(!grid_->isColumnHidden(animals_->dts.columnOf(QStringLiteral("CRACHA"))));

    // Groups start collapsed: only the outer groups show, and the walk takes every row.
    QStringList outer;
    for (const QString& r : rows)
        if (r.startsWith(rows.first().section(QLatin1Char(':'), 0, 0)))
            outer << r;
    QCOMPARE(shownRows(), outer);
    const auto walked = [this] {
        QList<int> ids;
        for (int r : grid_->viewOrder())
            ids << idAt(r);
        return ids;
    };
    QCOMPARE(walked(), order);

    grid_->expandAllGroups();
    QCOMPARE(shownRows(), rows);
    // The report prints the group rows across the columns, in the group colours.
    ui::GridPrinter report;
    report.setGrid(grid_.get());
    QVERIFY(report.html().contains(
        QStringLiteral("<td colspan=\"%1\"><font color=\"#d4d0c8\">%2</font>")
            .arg(grid_->visibleColumns().size())
            .arg(rows.first())));
    QCOMPARE(walked(), order);
    for (int v = 0; v < rows.size(); ++v) {
        if (grid_->isGroupRow(v)) {
            QCOMPARE(grid_->recordRow(v), -1);
        } else {
            QCOMPARE(grid_->viewRow(grid_->recordRow(v)), v);
        }
    }

    // Ungrouped, the rows and titles are as before.
    grid_->setGroupFields({});
    QCOMPARE(grid_->model()->rowCount(), order.size());
    for (const QString& f : fields)
        QVERIFY(!grid_->isColumnHidden(animals_->dts.columnOf(f)));
}

// The grouping layer keeps the model rules through sorting, filtering, edits that move a row to
// another group, expanding, collapsing, closing and reopening.
void TestDataGrid::groupedModelPassesTheModelTester() {
    QAbstractItemModelTester tester(grid_->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    data::RecordSet& rs = animals_->cds;
    grid_->setGroupFields({QStringLiteral("SEXO"), QStringLiteral("ID_RACA")});
    grid_->expandAllGroups();
    grid_->sortByField(QStringLiteral("CRACHA"), Qt::DescendingOrder);
    grid_->setColumnFilter(QStringLiteral("ID_RACA"), {QStringLiteral("Nelore")});
    QCOMPARE(shownRows(), QStringList({"Sexo: F (1)", "Raça: Nelore (1)", "#40", "Sexo: M (1)",
                                       "Raça: Nelore (1)", "#10"}));
    grid_->clearFilters();
    // A posted value of a grouped field takes the row to its group.
    rs.moveTo(0); // 10, M
    rs.edit();
    rs.setFieldValue(QStringLiteral("SEXO"), QStringLiteral("F"));
    rs.post();
    QCoreApplication::processEvents();
    // Rows sorted by badge, descending; the groups stay expanded.
    QCOMPARE(shownRows(),
             QStringList({"Sexo: F (3)", "Raça: Nelore (2)", "#10", "#40", "Raça: Angus (1)", "#20",
                          "Sexo: M (2)", "Raça:  (1)", "#50", "Raça: Brahman (1)", "#30"}));
    QCOMPARE(grid_->viewRow(0), 2);
    QCOMPARE(grid_->currentIndex().row(), 2); // the grid follows its record
    grid_->setGroupExpanded(0, false);
    QCOMPARE(grid_->model()->rowCount(), 1 + 5);
    QCOMPARE(rs.currentRow(), 0);
    QCOMPARE(grid_->currentIndex().row(), 0);
    grid_->setGroupExpanded(0, true);
    rs.close();
    QCOMPARE(grid_->model()->rowCount(), 0);
    rs.open();
    QCOMPARE(grid_->viewOrder().size(), 5);
    QVERIFY(grid_->isGroupRow(0) && grid_->isGroupExpanded(0));
    grid_->setGroupFields({});
    QCOMPARE(grid_->model()->rowCount(), 5);
}

// A title dragged to the box groups by its column (the drag is no click: nothing is sorted), a
// second one nests inside or outside the first by where it lands; a title dragged from the box
// to the titles, or anywhere out of the box, ungroups. Columns that do not sort do not group. A
// grid without the box has no box above its titles.
void TestDataGrid::titlesDragToTheBoxAndBack() {
    QVERIFY(!grid_->groupByBox());
    const int plainTop = grid_->horizontalHeader()->viewport()->mapTo(grid_.get(), QPoint()).y();
    grid_->setGroupByBoxVisible(true);
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    ui::GridGroupBox* box = grid_->groupByBox();
    QVERIFY(box && box->isVisible());
    auto* titles = grid_->horizontalHeader();
    QWidget* sections = titles->viewport();
    // The box lies above the titles, which move down by its height.
    const QRect boxArea(box->mapTo(grid_.get(), QPoint()), box->size());
    QCOMPARE(sections->mapTo(grid_.get(), QPoint()).y(), plainTop + box->height());
    QVERIFY(boxArea.bottom() < sections->mapTo(grid_.get(), QPoint()).y());
    QVERIFY(boxArea.width() >= grid_->viewport()->width());

    const auto title = [&](const QString& field) {
        const int l = animals_->dts.columnOf(field);
        return QPoint(titles->sectionViewportPosition(l) + titles->sectionSize(l) / 2,
                      sections->height() / 2);
    };
    const QPoint emptyBox(box->width() / 2, box->height() / 2);
    drag(sections, title(QStringLiteral("SEXO")), box, emptyBox);
    QCOMPARE(grid_->groupFields(), QStringList{"SEXO"});
    QCOMPARE(box->captions(), QStringList{"Sexo"});
    QCOMPARE(grid_->sortField(), QString());
    QCOMPARE(shownRows(), QStringList({"Sexo: F (2)", "Sexo: M (3)"}));

    // Right of the first title: nested inside it; left of it: outside.
    drag(sections, title(QStringLiteral("ID_RACA")), box,
         box->itemRect(0).topRight() + QPoint(20, 5));
    QCOMPARE(grid_->groupFields(), QStringList({"SEXO", "ID_RACA"}));
    QCOMPARE(box->captions(), QStringList({"Sexo", "Raça"}));
    drag(box, box->itemRect(1).center(), box, box->itemRect(0).topLeft() + QPoint(2, 5));
    QCOMPARE(grid_->groupFields(), QStringList({"ID_RACA", "SEXO"}));
    // The tick column (not sortable) does not go.
    drag(sections, title(QStringLiteral("ETIQUETA")), box,
         box->itemRect(1).topRight() + QPoint(20, 5));
    QCOMPARE(grid_->groupFields(), QStringList({"ID_RACA", "SEXO"}));

    // Back to the titles; then out of the grid altogether.
    drag(box, box->itemRect(1).center(), sections, title(QStringLiteral("CRACHA")));
    QCOMPARE(grid_->groupFields(), QStringList{"ID_RACA"});
    QVERIFY(!grid_->isColumnHidden(animals_->dts.columnOf(QStringLiteral("SEXO"))));
    drag(box, box->itemRect(0).center(), grid_->viewport(),
         QPoint(5, grid_->viewport()->height() - 5));
    QVERIFY(grid_->groupFields().isEmpty());
    QCOMPARE(grid_->model()->rowCount(), 5);
    QVERIFY(!grid_->findChild<QLabel*>(QStringLiteral("GroupByDrag")));

    // A click on a title still sorts.
    QTest::mouseClick(sections, Qt::LeftButton, {}, title(QStringLiteral("CRACHA")));
    QCOMPARE(grid_->sortField(), QStringLiteral("CRACHA"));
}

// A group row expands and collapses with a click on its box, a double click, "+"/"-" and
// Right/Left; collapsing the group of the current record leaves the record where it is and the
// group row current; a record made current in a collapsed group opens it.
void TestDataGrid::groupsExpandAndCollapse() {
    data::RecordSet& rs = animals_->cds;
    grid_->setGroupFields({QStringLiteral("SEXO")});
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    QCOMPARE(rs.currentRow(), 0);             // 10, M
    QCOMPARE(grid_->currentIndex().row(), 1); // its collapsed group
    QCOMPARE(shownRows(), QStringList({"Sexo: F (2)", "Sexo: M (3)"}));

    const auto toggleAt = [&](int row) {
        const QModelIndex i = grid_->model()->index(row, grid_->visibleColumns().first());
        return ui::GridGroupRowDelegate::toggleRect(grid_->visualRect(i), 1).center();
    };
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, toggleAt(0));
    QCOMPARE(shownRows(), QStringList({"Sexo: F (2)", "#20", "#40", "Sexo: M (3)"}));
    QCOMPARE(rs.currentRow(), 0); // a group row moves no record
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, toggleAt(0));
    QCOMPARE(shownRows(), QStringList({"Sexo: F (2)", "Sexo: M (3)"}));
    // Clicking the text of a group row only makes it current.
    const QModelIndex m = grid_->model()->index(1, grid_->visibleColumns().first());
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, grid_->visualRect(m).center());
    QCOMPARE(grid_->model()->rowCount(), 2);
    QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, grid_->visualRect(m).center());
    QCOMPARE(grid_->model()->rowCount(), 5);
    QVERIFY(grid_->isGroupExpanded(1));

    struct Key {
        Qt::Key key;
        int row;
        int rows;
    };
    for (const Key& k :
         {Key{Qt::Key_Minus, 1, 2}, Key{Qt::Key_Plus, 1, 5}, Key{Qt::Key_Left, 1, 2},
          Key{Qt::Key_Right, 0, 4}, Key{Qt::Key_Right, 0, 4}, Key{Qt::Key_Left, 0, 2}}) {
        grid_->setCurrentIndex(grid_->model()->index(k.row, grid_->visibleColumns().first()));
        QTest::keyClick(grid_.get(), k.key);
        QCOMPARE(grid_->model()->rowCount(), k.rows);
    }
    QCOMPARE(rs.currentRow(), 0);

    // The record set moves into a collapsed group: the grid opens it and follows.
    rs.moveTo(3); // 40, F
    QCOMPARE(shownRows(), QStringList({"Sexo: F (2)", "#20", "#40", "Sexo: M (3)"}));
    QCOMPARE(grid_->currentIndex().row(), 2);
    // Collapsing it keeps the record; its group row becomes current.
    grid_->setCurrentIndex(grid_->model()->index(0, grid_->visibleColumns().first()));
    QCOMPARE(rs.currentRow(), 3);
    QTest::keyClick(grid_.get(), Qt::Key_Minus);
    QCoreApplication::processEvents();
    QCOMPARE(rs.currentRow(), 3);
    QCOMPARE(grid_->currentIndex().row(), 0);
    // Down from a group row to a data row moves the record set.
    QTest::keyClick(grid_.get(), Qt::Key_Right);
    QTest::keyClick(grid_.get(), Qt::Key_Down);
    QCOMPARE(rs.currentRow(), 1); // 20
}

// Group rows span the grid in the sheet's group colours (#808080, text #D4D0C8) and the box is
// painted in its group-by box colours (#3A6EA5, text white), read from the painted grid.
void TestDataGrid::groupRowsAndBoxPaintInTheSheetColours() {
    const ui::StyleSheet& sheet = ui::StyleSheet::standard();
    QCOMPARE(sheet.group.background, QColor(0x80, 0x80, 0x80));
    QCOMPARE(sheet.group.text, QColor(0xD4, 0xD0, 0xC8));
    QCOMPARE(sheet.groupByBox.background, QColor(0x3A, 0x6E, 0xA5));
    QCOMPARE(sheet.groupByBox.text, QColor(Qt::white));
    grid_->setGroupByBoxVisible(true);
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    // Pixels of a colour; texts, drawn smooth, within a distance of theirs.
    const auto count = [](const QImage& image, const QRect& area, const QColor& colour,
                          int distance = 0) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c(image.pixel(x, y));
                n += qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) +
                         qAbs(c.blue() - colour.blue()) <=
                     distance;
            }
        return n;
    };
    ui::GridGroupBox* box = grid_->groupByBox();
    const QRect boxArea(box->mapTo(grid_.get(), QPoint()), box->size());
    QImage picture = grid_->grab().toImage();
    QVERIFY(count(picture, boxArea, sheet.groupByBox.background) >
            boxArea.width() * boxArea.height() / 2);
    QVERIFY(count(picture, boxArea, sheet.groupByBox.text, 90) > 100); // the hint
    QCOMPARE(ui::GridGroupBox::hint(),
             QStringLiteral("Arraste aqui o título de uma coluna para agrupar por ela"));

    grid_->setGroupFields({QStringLiteral("SEXO")});
    picture = grid_->grab().toImage();
    // Row 0 ("F") is not the current row; its span covers every visible column.
    const QModelIndex f = grid_->model()->index(0, grid_->visibleColumns().first());
    QRect row = grid_->visualRect(f);
    int width = 0;
    for (int l : grid_->visibleColumns())
        width += grid_->columnWidth(l);
    QCOMPARE(row.width(), width - 1); // less the grid line
    row.translate(grid_->viewport()->mapTo(grid_.get(), QPoint()));
    row.adjust(0, 0, -1, -1); // inside the grid lines
    QVERIFY(count(picture, row, sheet.group.background) > row.width() * row.height() / 2);
    QVERIFY(count(picture, row, sheet.group.text) > 20);     // the box and its sign
    QVERIFY(count(picture, row, sheet.group.text, 60) > 80); // and the text
    // The title in the box is drawn as a column title.
    const QRect title = box->itemRect(0).translated(boxArea.topLeft());
    QVERIFY(count(picture, title, sheet.header.background) > title.width() * title.height() / 3);
}

// Two thousand rows group, expand and are walked in well under a second; moving the record set
// through them keeps the grid with it; marking them all in sorted groups regroups nothing.
void TestDataGrid::groupingTwoThousandRowsIsQuick() {
    Chain many(*conn_,
               QStringLiteral("SELECT g AS id_animal, 'C-' || g AS cracha, "
                              "CASE WHEN g % 3 = 0 THEN 'F' ELSE 'M' END AS sexo, "
                              "1 + g % 40 AS id_raca, 0 AS etiqueta "
                              "FROM generate_series(1, 2000) g"),
               QStringLiteral("grid_demo.animal"));
    grid_->setDataSource(&many.dts);
    many.cds.open();
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    QElapsedTimer clock;
    clock.start();
    grid_->setGroupFields({QStringLiteral("SEXO"), QStringLiteral("CRACHA")}); // 2,000 groups
    grid_->expandAllGroups();
    QCoreApplication::processEvents();
    const qint64 grouping = clock.restart();
    QCOMPARE(grid_->model()->rowCount(), 2 + 2000 + 2000);
    const QList<int> order = grid_->viewOrder();
    QCOMPARE(order.size(), 2000);
    for (int r : order)
        many.cds.moveTo(r);
    const qint64 walking = clock.restart();
    QCOMPARE(grid_->currentIndex().row(), grid_->viewRow(order.last()));
    // A mark command over sorted groups: the posts regroup nothing.
    grid_->setGroupFields({QStringLiteral("SEXO"), QStringLiteral("ID_RACA")});
    grid_->sortByField(QStringLiteral("CRACHA"), Qt::DescendingOrder);
    grid_->expandAllGroups();
    QSignalSpy regrouped(grid_->model(), &QAbstractItemModel::layoutChanged);
    clock.restart();
    const int etiqueta = many.cds.fieldIndex(QStringLiteral("ETIQUETA"));
    for (int r : grid_->viewOrder()) {
        many.cds.moveTo(r);
        many.cds.edit();
        many.cds.setValue(etiqueta, 1);
        many.cds.post();
    }
    const qint64 marking = clock.restart();
    QCOMPARE(regrouped.count(), 0);
    qInfo("grouping and expanding: %lld ms, walking: %lld ms, marking: %lld ms", grouping, walking,
          marking);
    QVERIFY2(grouping < 1000, qPrintable(QString::number(grouping)));
    QVERIFY2(walking < 1000, qPrintable(QString::number(walking)));
    QVERIFY2(marking < 3000, qPrintable(QString::number(marking)));
    grid_->setDataSource(&animals_->dts);
}

QTEST_MAIN(TestDataGrid)

#include "tst_datagrid.moc"
