/*
 * Exercises the record set from end to end against a real database. Each test wires a query, a
 * provider and a record set over a small lot/record schema, opens the set, then checks its states,
 * events, pending changes and the SQL the provider writes back. initTestCase creates the schema
 * and connection once. init truncates and re-seeds the same rows before every test, so each test
 * starts with lot 1 holding ids 10 to 14 and lot 2 holding id 20. Data-driven tests pair a _data
 * method with the test of the same name and read each row through QFETCH.
 */
#include "DataTestSupport.h"
#include "platform/data/Connection.h"
#include "platform/data/Provider.h"
#include "platform/data/Query.h"
#include "platform/data/RecordSet.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace korbe::data;

// Registers UpdateKind with Qt's metatype system, which refusedChange_data needs to use it as a
// QTest column and refusedChange needs to read it back with QFETCH.
Q_DECLARE_METATYPE(korbe::data::UpdateKind)

namespace {

// The chain of a grid window: query -> provider -> record set, with the write-back flags set in
// the query's after-open event.
struct Chain {
    // Members are built in declaration order, so the query must come before the provider, whose
    // constructor takes it; moving these fields would hand the provider an unconstructed query.
    Query Q_Brincos;
    Provider dsp_Brincos;
    RecordSet cds_Brincos;
    // Labels written by the handlers that logEvents hooks, in the order the events fire; take
    // joins them and empties the list.
    QStringList log;
    // Kept apart from hooks because the table-name event takes only one handler; tests disconnect
    // or move this token to put another answer in its place.
    EventToken tableNameHook;
    // Tokens that keep the Chain's handlers hooked for as long as the Chain lives; destroying a
    // token unhooks its handler, as tokenUnhooksItsHandler shows.
    std::vector<EventToken> hooks;

    // With withFlags false no after-open hook is installed, so the fields keep the flags the query
    // gives them by default, or the flags a test sets by hand.
    explicit Chain(Connection& conn, bool withFlags = true)
        : Q_Brincos(conn, QStringLiteral(
                              "select /*PRG# 7570*/ r.id_registro_abate, r.id_lote_abate, r.nome, "
                              "r.valor, r.data_abate, r.manual, l.descricao descricao_lote, "
                              "0 etiqueta from registro r join lote l on l.id_lote_abate = "
                              "r.id_lote_abate where r.id_lote_abate = :id_lote "
                              "order by r.id_registro_abate")),
          dsp_Brincos(Q_Brincos) {
        // The object names prefix error messages, for example "Q_Brincos: Field 'NAO_EXISTE' not
        // found" and "cds_Brincos: Dataset not in edit or insert mode", and the tests compare
        // those messages exactly.
        Q_Brincos.setObjectName(QStringLiteral("Q_Brincos"));
        cds_Brincos.setObjectName(QStringLiteral("cds_Brincos"));
        if (withFlags) {
            // The flags are set in the query's afterOpen, so every open applies them again to the
            // fresh fields; flagsTravelFromQueryAfterOpen checks that they reach the record set's
            // fields.
            hooks.push_back(Q_Brincos.afterOpen.connect([](Query& q) {
                // Makes ID_REGISTRO_ABATE the key: it ends up with pfInUpdate, pfInWhere and
                // pfInKey, while every other field loses its where and key bits.
                setFlagKey(q, {QStringLiteral("ID_REGISTRO_ABATE")});
                // Empty flags on the joined description and on the constant column keep both out
                // of every INSERT, UPDATE SET and WHERE the provider builds, and also clear their
                // required mark.
                setFlagField(q, {QStringLiteral("DESCRICAO_LOTE"), QStringLiteral("ETIQUETA")}, {});
            }));
        }
        // The provider asks this answering event for the table to write to; "REGISTRO" appears
        // verbatim in the statements that writeBackByKeyOnly compares.
        tableNameHook = dsp_Brincos.getTableName.connect([] { return QStringLiteral("REGISTRO"); });
        // WhereKeyOnly makes UPDATE and DELETE find their row by the key fields alone, as the
        // statements in writeBackByKeyOnly show.
        dsp_Brincos.setUpdateMode(UpdateMode::WhereKeyOnly);
        cds_Brincos.setProvider(&dsp_Brincos);
        // The parameter is set before any open, and lot 1 selects the five rows with ids 10 to 14;
        // editOnEmptySetAppends sets it to 99 to get an empty set.
        Q_Brincos.paramByName(QStringLiteral("ID_LOTE")).setAsFloat(1);
    }

    // Hooks all sixteen before/after events of the record set so eventOrder can compare whole
    // event sequences as one string.
    void logEvents() {
        // note builds one handler per label; the const char* points at a string literal, so it
        // stays valid for as long as the handler is hooked.
        auto note = [this](const char* what) {
            return [this, what](RecordSet&) { log << QString::fromLatin1(what); };
        };
        RecordSet& r = cds_Brincos;
        hooks.push_back(r.beforeOpen.connect(note("BeforeOpen")));
        hooks.push_back(r.afterOpen.connect(note("AfterOpen")));
        hooks.push_back(r.beforeClose.connect(note("BeforeClose")));
        hooks.push_back(r.afterClose.connect(note("AfterClose")));
        hooks.push_back(r.beforeScroll.connect(note("BeforeScroll")));
        hooks.push_back(r.afterScroll.connect(note("AfterScroll")));
        hooks.push_back(r.beforeEdit.connect(note("BeforeEdit")));
        hooks.push_back(r.afterEdit.connect(note("AfterEdit")));
        hooks.push_back(r.beforeInsert.connect(note("BeforeInsert")));
        hooks.push_back(r.afterInsert.connect(note("AfterInsert")));
        hooks.push_back(r.beforePost.connect(note("BeforePost")));
        hooks.push_back(r.afterPost.connect(note("AfterPost")));
        hooks.push_back(r.beforeCancel.connect(note("BeforeCancel")));
        hooks.push_back(r.afterCancel.connect(note("AfterCancel")));
        hooks.push_back(r.beforeDelete.connect(note("BeforeDelete")));
        hooks.push_back(r.afterDelete.connect(note("AfterDelete")));
    }
    // Returns the events logged since the last call, space separated, and clears the log so the
    // next check sees only new events; it returns an empty string when nothing fired.
    QString take() {
        const QString s = log.join(QLatin1Char(' '));
        log.clear();
        return s;
    }
    // Reads the key of the current row, so tests can tell where the cursor stands after locate,
    // remove or refresh.
    qint64 id() const {
        return cds_Brincos.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).asInteger();
    }
    // Walks the rows by index through valueAt instead of scrolling, so no scroll events fire and
    // the current row does not move; under a filter it lists only the rows that pass, in their
    // order in the set.
    QList<qint64> ids() {
        QList<qint64> out;
        const int f = cds_Brincos.fieldIndex(QStringLiteral("ID_REGISTRO_ABATE"));
        for (int r = 0; r < cds_Brincos.recordCount(); ++r)
            out << cds_Brincos.valueAt(r, f).toLongLong();
        return out;
    }
};

} // namespace

// Each slot gets a freshly seeded database through init but builds its own Chain or query chain,
// so no record set state carries over between tests.
class TestRecordSet : public QObject {
    Q_OBJECT
    std::unique_ptr<korbe::test::TestDatabase> db;
    // Declared after db and reset before it in cleanupTestCase, so the connection closes while its
    // database still exists.
    std::unique_ptr<Connection> conn;

    // Reads column 0 of the first row through a separate query on the same connection, so a test
    // sees what the server actually stored rather than the record set's own copy.
    QString scalar(const QString& sql) {
        Query q(*conn, sql);
        q.open();
        return q.field(0).asString();
    }

private Q_SLOTS:
    void initTestCase() {
        db = std::make_unique<korbe::test::TestDatabase>("data_rs");
        // The check on valor is what refuses -1 in the reconcile tests, and the default on manual
        // is what an INSERT that leaves manual out receives.
        db->exec("create table lote (id_lote_abate numeric(10) primary key, descricao varchar(40));"
                 "create table registro (id_registro_abate numeric(10) primary key, "
                 "id_lote_abate numeric(10) not null references lote, nome varchar(40), "
                 "valor numeric(12,2) check (valor >= 0), data_abate timestamp(0), "
                 "manual numeric(1) default 0)");
        conn = korbe::test::adminConnection(*db);
        // DB_CHECK wraps the call; a connection that fails to open stops the run here, before any
        // test slot runs.
        DB_CHECK(conn->open());
    }

