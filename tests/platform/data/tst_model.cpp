/*
 * Tests RecordSetModel, the Qt item model over a RecordSet, against a real test database. For each
 * test, init builds a query, provider and record set chain over the registro table, plus a second
 * chain over tipificacao that the model uses as the lookup list for ID_TIPIFICACAO. It then wraps
 * the first record set in the model and attaches a QAbstractItemModelTester that fails the running
 * test on any breach of the model contract. Each test opens the record sets itself, in the order
 * it needs, and cleanup destroys tester, model and record sets before the next init replaces them.
 * The database and its connection live for the whole test case.
 */
#include "DataTestSupport.h"
#include "platform/data/Connection.h"
#include "platform/data/Provider.h"
#include "platform/data/Query.h"
#include "platform/data/RecordSet.h"
#include "platform/data/RecordSetModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace korbe::data;

class TestModel : public QObject {
    Q_OBJECT
    std::unique_ptr<korbe::test::TestDatabase> db;
    // Opened once in initTestCase and shared by every chain built in init.
    std::unique_ptr<Connection> conn;
    // The query, provider and record set members are replaced by each init. Only the record sets,
    // the model and the tester are released in cleanup.
    std::unique_ptr<Query> Q_Brincos, Q_Tipificacao;
    std::unique_ptr<Provider> dsp_Brincos, dsp_Tipificacao;
    std::unique_ptr<RecordSet> cds_Brincos, CDS_Tipificacao;
    std::unique_ptr<RecordSetModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    // Holds the token returned when init connects the afterOpen handler; each init overwrites it
    // together with the query it belongs to.
    EventToken keyFlags;

private Q_SLOTS:
    void initTestCase() {
        // Three rows with different gaps. Row 10 has type 1, a date and a value; row 11 has type 2
        // but a null date and a null value; row 12 has a date and a value but no type, so its
        // lookup text must come out empty.
        db = std::make_unique<korbe::test::TestDatabase>("data_model");
        db->exec("create table tipificacao (id_tipificacao_gado numeric(10) primary key, descricao "
                 "varchar(30));"
                 "insert into tipificacao values (1, 'Normal'), (2, 'Condenado');"
                 "create table registro (id_registro_abate numeric(10) primary key, "
                 "id_tipificacao numeric(10), data_abate date, valor numeric(8,2));"
                 "insert into registro values (10, 1, '2024-01-02', 1.5), (11, 2, null, null), "
                 "(12, null, '2024-03-04', 3)");
        // The connection is made and opened once here, so every query built in init shares one
        // session.
        conn = korbe::test::adminConnection(*db);
        DB_CHECK(conn->open());
    }

    void init() {
        // "0 etiqueta" is a constant column that is not in the table, and it serves as the
        // check-box field. "order by 1" fixes the model rows as ids 10, 11 and 12.
        Q_Brincos = std::make_unique<Query>(
            *conn, QStringLiteral("select id_registro_abate, id_tipificacao, data_abate, valor, 0 "
                                  "etiqueta from registro order by 1"));
        // The handler runs after every open of Q_Brincos, so the key and flag settings are made on
        // the fields of each fresh result.
        keyFlags = Q_Brincos->afterOpen.connect([](Query& q) {
            setFlagKey(q, {QStringLiteral("ID_REGISTRO_ABATE")});
            setFlagField(q, {QStringLiteral("ETIQUETA")}, {});
        });
        dsp_Brincos = std::make_unique<Provider>(*Q_Brincos);
        // The table name is the target of applyUpdates in editsGoThroughTheRecordSet. The
        // tipificacao provider gets none, because its rows are only read.
        dsp_Brincos->setTableName(QStringLiteral("registro"));
        cds_Brincos = std::make_unique<RecordSet>();
        cds_Brincos->setProvider(dsp_Brincos.get());
        Q_Tipificacao = std::make_unique<Query>(
            *conn, QStringLiteral("select id_tipificacao_gado, descricao descricao_tipificacao "
                                  "from tipificacao order by descricao"));
        dsp_Tipificacao = std::make_unique<Provider>(*Q_Tipificacao);
        CDS_Tipificacao = std::make_unique<RecordSet>();
        CDS_Tipificacao->setProvider(dsp_Tipificacao.get());
        // The model holds a raw pointer to cds_Brincos, so it must be destroyed before that record
        // set. The tester is created right after the model so that it sees every signal from the
        // first one.
        model = std::make_unique<RecordSetModel>(cds_Brincos.get());
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // As the tests show, the value 0 displays as Unchecked, and checking the box stores 1 in
        // the field.
        model->setCheckBox(QStringLiteral("ETIQUETA"), 1, 0);
        // ID_TIPIFICACAO shows the DESCRICAO_TIPIFICACAO of the lookup row whose
        // ID_TIPIFICACAO_GADO matches. The edit role still gives the raw id, for example 2 for
        // "Condenado".
        model->setLookup(QStringLiteral("ID_TIPIFICACAO"), CDS_Tipificacao.get(),
                         QStringLiteral("ID_TIPIFICACAO_GADO"),
                         QStringLiteral("DESCRICAO_TIPIFICACAO"));
        model->setCaption(QStringLiteral("ID_TIPIFICACAO"), QStringLiteral("Destino Banda A"));
    }

