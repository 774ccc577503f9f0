// The grid over a record set: columns, sorting, filtering, view order, editors, current row.
#include "platform/data/Connection.h"
#include "platform/data/Provider.h"
#include "platform/data/Query.h"
#include "platform/data/RecordSet.h"
#include "platform/data/RecordSetModel.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/LookupComboBox.h"
#include "platform/ui/StyleSheet.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QHeaderView>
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

private:
    int idAt(int recordRow) const;
    void buildGrid();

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
    animals_->qry.afterOpen = [](data::Query& q) {
        data::setFlagKey(q, {QStringLiteral("ID_ANIMAL")});
    };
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
    animals_->cds.beforePost = [](data::RecordSet&) { throw data::SilentAbort(); };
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
    animals_->cds.beforePost = nullptr;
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

QTEST_MAIN(TestDataGrid)

#include "tst_datagrid.moc"