    // Truncates both tables in one statement because registro references lote, then re-seeds them
    // so every test starts from the same rows whatever earlier tests deleted, inserted or applied.
    // The odd values feed locate and filter: 11 is lowercase, 12 has a null valor, 13 a null nome,
    // and 14's name starts with 'Alfa'.
    void init() {
        db->exec("truncate registro, lote;"
                 "insert into lote values (1, 'Lote Um'), (2, 'Lote Dois');"
                 "insert into registro values "
                 "(10, 1, 'Alfa', 1.5, '2024-01-02 08:00:00', 0),"
                 "(11, 1, 'beta', 2.25, null, 1),"
                 "(12, 1, 'Gama', null, '2024-01-03 09:30:00', 0),"
                 "(13, 1, null, 0, null, 1),"
                 "(14, 1, 'Alfabeto', 100, '2024-02-01 00:00:00', 0),"
                 "(20, 2, 'outro lote', 1, null, 0)");
    }

    // Tears down in reverse order of setup: connection first, then database.
    void cleanupTestCase() {
        conn.reset();
        db.reset();
    }

    // ---------------------------------------------------------------- write-back flags

    void flagsTravelFromQueryAfterOpen() {
        // The Chain hooks the flags onto the query's after-open, and only the record set is opened
        // here, so opening it must open the query through the provider.
        Chain c(*conn);
        DB_CHECK(c.cds_Brincos.open());
        const RecordSet& r = c.cds_Brincos;
        QCOMPARE(r.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).providerFlags(),
                 ProviderFlags(pfInUpdate | pfInWhere | pfInKey));
        // ID_LOTE_ABATE is named in neither call and keeps only pfInUpdate: setFlagKey removed its
        // pfInWhere.
        QCOMPARE(r.fieldByName(QStringLiteral("ID_LOTE_ABATE")).providerFlags(),
                 ProviderFlags(pfInUpdate));
        QCOMPARE(r.fieldByName(QStringLiteral("DESCRICAO_LOTE")).providerFlags(), ProviderFlags());
        // Display-only fields end with no flags at all, and the next line shows setFlagField
        // cleared their required mark as well.
        QCOMPARE(r.fieldByName(QStringLiteral("ETIQUETA")).providerFlags(), ProviderFlags());
        QVERIFY(!r.fieldByName(QStringLiteral("ETIQUETA")).required());
    }

    void setFlagKeyComparesExactly() {
        // Without flags the test can set and inspect each field's flags by hand after opening the
        // query alone.
        Chain c(*conn, false);
        DB_CHECK(c.Q_Brincos.open());
        Query& q = c.Q_Brincos;
        // NOME gets pfInWhere beforehand so the test can show that setFlagKey strips pfInWhere and
        // pfInKey from fields it does not name while keeping their other bits (pfInUpdate,
        // pfHidden).
        q.fieldByName(QStringLiteral("NOME"))
            .setProviderFlags(ProviderFlags(pfInUpdate | pfInWhere | pfHidden));
        // The lower-case name matches no field and raises no error, yet every field still loses
        // its key and where bits, so a wrong case leaves the set with no key.
        setFlagKey(q, {QStringLiteral("id_registro_abate")}); // wrong case: no key at all
        for (int i = 0; i < q.fieldCount(); ++i)
            QVERIFY2(!(q.field(i).providerFlags() & (pfInKey | pfInWhere)),
                     qPrintable(q.field(i).name()));
        QCOMPARE(q.fieldByName(QStringLiteral("NOME")).providerFlags(),
                 ProviderFlags(pfInUpdate | pfHidden));
        // The exact upper-case name matches, and the key field gets all three write-back bits.
        setFlagKey(q, {QStringLiteral("ID_REGISTRO_ABATE")});
        QCOMPARE(q.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).providerFlags(),
                 ProviderFlags(pfInUpdate | pfInWhere | pfInKey));
        QCOMPARE(q.fieldByName(QStringLiteral("ID_LOTE_ABATE")).providerFlags(),
                 ProviderFlags(pfInUpdate));
    }

    void setFlagFieldFindsAnyCaseAndRefusesUnknown() {
        // The comparison here is the opposite of setFlagKey's: setFlagField finds a field whatever
        // its case and raises on a name it cannot find.
        Chain c(*conn, false);
        DB_CHECK(c.Q_Brincos.open());
        Query& q = c.Q_Brincos;
        q.fieldByName(QStringLiteral("NOME")).setRequired(true);
        // The flags are replaced by exactly the given set (pfInUpdate is gone), and the field's
        // required mark is cleared.
        setFlagField(q, {QStringLiteral("nome")}, ProviderFlags(pfInWhere));
        QCOMPARE(q.fieldByName(QStringLiteral("NOME")).providerFlags(), ProviderFlags(pfInWhere));
        QVERIFY(!q.fieldByName(QStringLiteral("NOME")).required());
        try {
            // VALOR is listed before the unknown name; the check below expects VALOR to keep its
            // earlier flags, so a failing call leaves even the fields before the bad name
            // unchanged.
            setFlagField(q, {QStringLiteral("VALOR"), QStringLiteral("NAO_EXISTE")}, {});
            QFAIL("an unknown field must fail");
        } catch (const FieldNotFound& e) {
            // The message is prefixed with the query's object name, not the record set's.
            QCOMPARE(e.message(), QStringLiteral("Q_Brincos: Field 'NAO_EXISTE' not found"));
        }
        QCOMPARE(q.fieldByName(QStringLiteral("VALOR")).providerFlags(),
                 ProviderFlags(pfInUpdate | pfInWhere));
    }

    // ---------------------------------------------------------------- states and events

    void eventOrder() {
        // Events are logged from the Chain's construction on, so the first take covers the open
        // itself.
        Chain c(*conn);
        c.logEvents();
        RecordSet& r = c.cds_Brincos;
        DB_CHECK(r.open());
        // Opening fires AfterScroll after AfterOpen to announce the first current row, with no
        // BeforeScroll before it.
        QCOMPARE(c.take(), QStringLiteral("BeforeOpen AfterOpen AfterScroll"));
        QCOMPARE(r.state(), RecordState::Browse);
        r.next();
        QCOMPARE(c.take(), QStringLiteral("BeforeScroll AfterScroll"));
        r.edit();
        QCOMPARE(r.state(), RecordState::Edit);
        r.fieldByName(QStringLiteral("NOME")).setAsString(QStringLiteral("x"));
        r.post();
        // edit and post on the same row fire no scroll events.
        QCOMPARE(c.take(), QStringLiteral("BeforeEdit AfterEdit BeforePost AfterPost"));
        r.edit();
        r.fieldByName(QStringLiteral("NOME")).setAsString(QStringLiteral("y"));
        r.next(); // leaving the row posts it
        QCOMPARE(
            c.take(),
            QStringLiteral("BeforeEdit AfterEdit BeforePost AfterPost BeforeScroll AfterScroll"));
        // After the implicit post and the move, the set is back in Browse.
        QCOMPARE(r.state(), RecordState::Browse);
        // append fires BeforeInsert, scrolls onto the new row, then fires AfterInsert and
        // AfterScroll; the new row counts at once, before any post (5 rows become 6).
        r.append();
        QCOMPARE(c.take(), QStringLiteral("BeforeInsert BeforeScroll AfterInsert AfterScroll"));
        QCOMPARE(r.state(), RecordState::Insert);
        QCOMPARE(r.recordCount(), 6);
        // Cancelling an insert drops the unposted row (6 back to 5) and returns to the row that
        // was current before: open leaves row 0, and the two next calls moved it to 2.
        r.cancel();
        QCOMPARE(c.take(), QStringLiteral("BeforeCancel AfterCancel"));
        QCOMPARE(r.recordCount(), 5);
        QCOMPARE(r.currentRow(), 2); // back on the row current before the append
        // remove deletes the current row and moves onto a neighbour, so a scroll pair is nested
        // between BeforeDelete and AfterDelete.
        r.remove();
        QCOMPARE(c.take(), QStringLiteral("BeforeDelete BeforeScroll AfterDelete AfterScroll"));
        r.moveTo(r.currentRow()); // same row: no scroll events
        // An empty take proves moveTo onto the current row fires nothing.
        QCOMPARE(c.take(), QString());
        r.close();
        QCOMPARE(c.take(), QStringLiteral("BeforeClose AfterClose"));
        QCOMPARE(r.state(), RecordState::Inactive);
    }

    // One row per vetoable operation: an explicit post, a post caused by leaving the row, a delete
    // and a close.
    void silentAbortVetoes_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("post") << "post";
        QTest::newRow("post by scrolling") << "next";
        QTest::newRow("delete") << "delete";
        QTest::newRow("close") << "close";
    }

    void silentAbortVetoes() {
        QFETCH(QString, operation);
        Chain c(*conn);
        RecordSet& r = c.cds_Brincos;
        // A SilentAbort thrown from a before-handler vetoes the operation; the test expects the
        // exception to reach the caller and the record set to stay as it was.
        auto veto = [](RecordSet&) { throw SilentAbort(); };
        // The tokens in the array keep the three vetoes hooked for the whole test; they are not
        // read otherwise.
        const EventToken vetoes[] = {r.beforePost.connect(veto), r.beforeDelete.connect(veto),
                                     r.beforeClose.connect(veto)};
        DB_CHECK(r.open());
        if (operation == QLatin1String("post") || operation == QLatin1String("next")) {
            r.edit();
            r.fieldByName(QStringLiteral("NOME")).setAsString(QStringLiteral("novo"));
            // With next, the implicit post runs beforePost first, so the veto also stops the
            // scroll and the cursor stays on row 0.
            QVERIFY_THROWS_EXCEPTION(SilentAbort,
                                     operation == QLatin1String("post") ? r.post() : r.next());
            // The set stays in Edit with the typed value still in the field and no change pending,
            // so the user can fix the value and try again.
            QCOMPARE(r.state(), RecordState::Edit);
            QCOMPARE(r.currentRow(), 0);
            QCOMPARE(r.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("novo"));
            QCOMPARE(r.changeCount(), 0);
        } else if (operation == QLatin1String("delete")) {
            QVERIFY_THROWS_EXCEPTION(SilentAbort, r.remove());
            QCOMPARE(r.recordCount(), 5);
            // The first row (id 10) is still current, and all five rows remain.
            QCOMPARE(c.id(), 10);
            QCOMPARE(r.changeCount(), 0);
        } else {
            QVERIFY_THROWS_EXCEPTION(SilentAbort, r.close());
            // A vetoed close leaves the set open with all five rows.
            QVERIFY(r.isActive());
            QCOMPARE(r.recordCount(), 5);
        }
    }

    // ---------------------------------------------------------------- hooks

    // Several handlers of one event run in hook order; one that throws stops those after it and
    // vetoes the operation, and once its token is gone the others run alone.
    void handlersRunInHookOrderAndAThrowVetoes() {
        Chain c(*conn);
        RecordSet& r = c.cds_Brincos;
        auto note = [&c](const char* what) {
            return [&c, what](RecordSet&) { c.log << QString::fromLatin1(what); };
        };
        const EventToken first = r.beforePost.connect(note("1"));
        // Not const so the test can disconnect it later; the handler logs before throwing, so the
        // log shows how far the handlers got.
        EventToken veto = r.beforePost.connect([&c](RecordSet&) {
            c.log << QStringLiteral("veto");
            throw SilentAbort();
        });
        const EventToken last = r.beforePost.connect(note("3"));
        DB_CHECK(r.open());
        r.edit();
        r.fieldByName(QStringLiteral("NOME")).setAsString(QStringLiteral("novo"));
        QVERIFY_THROWS_EXCEPTION(SilentAbort, r.post());
        // Handler "3" never ran: the throw stopped the handlers after the veto and vetoed the
        // post, which stays in Edit with nothing pending.
        QCOMPARE(c.take(), QStringLiteral("1 veto"));
        QCOMPARE(r.state(), RecordState::Edit);
        QCOMPARE(r.changeCount(), 0);
        veto.disconnect();
        QVERIFY(!veto.connected());
        // With the veto unhooked, the two remaining handlers run in the order they were connected,
        // and the post goes through as one pending change.
        r.post();
        QCOMPARE(c.take(), QStringLiteral("1 3"));
        QCOMPARE(r.changeCount(), 1);
    }

    // A token unhooks its handler when it goes, or when the handler drops it during its own call
    // (the handlers after it still run).
    void tokenUnhooksItsHandler() {
        Chain c(*conn);
        RecordSet& r = c.cds_Brincos;
        DB_CHECK(r.open());
        int kept = 0, scoped = 0, once = 0, after = 0;
        // Counts every scroll for the whole test: two from the next calls below, then two more
        // later, for four in all.
        const EventToken keep = r.afterScroll.connect([&](RecordSet&) { ++kept; });
        {
            // This token is destroyed at the closing brace, so its handler sees only the first
            // next.
            const EventToken t = r.afterScroll.connect([&](RecordSet&) { ++scoped; });
            r.next();
        }
        // Open left row 0; the four next calls move through rows 1 to 4 of the five, so every call
        // really scrolls and fires AfterScroll.
        r.next();
        QCOMPARE(kept, 2);
        QCOMPARE(scoped, 1);
        // Default-constructed first so the lambda can capture the token that will hold its own
        // connection.
        EventToken self;
        self = r.afterScroll.connect([&](RecordSet&) {
            ++once;
            // Dropping its own connection during its call: it counts once, and the handler
            // connected after it still runs on both scrolls.
            self.disconnect();
        });
        const EventToken later = r.afterScroll.connect([&](RecordSet&) { ++after; });
        r.next();
        r.next();
        QCOMPARE(once, 1);
        QCOMPARE(after, 2);
        QCOMPARE(kept, 4);
    }

    // The record set (and its provider) may go before the tokens: they are then unhooked and
    // have nothing left to do.
    void tokenOutlivesItsEvent() {
        // Declared outside the scope so they outlive the Chain that owns both events.
        EventToken scroll, tableName;
        int calls = 0;
        {
            Chain c(*conn);
            scroll = c.cds_Brincos.afterScroll.connect([&](RecordSet&) { ++calls; });
            // Moving a token moves the connection; the moved-from token reports itself unhooked.
            tableName = std::move(c.tableNameHook);
            QVERIFY(!c.tableNameHook.connected());
            DB_CHECK(c.cds_Brincos.open());
            QVERIFY(scroll.connected());
            QVERIFY(tableName.connected());
        }
        // One call only, from the AfterScroll of the open; destroying the Chain unhooked both
        // tokens without touching them.
        QCOMPARE(calls, 1);
        QVERIFY(!scroll.connected());
        QVERIFY(!tableName.connected());
        // The test expects disconnect on a token whose event is already gone to do nothing and not
        // to throw.
        scroll.disconnect();
    }

    // An event whose handler answers takes one handler at a time: a second one is refused while
    // the first is hooked (which goes on answering), and taken once the first is unhooked.
    void answeringEventTakesOneHandler() {
        Chain c(*conn);
        RecordSet& r = c.cds_Brincos;
        auto skip = [](RecordSet&, const DbError&, UpdateKind) { return ReconcileAction::Skip; };
        // Not const so it can be disconnected to free the slot for a second handler.
        EventToken first = r.onReconcileError.connect(skip);
        try {
            (void)r.onReconcileError.connect(skip);
            QFAIL("a second reconcile handler must be refused");
        } catch (const std::logic_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("onReconcileError")),
                     e.what());
        }
        // The table-name event follows the same rule, since the Chain's constructor already hooked
        // a handler to it.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, (void)c.dsp_Brincos.getTableName.connect(
                                                       [] { return QStringLiteral("OUTRA"); }));
        // The refused connect left the Chain's handler in place, so the table name is unchanged.
        QCOMPARE(c.dsp_Brincos.tableName(), QStringLiteral("REGISTRO"));
        DB_CHECK(r.open());
        r.edit();
        r.fieldByName(QStringLiteral("VALOR")).setAsFloat(-1); // refused by the table's check
        r.post();
        int errors = -1;
        // applyUpdates returns how many changes failed; Skip keeps the error from being thrown and
        // still counts it, so 1 comes back.
        DB_CHECK(errors = r.applyUpdates());
        QCOMPARE(errors, 1); // skipped by the first handler, not thrown
        first.disconnect();
        const EventToken second = r.onReconcileError.connect(skip);
        QVERIFY(second.connected());
        // Once the Chain's token is disconnected, the slot is free again and the new answer is
        // used.
        c.tableNameHook.disconnect();
        const EventToken other =
            c.dsp_Brincos.getTableName.connect([] { return QStringLiteral("OUTRA"); });
        QCOMPARE(c.dsp_Brincos.tableName(), QStringLiteral("OUTRA"));
    }

    void editOnEmptySetAppends() {
        Chain c(*conn);
        // Lot 99 has no rows, so the set opens empty.
        c.Q_Brincos.paramByName(QStringLiteral("ID_LOTE")).setAsFloat(99);
        DB_CHECK(c.cds_Brincos.open());
        QVERIFY(c.cds_Brincos.isEmpty());
        // On an empty set both ends are reached at once.
        QVERIFY(c.cds_Brincos.eof() && c.cds_Brincos.bof());
        // edit on an empty set has no row to edit and turns into an insert.
        c.cds_Brincos.edit();
        QCOMPARE(c.cds_Brincos.state(), RecordState::Insert);
    }

    void insertGoesBeforeCurrent() {
        Chain c(*conn);
        RecordSet& r = c.cds_Brincos;
        DB_CHECK(r.open());
        // Row 2 holds id 12.
        r.moveTo(2);
        // insert puts the new row at the current index and pushes id 12 down, unlike append, which
        // adds at the end.
        r.insert();
        QCOMPARE(r.currentRow(), 2);
        r.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).setAsFloat(50);
        r.post();
        // The posted row sits between 11 and 12: 10, 11, 50, 12, 13, 14.
        QCOMPARE(c.ids(), (QList<qint64>{10, 11, 50, 12, 13, 14}));
        QCOMPARE(r.updateStatus(), UpdateStatus::Inserted);
        // A newly inserted row has no values read from the database, so its old values are null.
        QVERIFY(r.fieldByName(QStringLiteral("NOME")).oldValue().isNull());
    }

    void requiredFieldRefusesPost() {
        Chain c(*conn);
        RecordSet& r = c.cds_Brincos;
        DB_CHECK(r.open());
        // Required is set on the record set's field after open; the check runs on post.
        r.fieldByName(QStringLiteral("NOME")).setRequired(true);
        r.edit();
        // An empty QString counts as no value for a required field.
        r.fieldByName(QStringLiteral("NOME")).setAsString(QString());
        try {
            r.post();
            QFAIL("a required field without value");
        } catch (const DataError& e) {
            // The message carries the record set's object name and the field name; the set stays
            // in Edit so the value can be supplied.
            QCOMPARE(e.message(), QStringLiteral("cds_Brincos: Field 'NOME' must have a value"));
        }
        QCOMPARE(r.state(), RecordState::Edit);
    }

    void writingNeedsEditState() {
        Chain c(*conn);
        DB_CHECK(c.cds_Brincos.open());
        try {
            // Writing a field in Browse throws at once instead of starting an edit.
            c.cds_Brincos.fieldByName(QStringLiteral("NOME")).setAsString(QStringLiteral("x"));
            QFAIL("browse state");
        } catch (const DataError& e) {
            QCOMPARE(e.message(),
                     QStringLiteral("cds_Brincos: Dataset not in edit or insert mode"));
        }
        c.cds_Brincos.edit();
        // Even in Edit, the set calls themselves throw DataError: 300 for MANUAL, which was read
        // from a numeric(1) column, and text that is not a number for VALOR.
        QVERIFY_THROWS_EXCEPTION(
            DataError, c.cds_Brincos.fieldByName(QStringLiteral("MANUAL")).setAsFloat(300));
        QVERIFY_THROWS_EXCEPTION(
            DataError,
            c.cds_Brincos.fieldByName(QStringLiteral("VALOR")).setAsString(QStringLiteral("abc")));
    }

    // ---------------------------------------------------------------- old and new values,
    // write-back

    void oldAndNewValues() {
        Chain c(*conn);
        RecordSet& r = c.cds_Brincos;
        DB_CHECK(r.open());
        Field& nome = r.fieldByName(QStringLiteral("NOME"));
        r.edit();
        nome.setAsString(QStringLiteral("Alfa 2"));
        // Before any post, oldValue holds the value read from the database.
        QCOMPARE(nome.oldValue().toString(), QStringLiteral("Alfa"));
        r.post();
        r.edit();
        nome.setAsString(QStringLiteral("Alfa 3"));
        r.post();
        QCOMPARE(nome.asString(), QStringLiteral("Alfa 3"));
        // Old values stay as read across several edits and posts until applyUpdates, so the row
        // counts as one pending change (changeCount 1) however often it is posted.
        QCOMPARE(nome.oldValue().toString(), QStringLiteral("Alfa")); // still the value read
        QCOMPARE(r.updateStatus(), UpdateStatus::Modified);
        QCOMPARE(r.changeCount(), 1);
        // Posting changes only the client copy; the database still holds the old name.
        QCOMPARE(scalar(QStringLiteral("select nome from registro where id_registro_abate = 10")),
                 QStringLiteral("Alfa"));
        int errors = -1;
        DB_CHECK(errors = r.applyUpdates(0));
        QCOMPARE(errors, 0);
        QCOMPARE(r.changeCount(), 0);
        // After applying, the applied value becomes the old value, and the change is no longer
        // pending.
        QCOMPARE(nome.oldValue().toString(), QStringLiteral("Alfa 3"));
        QCOMPARE(scalar(QStringLiteral("select nome from registro where id_registro_abate = 10")),
                 QStringLiteral("Alfa 3"));
        // Cancel of an edit restores the posted value.
        r.edit();
        nome.setAsString(QStringLiteral("descartado"));
        // cancel restores the last posted value, not the value first read.
        r.cancel();
        QCOMPARE(nome.asString(), QStringLiteral("Alfa 3"));
    }

    void writeBackByKeyOnly() {
        Chain c(*conn);
        RecordSet& r = c.cds_Brincos;
        DB_CHECK(r.open());
        // Row 1 is id 11.
        r.moveTo(1);
        r.edit();
        r.fieldByName(QStringLiteral("NOME")).setAsString(QStringLiteral("Beta"));
        // DESCRICAO_LOTE and ETIQUETA have no flags, so their changes are kept on the client but
        // left out of the statement.
        r.fieldByName(QStringLiteral("DESCRICAO_LOTE"))
            .setAsString(QStringLiteral("nunca gravado"));
        r.fieldByName(QStringLiteral("ETIQUETA")).setAsInteger(1);
        r.post();
        DB_CHECK(r.applyUpdates(0));
        // Only the changed, flagged column goes into SET. Under WhereKeyOnly only the key goes
        // into WHERE, with $n placeholders, quoted lower-case column names and the table name
        // exactly as the hook returned it.
        QCOMPARE(
            c.dsp_Brincos.lastStatement(),
            QStringLiteral("UPDATE REGISTRO SET \"nome\" = $1 WHERE \"id_registro_abate\" = $2"));
        // Only display-only columns changed: nothing is sent.
        r.edit();
        // This edit changes only a display-only field, so applying sends nothing: lastStatement is
        // still the previous UPDATE, and no change is left pending.
        r.fieldByName(QStringLiteral("ETIQUETA")).setAsInteger(0);
        r.post();
        DB_CHECK(r.applyUpdates(0));
        QCOMPARE(
            c.dsp_Brincos.lastStatement(),
            QStringLiteral("UPDATE REGISTRO SET \"nome\" = $1 WHERE \"id_registro_abate\" = $2"));
        QCOMPARE(r.changeCount(), 0);

        // The INSERT lists only fields that were given values and carry pfInUpdate: VALOR and
        // MANUAL were never set and DESCRICAO_LOTE has no flags, so all three are left out.
        r.append();
        r.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).setAsFloat(15);
        r.fieldByName(QStringLiteral("ID_LOTE_ABATE")).setAsFloat(1);
        r.fieldByName(QStringLiteral("NOME")).setAsString(QStringLiteral("Novo"));
        r.fieldByName(QStringLiteral("DATA_ABATE"))
            .setAsDateTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        r.fieldByName(QStringLiteral("DESCRICAO_LOTE"))
            .setAsString(QStringLiteral("nunca gravado"));
        r.post();
        DB_CHECK(r.applyUpdates(0));
        QCOMPARE(c.dsp_Brincos.lastStatement(),
                 QStringLiteral("INSERT INTO REGISTRO (\"id_registro_abate\", \"id_lote_abate\", "
                                "\"nome\", \"data_abate\") VALUES ($1, $2, $3, $4)"));
        QCOMPARE(scalar(QStringLiteral("select nome || ' ' || data_abate || ' ' || manual from "
                                       "registro where id_registro_abate = 15")),
                 QStringLiteral("Novo 2024-05-06 07:08:09 0")); // manual got the table's default

        // locate by key moves onto id 12 for the delete.
        QVERIFY(r.locate(QStringLiteral("ID_REGISTRO_ABATE"), 12));
        r.remove();
        QCOMPARE(r.changeCount(), 1);
        DB_CHECK(r.applyUpdates(0));
        // DELETE also finds the row by its key alone.
        QCOMPARE(c.dsp_Brincos.lastStatement(),
                 QStringLiteral("DELETE FROM REGISTRO WHERE \"id_registro_abate\" = $1"));
        // string_agg confirms that 12 is gone and 15 was added in lot 1; lot 2's row is not
        // counted.
        QCOMPARE(scalar(QStringLiteral("select string_agg(id_registro_abate::text, ',' order by "
                                       "id_registro_abate) from registro where id_lote_abate = 1")),
                 QStringLiteral("10,11,13,14,15"));
        QCOMPARE(r.changeCount(), 0);
    }

    void whereAllFindsChangedRows() {
        // Without flags every column finds the row by its old value: a row changed behind our
        // back is not overwritten.
        Chain c(*conn, false);
        // WhereAll puts every field that has pfInWhere into the WHERE clause, using its old value.
        c.dsp_Brincos.setUpdateMode(UpdateMode::WhereAll);
        RecordSet& r = c.cds_Brincos;
        DB_CHECK(r.open());
        r.moveTo(1); // 11, 'beta', data_abate null
        r.edit();
        r.fieldByName(QStringLiteral("NOME")).setAsString(QStringLiteral("BETA"));
        r.post();
        // The Chain's table-name hook is disconnected first, and the statement below then names
        // the table given here, schema included.
        c.tableNameHook.disconnect();
        c.dsp_Brincos.setTableName(QStringLiteral("public.registro"));
        // display-only columns must not be in the where clause of a real window; here they are
        // taken out by hand so the statement can run
        r.fieldByName(QStringLiteral("DESCRICAO_LOTE")).setProviderFlags({});
        r.fieldByName(QStringLiteral("ETIQUETA")).setProviderFlags({});
        DB_CHECK(r.applyUpdates(0));
        // Each old value is matched in WHERE; the null data_abate becomes IS NULL rather than a
        // parameter, so row 11 is still found, and the placeholders run $1 for SET and then $2 to
        // $6 for the five non-null old values.
        QCOMPARE(c.dsp_Brincos.lastStatement(),
                 QStringLiteral("UPDATE public.registro SET \"nome\" = $1 WHERE "
                                "\"id_registro_abate\" = $2 AND \"id_lote_abate\" = $3 AND "
                                "\"nome\" = $4 AND \"valor\" = $5 AND \"data_abate\" IS NULL AND "
                                "\"manual\" = $6"));
        QCOMPARE(scalar(QStringLiteral("select nome from registro where id_registro_abate = 11")),
                 QStringLiteral("BETA"));
    }

    // Every field in the WHERE clause: values whose text does not come back the same (an empty
    // text that is not null, time stamps with microseconds, numbers wider than a double) still
    // find their row, for an update and for a delete.
    void whereAllFindsHardValues_data() {
        // Each row sets one column of a one-row table to a value whose text may not come back as
        // written, then requires WhereAll to find that row again.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("literal");
        QTest::newRow("empty text") << "t"
                                    << "''";
        QTest::newRow("time stamp with microseconds") << "ts"
                                                      << "'2024-05-06 07:08:09.123456'";
        QTest::newRow("time stamp with zone and microseconds") << "tz"
                                                               << "'2024-05-06 07:08:09.999999+00'";
        QTest::newRow("numeric without precision, 20 digits") << "n"
                                                              << "12345678901234567.891";
        QTest::newRow("numeric(30,10), 20 digits") << "w"
                                                   << "1234567890.1234567891";
    }

    void whereAllFindsHardValues() {
        QFETCH(QString, column);
        QFETCH(QString, literal);
        // The table is dropped and rebuilt for every data row, and the final update puts the row's
        // literal into its column.
        db->exec("drop table if exists dificil;"
                 "create table dificil (id int, t text, ts timestamp, tz timestamptz, n numeric, "
                 "w numeric(30,10), v int);"
                 "insert into dificil values (1, 'x', '2024-01-01', '2024-01-01', 1, 1, 0);" +
                 QStringLiteral("update dificil set %1 = %2").arg(column, literal).toStdString());
        // First an update of v, then a delete, each through a fresh query, provider and record set
        // that read the row as the previous pass left it.
        for (const bool remove : {false, true}) {
            Query q(*conn, QStringLiteral("select * from dificil"));
            Provider p(q);
            // No hook here: the table name comes from setTableName.
            p.setTableName(QStringLiteral("dificil"));
            p.setUpdateMode(UpdateMode::WhereAll);
            RecordSet r;
            r.setProvider(&p);
            DB_CHECK(r.open());
            if (remove) {
                r.remove();
            } else {
                r.edit();
                r.fieldByName(QStringLiteral("V")).setAsInteger(7);
                r.post();
            }
            // applyUpdates must succeed, that is, WHERE must have matched the row through the hard
            // value.
            DB_CHECK(r.applyUpdates());
            // The hard column must appear in the statement, which shows it took part in finding
            // the row.
            QVERIFY2(p.lastStatement().contains(QStringLiteral("\"%1\"").arg(column)),
                     qPrintable(p.lastStatement()));
            // count and max(v) joined: "1:7" after the update and "0:-1" after the delete, since
            // coalesce turns the max of an empty table into -1.
            QCOMPARE(scalar(QStringLiteral("select count(*) || ':' || coalesce(max(v), -1) "
                                           "from dificil")),
                     remove ? QStringLiteral("0:-1") : QStringLiteral("1:7"));
        }
    }

    // Exact numerics wider than a double are shown and written back digit for digit.
    void exactNumerics_data() {
        // The type and literal build the table; shown is what the field displays for the literal.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");      // a new value typed into the field
        QTest::addColumn<QString>("typedShown"); // as the field shows it
        QTest::addColumn<QString>("stored");     // the server's text of it
        QTest::newRow("numeric, 20 digits") << "numeric"
                                            << "12345678901234567.891"
                                            << "12345678901234567.891"
                                            << "99999999999999999.999"
                                            << "99999999999999999.999"
                                            << "99999999999999999.999";
        QTest::newRow("numeric(30,10), negative")
            << "numeric(30,10)"
            << "-98765432109876543.0123456789"
            << "-98765432109876543.0123456789"
            << "0.1234567890123456"
            << "0.1234567890123456"
            << "0.1234567890"; // the column's scale rounds it: the server's rule
        QTest::newRow("numeric(25), 22 digits") << "numeric(25)"
                                                << "1234567890123456789012"
                                                << "1234567890123456789012"
                                                << "-1000000000000000000001"
                                                << "-1000000000000000000001"
                                                << "-1000000000000000000001";
        // Trailing zeros of the read value are dropped in the display; typed "1.10" shows as
        // "1.1", and the server pads it to the column's scale of 30, which is "1.1" followed by 29
        // zeros.
        QTest::newRow("numeric(40,30), 16 significant among zeros")
            << "numeric(40,30)"
            << "0.0000123456789012345600"
            << "0.00001234567890123456"
            << "1.10"
            << "1.1"
            << "1.1" + QString(29, QLatin1Char('0'));
        // Fifteen significant digits still fit a double, and the typed value with seventeen digits
        // is shown and stored exactly as typed.
        QTest::newRow("numeric, fifteen digits stay a double") << "numeric"
                                                               << "123456789.012345"
                                                               << "123456789.012345"
                                                               << "0.30000000000000004"
                                                               << "0.30000000000000004"
                                                               << "0.30000000000000004";
    }

    void exactNumerics() {
        QFETCH(QString, type);
        QFETCH(QString, literal);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QString, typedShown);
        QFETCH(QString, stored);
        // Both x and y get the same type and start with the same literal; x is written back
        // unchanged and y gets the typed value.
        db->exec(QStringLiteral("drop table if exists exato;"
                                "create table exato (id int primary key, x %1, y %1);"
                                "insert into exato values (1, %2, %2)")
                     .arg(type, literal)
                     .toStdString());
        Query q(*conn, QStringLiteral("select id, x, y from exato"));
        // Keyed on ID in the query's after-open hook; the token is kept so the key can be removed
        // for the WhereAll half.
        EventToken key =
            q.afterOpen.connect([](Query& qq) { setFlagKey(qq, {QStringLiteral("ID")}); });
        Provider p(q);
        p.setTableName(QStringLiteral("exato"));
        RecordSet r;
        r.setProvider(&p);
        DB_CHECK(r.open());
        QCOMPARE(r.fieldByName(QStringLiteral("X")).asString(), shown);
        // The field reports a Double kind even for wide values, and asFloat agrees with the
        // literal to a relative error of at most 1e-15, yet asString keeps every digit.
        QCOMPARE(r.fieldByName(QStringLiteral("X")).kind(), FieldKind::Double);
        QVERIFY(qAbs(r.fieldByName(QStringLiteral("X")).asFloat() - literal.toDouble()) <=
                qAbs(literal.toDouble()) * 1e-15);
        // Written back: the unchanged field as it was, the typed one as typed.
        r.edit();
        r.fieldByName(QStringLiteral("Y")).setAsString(typed);
        QCOMPARE(r.fieldByName(QStringLiteral("Y")).asString(), typedShown);
        // Setting X to its own value marks it changed, so it is written back; it must arrive digit
        // for digit, not rounded through a double.
        r.fieldByName(QStringLiteral("X")).setValue(r.fieldByName(QStringLiteral("X")).value());
        r.post();
        DB_CHECK(r.applyUpdates());
        // Compared with the server's own text of the literal cast to the column type, so the
        // server's rounding and formatting apply to both sides.
        QCOMPARE(scalar(QStringLiteral("select x::text from exato")),
                 scalar(QStringLiteral("select (%1)::%2::text").arg(literal, type)));
        QCOMPARE(scalar(QStringLiteral("select y::text from exato")), stored);
        // Every field in the WHERE clause still finds the row by the wide values as read.
        r.close();
        // With the key hook gone, reopening leaves the query's default flags, and under WhereAll
        // the wide x and y values read back must match the row exactly.
        key.disconnect(); // no key: every field finds the row
        p.setUpdateMode(UpdateMode::WhereAll);
        DB_CHECK(r.open());
        r.edit();
        // Changing ID makes an update whose WHERE uses the old id and the wide values as read; the
        // row must be found for the id to become 2.
        r.fieldByName(QStringLiteral("ID")).setAsInteger(2);
        r.post();
        DB_CHECK(r.applyUpdates());
        QCOMPARE(scalar(QStringLiteral("select id from exato")), QStringLiteral("2"));
    }

    void refusedChange_data() {
        // change picks the failure to provoke; state and message are what the raised DbError must
        // carry, and kind is what the handler must be told.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        QTest::addColumn<UpdateKind>("kind");
        QTest::newRow("check constraint") << "valor"
                                          << "23514"
                                          << "new row for relation \"registro\" violates check "
                                             "constraint \"registro_valor_check\""
                                          << UpdateKind::Modify;
        // The row is deleted in the database before the update is applied, so the update finds
        // nothing.
        QTest::newRow("row gone") << "gone"
                                  << "02000"
                                  << "Record not found or changed by another user"
                                  << UpdateKind::Modify;
        // Inserting id 10, which already exists, breaks the primary key.
        QTest::newRow("duplicate key")
            << "insert"
            << "23505"
            << "duplicate key value violates unique constraint \"registro_pkey\""
            << UpdateKind::Insert;
        QTest::newRow("delete of a row gone")
            << "delete"
            << "02000"
            << "Record not found or changed by another user" << UpdateKind::Delete;
    }

    // The detail window's rule: discard every pending change, re-read the current record and
    // raise the database's message.
    void refusedChange() {
        QFETCH(QString, change);
        QFETCH(QString, state);
        QFETCH(QString, message);
        QFETCH(UpdateKind, kind);
        Chain c(*conn);
        RecordSet& r = c.cds_Brincos;
        int calls = 0;
        // Overwritten by the handler, so the comparison below checks the kind passed for the
        // failed change.
        UpdateKind seenKind = UpdateKind::Delete;
        const EventToken reconcile = r.onReconcileError.connect(
            [&](RecordSet& rs, const DbError& e, UpdateKind k) -> ReconcileAction {
                ++calls;
                seenKind = k;
                // The handler follows the detail window's rule: drop every pending change, re-read
                // the current record, then throw a DbError with the same message and state; the
                // test expects that throw to come out of applyUpdates.
                rs.cancelUpdates();
                rs.refreshRecord();
                throw DbError(e.message(), e.sqlState());
            });
        DB_CHECK(r.open());
        if (change == QLatin1String("valor")) {
            r.edit();
            r.fieldByName(QStringLiteral("VALOR")).setAsFloat(-1);
            r.post();
        } else if (change == QLatin1String("gone")) {
            // The row disappears behind the record set's back before it is edited.
            db->exec("delete from registro where id_registro_abate = 10");
            r.edit();
            r.fieldByName(QStringLiteral("NOME")).setAsString(QStringLiteral("x"));
            r.post();
        } else if (change == QLatin1String("insert")) {
            r.append();
            // Appends a row whose key already exists in the database.
            r.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).setAsFloat(10);
            r.fieldByName(QStringLiteral("ID_LOTE_ABATE")).setAsFloat(1);
            r.post();
        } else {
            // The delete targets a row that is already gone from the database.
            db->exec("delete from registro where id_registro_abate = 10");
            r.remove();
        }
        try {
            r.applyUpdates(0);
            QFAIL("the change must be refused");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), message);
            QCOMPARE(e.sqlState(), state);
        }
        // The handler ran exactly once, and the rethrown error left no change pending and the set
        // in Browse.
        QCOMPARE(calls, 1);
        QCOMPARE(seenKind, kind);
        QCOMPARE(r.changeCount(), 0);
        QCOMPARE(r.state(), RecordState::Browse);
        if (change == QLatin1String("valor")) {
            // Cancelling the updates put back the value read, 1.5, and no row was lost.
            QCOMPARE(r.fieldByName(QStringLiteral("VALOR")).asFloat(), 1.5);
            QCOMPARE(r.recordCount(), 5);
        } else if (change == QLatin1String("insert") || change == QLatin1String("delete")) {
            // An undone append drops the new row, and an undone delete restores 10, so the ids are
            // the five read.
            QCOMPARE(c.ids(), (QList<qint64>{10, 11, 12, 13, 14})); // undone on the client
        } else {
            // refreshRecord read the database again and found row 10 gone, so it is no longer in
            // the set.
            QVERIFY(!c.ids().contains(10)); // re-read: the row is gone from the database
        }
    }

    void refusedChangeWithoutHandlerStaysPending() {
        Chain c(*conn);
        RecordSet& r = c.cds_Brincos;
        DB_CHECK(r.open());
        r.edit();
        r.fieldByName(QStringLiteral("VALOR")).setAsFloat(-1);
        r.post();
        // With no handler the DbError is thrown straight out of applyUpdates.
        QVERIFY_THROWS_EXCEPTION(DbError, r.applyUpdates(0));
        // The refused change stays pending with its value, so it can be corrected and applied
        // again.
        QCOMPARE(r.changeCount(), 1);
        QCOMPARE(r.fieldByName(QStringLiteral("VALOR")).asFloat(), -1.0);
    }

    void reconcileActions_data() {
        // action is the handler's answer for row 10, and pending is the changeCount afterwards.
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("pending");
        QTest::addColumn<double>("valor");   // of row 10 afterwards
        QTest::addColumn<QString>("nome11"); // in the database: was the next change applied?
        // Skip keeps row 10's change pending and goes on: row 11 is written and one change
        // remains.
        QTest::newRow("skip") << int(ReconcileAction::Skip) << 1 << -1.0 << "B";
        // Abort stops at the first error: neither change is applied, so both stay pending and the
        // database keeps 'beta'.
        QTest::newRow("abort") << int(ReconcileAction::Abort) << 2 << -1.0 << "beta";
        // Cancel drops row 10's change and restores 1.5, the value read, then goes on to row 11.
        QTest::newRow("cancel") << int(ReconcileAction::Cancel) << 0 << 1.5 << "B";
        // Refresh drops the change and takes the database's 7, which was written behind the set's
        // back.
        QTest::newRow("refresh") << int(ReconcileAction::Refresh) << 0 << 7.0 << "B";
        // Merge clears the pending change but keeps the client's -1 in the row.
        QTest::newRow("merge") << int(ReconcileAction::Merge) << 0 << -1.0 << "B";
    }

    void reconcileActions() {
        QFETCH(int, action);
        QFETCH(int, pending);
        QFETCH(double, valor);
        QFETCH(QString, nome11);
        Chain c(*conn);
        RecordSet& r = c.cds_Brincos;
        int calls = 0;
        const EventToken reconcile =
            r.onReconcileError.connect([&](RecordSet&, const DbError&, UpdateKind) {
                ++calls;
                return ReconcileAction(action);
            });
        DB_CHECK(r.open());
        // The database now holds 7 while the record set still holds the 1.5 it read, which lets
        // the cancel and refresh cases show different outcomes.
        db->exec("update registro set valor = 7 where id_registro_abate = 10");
        r.edit();
        // -1 breaks the table's check, so this change fails for every action.
        r.fieldByName(QStringLiteral("VALOR")).setAsFloat(-1);
        r.post();
        r.next();
        r.edit();
        // A second, valid change on row 11 shows whether applying continues after the failed one.
        r.fieldByName(QStringLiteral("NOME")).setAsString(QStringLiteral("B"));
        r.post();
        int errors = -1;
        DB_CHECK(errors = r.applyUpdates(-1));
        // Exactly one change failed, and the handler was asked once, whatever it answered.
        QCOMPARE(errors, 1);
        QCOMPARE(calls, 1);
        QCOMPARE(r.changeCount(), pending);
        QVERIFY(r.locate(QStringLiteral("ID_REGISTRO_ABATE"), 10));
        QCOMPARE(r.fieldByName(QStringLiteral("VALOR")).asFloat(), valor);
        QCOMPARE(scalar(QStringLiteral("select nome from registro where id_registro_abate = 11")),
                 nome11);
    }

    void refreshRecordReadsTheDatabase() {
        Chain c(*conn);
        RecordSet& r = c.cds_Brincos;
        DB_CHECK(r.open());
        // Row 2 holds id 12.
        r.moveTo(2);
        // Both rows change in the database, but only the current one is re-read.
        db->exec("update registro set nome = 'Gama nova', valor = 9 where id_registro_abate in "
                 "(12, 13)");
        DB_CHECK(r.refreshRecord());
        QCOMPARE(r.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("Gama nova"));
        // A re-read also resets the old value, so the row has no pending change.
        QCOMPARE(r.fieldByName(QStringLiteral("NOME")).oldValue().toString(),
                 QStringLiteral("Gama nova"));
        // The joined column is filled again by the re-read.
        QCOMPARE(r.fieldByName(QStringLiteral("DESCRICAO_LOTE")).asString(),
                 QStringLiteral("Lote Um"));
        QCOMPARE(r.currentRow(), 2);
        r.next();
        // Row 13 still shows the 0 it was read with, not the database's 9.
        QCOMPARE(r.fieldByName(QStringLiteral("VALOR")).asFloat(), 0.0); // other rows stay as read
        r.edit();
        r.fieldByName(QStringLiteral("NOME")).setAsString(QStringLiteral("pendente"));
        r.post();
        // refreshRecord is refused while the current row has a pending change.
        QVERIFY_THROWS_EXCEPTION(DataError, r.refreshRecord());
    }

    void refreshNeedsAppliedChangesAndKeepsPosition() {
        Chain c(*conn);
        RecordSet& r = c.cds_Brincos;
        DB_CHECK(r.open());
        // id 13 is the row whose position refresh must keep.
        QVERIFY(r.locate(QStringLiteral("ID_REGISTRO_ABATE"), 13));
        r.edit();
        r.fieldByName(QStringLiteral("NOME")).setAsString(QStringLiteral("Delta"));
        try {
            r.refresh(); // posts, then refuses while the change is pending
            QFAIL("pending change");
        } catch (const DataError& e) {
            QCOMPARE(e.message(),
                     QStringLiteral("cds_Brincos: Must apply updates before refreshing data"));
        }
        // Applying first clears the pending change, which refresh requires.
        DB_CHECK(r.applyUpdates(0));
        // Id 9 sorts first in the query's order, which shifts row indexes by one, so refresh must
        // find id 13 again by its key and not by its old index.
        db->exec("insert into registro values (9, 1, 'primeiro', 0, null, 0)");
        DB_CHECK(r.refresh());
        // The re-read set holds the new row too, and the cursor is back on 13 with its applied
        // name.
        QCOMPARE(r.recordCount(), 6);
        QCOMPARE(c.id(), 13);
        QCOMPARE(r.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("Delta"));
    }

    // ---------------------------------------------------------------- locate and filter

    void locate_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("expectedId"); // -1: not found, stays on 11
        // A double matches the numeric key.
        QTest::newRow("number as double") << "ID_REGISTRO_ABATE" << QVariant(12.0) << 0 << 12;
        QTest::newRow("number as text")
            << "ID_REGISTRO_ABATE" << QVariant(QStringLiteral("14")) << 0 << 14;
        // 2.25 finds row 11 by VALOR.
        QTest::newRow("decimal") << "VALOR" << QVariant(2.25) << 0 << 11;
        QTest::newRow("text exact") << "NOME" << QVariant(QStringLiteral("Gama")) << 0 << 12;
        // Without options the text comparison is case-sensitive, so 'gama' finds nothing.
        QTest::newRow("text case differs") << "NOME" << QVariant(QStringLiteral("gama")) << 0 << -1;
        QTest::newRow("text, any case")
            << "NOME" << QVariant(QStringLiteral("gama")) << int(loCaseInsensitive) << 12;
        // loPartialKey matches text that starts with the value: 'Alfab' fits 'Alfabeto' (14) but
        // not 'Alfa' (10).
        QTest::newRow("partial") << "NOME" << QVariant(QStringLiteral("Alfab")) << int(loPartialKey)
                                 << 14;
        // An invalid QVariant finds the row whose NOME is null, id 13.
        QTest::newRow("null") << "NOME" << QVariant() << 0 << 13;
        // A date matches the time stamp at midnight of that day, 2024-02-01 00:00:00, which is row
        // 14.
        QTest::newRow("date") << "DATA_ABATE" << QVariant(QDate(2024, 2, 1)) << 0 << 14;
        QTest::newRow("missing") << "ID_REGISTRO_ABATE" << QVariant(99) << 0 << -1;
    }

    void locate() {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(int, options);
        QFETCH(int, expectedId);
        Chain c(*conn);
        DB_CHECK(c.cds_Brincos.open());
        // Moving to id 11 first lets a failed search show that the cursor did not move.
        c.cds_Brincos.next();
        const bool found = c.cds_Brincos.locate(field, value, LocateOptions(options));
        QCOMPARE(found, expectedId >= 0);
        QCOMPARE(c.id(), expectedId >= 0 ? expectedId : 11);
    }

    void filter_data() {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::newRow("equal number") << "ID_REGISTRO_ABATE = 12" << QList<qint64>{12};
        QTest::newRow("number given as text") << "ID_REGISTRO_ABATE = '12'" << QList<qint64>{12};
        // 1.5 and 0 pass (rows 10 and 13); row 12's null valor passes no comparison.
        QTest::newRow("less or equal") << "VALOR <= 1.5" << QList<qint64>{10, 13};
        // Field names are matched in any case.
        QTest::newRow("greater") << "valor > 2" << QList<qint64>{11, 14};
        QTest::newRow("different") << "ID_REGISTRO_ABATE <> 10" << QList<qint64>{11, 12, 13, 14};
        QTest::newRow("text") << "NOME = 'Alfa'" << QList<qint64>{10};
        // Compares by character code: 'beta' passes because lower-case letters sort after
        // capitals, while 'Alfa' and 'Alfabeto' sort before 'Gama'.
        QTest::newRow("text ordering") << "NOME >= 'Gama'" << QList<qint64>{11, 12};
        QTest::newRow("starts with") << "NOME LIKE 'Alfa%'" << QList<qint64>{10, 14};
        // '%a' fits Alfa, beta and Gama but not Alfabeto.
        QTest::newRow("ends with") << "NOME like '%a'" << QList<qint64>{10, 11, 12};
        QTest::newRow("contains") << "NOME LIKE '%fab%'" << QList<qint64>{14};
        QTest::newRow("one character") << "NOME LIKE 'Gam_'" << QList<qint64>{12};
        // A doubled quote in a literal stands for one quote; no name matches.
        QTest::newRow("quote in value") << "NOME = 'it''s'" << QList<qint64>{};
        // LIKE on a number compares its text, and all five ids start with 1.
        QTest::newRow("number like")
            << "ID_REGISTRO_ABATE LIKE '1%'" << QList<qint64>{10, 11, 12, 13, 14};
        // Dates are read day first: '03/01/2024' is 3 January, so 12 (3 January at 09:30) and 14
        // pass but 10 (2 January) does not.
        QTest::newRow("date") << "DATA_ABATE >= '03/01/2024'" << QList<qint64>{12, 14};
        // = NULL matches null values, so row 13 passes.
        QTest::newRow("null") << "NOME = NULL" << QList<qint64>{13};
        QTest::newRow("not null") << "DATA_ABATE IS NOT NULL" << QList<qint64>{10, 12, 14};
        // An empty expression lets every row through.
        QTest::newRow("empty") << "" << QList<qint64>{10, 11, 12, 13, 14};
    }

    void filter() {
        QFETCH(QString, expression);
        QFETCH(QList<qint64>, ids);
        Chain c(*conn);
        RecordSet& r = c.cds_Brincos;
        DB_CHECK(r.open());
        r.setFilter(expression);
        // setFilter alone only stores the expression; setFiltered(true) applies it.
        DB_CHECK(r.setFiltered(true));
        QCOMPARE(c.ids(), ids);
        QCOMPARE(r.recordCount(), ids.size());
        // Turning the filter off shows every row again.
        r.setFiltered(false);
        QCOMPARE(r.recordCount(), 5);
    }

    void invalidFilter_data() {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("message");
        QTest::newRow("text against a number") << "ID_REGISTRO_ABATE = abc"
                                               << "cds_Brincos: Type mismatch in expression";
        QTest::newRow("quoted text against a number") << "VALOR = 'abc'"
                                                      << "cds_Brincos: Type mismatch in expression";
        QTest::newRow("unknown field") << "NAO_EXISTE = 1"
                                       << "cds_Brincos: Field 'NAO_EXISTE' not found";
        QTest::newRow("no operator")
            << "NOME 'x'"
            << "cds_Brincos: Invalid filter expression 'NOME 'x'': operator expected";
        QTest::newRow("unterminated")
            << "NOME = 'x"
            << "cds_Brincos: Invalid filter expression 'NOME = 'x': unterminated string";
        // An impossible date is reported as a type mismatch, not as bad syntax.
        QTest::newRow("bad date") << "DATA_ABATE = '31/02/2024'"
                                  << "cds_Brincos: Type mismatch in expression";
    }

    void invalidFilter() {
        QFETCH(QString, expression);
        QFETCH(QString, message);
        Chain c(*conn);
        RecordSet& r = c.cds_Brincos;
        DB_CHECK(r.open());
        r.setFilter(expression);
        try {
            r.setFiltered(true);
            QFAIL("invalid filter");
        } catch (const DataError& e) {
            QCOMPARE(e.message(), message);
        }
        // A refused filter leaves the set unfiltered with all its rows.
        QVERIFY(!r.filtered());
        QCOMPARE(r.recordCount(), 5);
    }

    void filterIsAViewOverTheRows() {
        Chain c(*conn);
        RecordSet& r = c.cds_Brincos;
        DB_CHECK(r.open());
        r.setFilter(QStringLiteral("NOME LIKE 'Alfa%'"));
        r.setFiltered(true);
        // locate searches only the rows that pass the filter.
        QVERIFY(!r.locate(QStringLiteral("ID_REGISTRO_ABATE"), 12)); // hidden by the filter
        QVERIFY(r.locate(QStringLiteral("ID_REGISTRO_ABATE"), 14));
        r.edit();
        r.fieldByName(QStringLiteral("NOME")).setAsString(QStringLiteral("Zeta"));
        r.post(); // no longer passes: leaves the view, stays a pending change
        // The edited row has left the view, and only 10 still starts with 'Alfa'.
        QCOMPARE(c.ids(), (QList<qint64>{10}));
        QCOMPARE(r.changeCount(), 1);
        r.setFiltered(false);
        QCOMPARE(c.ids(), (QList<qint64>{10, 11, 12, 13, 14}));
        // Without the filter the edited row is back and can be found by its new name.
        QVERIFY(r.locate(QStringLiteral("NOME"), QStringLiteral("Zeta")));
        QCOMPARE(c.id(), 14);
        // A filter set while closed applies on open.
        r.close();
        // A filter set on a closed set is stored and applied at the next open.
        r.setFilter(QStringLiteral("VALOR > 2"));
        r.setFiltered(true);
        DB_CHECK(r.open());
        QCOMPARE(c.ids(), (QList<qint64>{11, 14}));
    }

    void disabledControlsEmitNothing() {
        Chain c(*conn);
        RecordSet& r = c.cds_Brincos;
        DB_CHECK(r.open());
        // Spies on the Qt signals views listen to; none must fire while controls are disabled.
        QSignalSpy changed(&r, &RecordSet::rowChanged);
        QSignalSpy reset(&r, &RecordSet::resetDone);
        QSignalSpy current(&r, &RecordSet::currentRowChanged);
        // Disabling is counted: two disables need two enables before signals flow again.
        r.disableControls();
        r.disableControls();
        // Edits every row, which would otherwise emit row and current-row signals on every step.
        for (r.first(); !r.eof(); r.next()) {
            r.edit();
            r.fieldByName(QStringLiteral("ETIQUETA")).setAsInteger(1);
            r.post();
        }
        r.enableControls();
        // After one enable the count is still above zero, so nothing has been emitted yet.
        QCOMPARE(changed.count() + reset.count() + current.count(), 0);
        r.enableControls();
        // The last enable emits a single resetDone in place of all the skipped row signals.
        QCOMPARE(reset.count(), 1);
        QCOMPARE(changed.count(), 0);
        // Each posted edit stays pending until applyUpdates, even though only a display-only field
        // changed.
        QCOMPARE(r.changeCount(), 5);
    }
};

// Runs the tests without a GUI application; the moc include that follows is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestRecordSet)
#include "tst_recordset.moc"