    // The order follows the pointers. The tester watches the model, and the model points at
    // cds_Brincos. Resetting the record set first would leave the model pointing at a destroyed
    // object.
    void cleanup() {
        tester.reset();
        model.reset();
        cds_Brincos.reset();
        CDS_Tipificacao.reset();
    }

    // The connection is released before the test database it is connected to.
    void cleanupTestCase() {
        conn.reset();
        db.reset();
    }

    // Before the record set opens, the model has no rows. After opening, it reports 3 rows and the
    // 5 selected columns.
    void showsRowsAndRoles() {
        QCOMPARE(model->rowCount(), 0);
        DB_CHECK(CDS_Tipificacao->open());
        DB_CHECK(cds_Brincos->open());
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->columnCount(), 5);
        // columnOf takes any case, so "id_tipificacao" finds ID_TIPIFICACAO.
        const int tip = model->columnOf(QStringLiteral("id_tipificacao"));
        const int data = model->columnOf(QStringLiteral("DATA_ABATE"));
        const int etq = model->columnOf(QStringLiteral("ETIQUETA"));
        // A column given a caption shows it as its header; other columns fall back to the field
        // name, as DATA_ABATE does.
        QCOMPARE(model->headerData(tip, Qt::Horizontal).toString(),
                 QStringLiteral("Destino Banda A"));
        QCOMPARE(model->headerData(data, Qt::Horizontal).toString(), QStringLiteral("DATA_ABATE"));
        QCOMPARE(model->index(1, tip).data().toString(), QStringLiteral("Condenado"));
        QCOMPARE(model->index(1, tip).data(Qt::EditRole).toLongLong(), 2);
        // Row 12 has a null type, so the lookup finds nothing and the display is an empty string.
        QCOMPARE(model->index(2, tip).data().toString(), QString());
        // Dates display as day/month/year, and VALOR 1.5 shows as "1.5".
        QCOMPARE(model->index(0, data).data().toString(), QStringLiteral("02/01/2024"));
        QCOMPARE(model->index(0, model->columnOf(QStringLiteral("VALOR"))).data().toString(),
                 QStringLiteral("1.5"));
        QCOMPARE(model->index(0, etq).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(model->flags(model->index(0, etq)) & Qt::ItemIsUserCheckable);
        // setReadOnly takes the editable flag off every cell, including a lookup column that was
        // editable before.
        model->setReadOnly(true);
        QVERIFY(!(model->flags(model->index(0, tip)) & Qt::ItemIsEditable));
    }

    // Every model edit goes through cds_Brincos. Setting row 2 first moves the record set to that
    // row, which emits one currentRowChanged. It then leaves the record set in Edit, and the
    // lookup text follows the new id at once.
    void editsGoThroughTheRecordSet() {
        DB_CHECK(CDS_Tipificacao->open());
        DB_CHECK(cds_Brincos->open());
        QSignalSpy current(model.get(), &RecordSetModel::currentRowChanged);
        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
        const int tip = model->columnOf(QStringLiteral("ID_TIPIFICACAO"));
        const int etq = model->columnOf(QStringLiteral("ETIQUETA"));
        QVERIFY(model->setData(model->index(2, tip), 2.0));
        QCOMPARE(cds_Brincos->currentRow(), 2);
        QCOMPARE(current.count(), 1);
        QCOMPARE(cds_Brincos->state(), RecordState::Edit);
        QVERIFY(changed.count() >= 1);
        QCOMPARE(model->index(2, tip).data().toString(), QStringLiteral("Condenado"));
        // Another row: the edit is posted by leaving the row.
        QVERIFY(model->setData(model->index(0, etq), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(cds_Brincos->currentRow(), 0);
        // changeCount is 1 because moving to row 0 posted the pending edit of row 2. The check-box
        // edit then opens a new edit on row 0, which post() completes.
        QCOMPARE(cds_Brincos->changeCount(), 1);
        QCOMPARE(cds_Brincos->fieldByName(QStringLiteral("ETIQUETA")).asInteger(), 1);
        cds_Brincos->post();
        QCOMPARE(model->index(0, etq).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // The separate query reads the table itself, so it shows that the row 2 edit (id 12,
        // because of "order by 1") reached the database, not just the record set.
        DB_CHECK(cds_Brincos->applyUpdates(0));
        Query q(*conn,
                QStringLiteral("select id_tipificacao from registro where id_registro_abate = 12"));
        DB_CHECK(q.open());
        QCOMPARE(q.field(0).asInteger(), 2);
        // The view moves the record set.
        model->setCurrentRow(1);
        QCOMPARE(cds_Brincos->currentRow(), 1);
    }

    // A view asks for all the roles of a cell at once; the answers are those of data().
    void multiDataAnswersAsData() {
        DB_CHECK(CDS_Tipificacao->open());
        DB_CHECK(cds_Brincos->open());
        // Settings changed after the columns were read are followed.
        const QModelIndex date = model->index(0, model->columnOf(QStringLiteral("DATA_ABATE")));
        QCOMPARE(date.data().toString(), QStringLiteral("02/01/2024"));
        // The format is changed after the columns were already read, and the next display must use
        // the two-digit year.
        model->setDateFormat(QStringLiteral("DATA_ABATE"), QStringLiteral("dd/MM/yy"));
        QCOMPARE(date.data().toString(), QStringLiteral("02/01/24"));
        const QList<int> roles = {
            Qt::DisplayRole,       Qt::EditRole,   RecordSetModel::SortRole, Qt::CheckStateRole,
            Qt::TextAlignmentRole, Qt::FontRole,   Qt::DecorationRole,       Qt::ForegroundRole,
            Qt::BackgroundRole,    Qt::ToolTipRole};
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex index = model->index(row, column);
                // A fresh copy of the role list for every cell, because multiData writes its
                // answers into the span it is given.
                std::vector<QModelRoleData> all(roles.begin(), roles.end());
                model->multiData(index, all);
                for (const QModelRoleData& d : all)
                    QCOMPARE(d.data(), index.data(d.role()));
            }
        }
        // Outside the rows: nothing.
        QModelRoleData display(Qt::DisplayRole);
        // The entry starts with a value, so the check proves that multiData clears it for a cell
        // past the three rows rather than leaving it as it was.
        display.setData(QStringLiteral("stale"));
        model->multiData(model->index(0, 0).siblingAtRow(7), QModelRoleDataSpan(display));
        QVERIFY(!display.data().isValid());
    }

    // A re-read lookup list refreshes its column once the column's texts have been shown;
    // texts nobody has asked for yet need no refresh.
    void lookupListRefreshesShownTexts() {
        // cds_Brincos opens before the lookup list, so when the list opens no text of the lookup
        // column has been read yet. That open must send no dataChanged.
        DB_CHECK(cds_Brincos->open());
        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
        DB_CHECK(CDS_Tipificacao->open());
        QCOMPARE(changed.count(), 0);
        const int tip = model->columnOf(QStringLiteral("ID_TIPIFICACAO"));
        // Reading one cell is what makes the column's texts count as shown. From then on, closing
        // or reopening the list each emits one dataChanged.
        QCOMPARE(model->index(1, tip).data().toString(), QStringLiteral("Condenado"));
        CDS_Tipificacao->close();
        QCOMPARE(changed.count(), 1);
        // The signal covers the whole lookup column, from row 0 to the last row, not just the cell
        // that was read.
        QCOMPARE(changed[0][0].toModelIndex(), model->index(0, tip));
        QCOMPARE(changed[0][1].toModelIndex(), model->index(model->rowCount() - 1, tip));
        QCOMPARE(model->index(1, tip).data().toString(), QString());
        DB_CHECK(CDS_Tipificacao->open());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(model->index(1, tip).data().toString(), QStringLiteral("Condenado"));
    }

    // Record-set changes reach the model as row signals. append adds a fourth row and cancel
    // removes it again.
    void followsStructuralChanges() {
        DB_CHECK(cds_Brincos->open());
        QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
        cds_Brincos->append();
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(model->rowCount(), 4);
        cds_Brincos->cancel();
        QCOMPARE(removed.count(), 1);
        QCOMPARE(model->rowCount(), 3);
        // remove deletes the current row, and the model drops to 2 rows.
        cds_Brincos->remove();
        QCOMPARE(model->rowCount(), 2);
        // Of the values 1.5, null and 3, only 3 is above 2, so the filter leaves a single row.
        cds_Brincos->setFilter(QStringLiteral("VALOR > 2"));
        cds_Brincos->setFiltered(true);
        QCOMPARE(model->rowCount(), 1);
        // cancelUpdates brings the removed row back, so turning the filter off shows all 3 rows
        // again.
        cds_Brincos->cancelUpdates();
        cds_Brincos->setFiltered(false);
        QCOMPARE(model->rowCount(), 3);
        // Lookup list re-read: the descriptions follow.
        DB_CHECK(CDS_Tipificacao->open());
        // Column 1 is ID_TIPIFICACAO in the select's order, and row 0 has type 1.
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("Normal"));
        // The description is changed directly in the table. Closing and reopening CDS_Tipificacao
        // reads the new text, and the model shows it without being told.
        db->exec("update tipificacao set descricao = 'Normal 2' where id_tipificacao_gado = 1");
        CDS_Tipificacao->close();
        DB_CHECK(CDS_Tipificacao->open());
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("Normal 2"));
        // Closed: no rows, but the columns stay (a grid over it keeps its titles).
        const int columns = model->columnCount();
        QVERIFY(columns > 0);
        QStringList titles;
        for (int c = 0; c < columns; ++c)
            titles << model->headerData(c, Qt::Horizontal).toString();
        cds_Brincos->close();
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(model->columnCount(), columns);
        for (int c = 0; c < columns; ++c)
            QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), titles[c]);
        // A lower bound only. The filter, unfilter and close steps above are expected to come
        // through as resets, and other steps may add more.
        QVERIFY(reset.count() >= 3);
    }
};

QTEST_GUILESS_MAIN(TestModel)
#include "tst_model.moc"
