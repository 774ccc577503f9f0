// Record set against bare libpq and QtSql's PostgreSQL driver: 50,000 rows x 35 columns of
// slaughter-record-like data.
// Usage: bench_data [conninfo [runs]]   (default: the libpq environment,
// PGHOST/PGPORT/PGDATABASE...)
#include "platform/data/Connection.h"
#include "platform/data/Provider.h"
#include "platform/data/Query.h"
#include "platform/data/RecordSet.h"

#include <libpq-fe.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace korbe::data;

namespace {

// Also the upper bound of generate_series, so the keys ID_REGISTRO_ABATE run from 1 to Rows.
constexpr int Rows = 50000;
// All three fetches send this same statement and read the same rows in the same order.
const char* const Select = "select * from bench_registro order by id_registro_abate";

size_t heapInUse() {
    // Bytes in chunks the allocator has handed out; a fetch's figure is the difference taken while
    // its data is still held.
    return mallinfo2().uordblks;
}

// Takes a copy, sorts it and returns the element at size / 2: the middle one for an odd count
// (index 3 of 7), the upper middle for an even count. The vector must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void createTable(Connection& conn) {
    conn.execute(QStringLiteral(
        "drop table if exists bench_registro;"
        "create table bench_registro ("
        " id_registro_abate numeric(10) primary key, id_lote_abate numeric(10),"
        " sequencia_abate numeric(6), cracha varchar(12), numero_dia varchar(20),"
        " numero_brinco varchar(20), sexo char(1), situacao char(2), id_tipificacao numeric(10),"
        " id_tipificacao_b numeric(10), id_idade numeric(4), id_raca numeric(4),"
        " etiqueta numeric(1), manual numeric(1), impresso numeric(1), segunda_via numeric(1),"
        " desclassificado numeric(1), condenado numeric(1), ph_ok numeric(1), cronologia_ok "
        "numeric(1),"
        " data_abate date, data_inclusao timestamp(0), data_alteracao timestamp(0),"
        " data_impressao timestamp(0), data_pesagem date, peso_a double precision,"
        " peso_b double precision, ph double precision, temperatura double precision,"
        " valor_arroba numeric(12,2), desconto numeric(12,2), observacao varchar(200),"
        " usuario varchar(30), procedencia char(10), ultimo_ponto char(3))"));
    // One INSERT … SELECT builds every row from g; some columns are NULL on a share of the rows
    // (every third ID_TIPIFICACAO_B, every fourth DATA_IMPRESSAO, every tenth OBSERVACAO).
    conn.execute(
        QString::fromUtf8(
            "insert into bench_registro select g, 1000 + g / 50, g % 100000, (g % 9999) || '/' || "
            "g,"
            " '1050' || lpad(g::text, 9, '0'), 'BR' || lpad((g * 7)::text, 12, '0'),"
            " case when g % 2 = 0 then 'M' else 'F' end, 'OK', g % 17, case when g % 3 = 0 then "
            "null else g % 13 end,"
            " g % 5, g % 40, g % 2, (g / 2) % 2, (g / 3) % 2, 0, (g / 5) % 2, (g / 7) % 2, 1, 1,"
            " date '2024-01-01' + g % 300, timestamp '2024-01-01 06:00:00' + g * interval '17 "
            "second',"
            " timestamp '2024-02-01 06:00:00' + g * interval '13 second',"
            " case when g % 4 = 0 then null else timestamp '2024-03-01' + g * interval '11 second' "
            "end,"
            " date '2024-01-01' + g % 300, 120.5 + g % 100 * 0.25, 118.75 + g % 90 * 0.5, 5.5 + (g "
            "% 10) * 0.1,"
            " 2.0 + (g % 7) * 0.3, 310.45 + g % 10, (g % 100) * 0.01,"
            " case when g % 10 = 0 then null else 'Observação do registro ' || g end, 'operador' "
            "|| g % 20,"
            " 'PROC' || g % 7, 'FIN' from generate_series(1, ") +
        QString::number(Rows) + QStringLiteral(") g"));
    // Statistics for the new table before any fetch is timed.
    conn.execute(QStringLiteral("vacuum analyze bench_registro"));
}

// Time in milliseconds and heap growth in bytes for one fetch.
struct Figures {
    double ms;
    size_t bytes;
};

Figures bareFetch(PGconn* c) {
    const size_t before = heapInUse();
    QElapsedTimer t;
    t.start();
    // Text results through PQexecParams with no parameters; a failed statement prints the server's
    // message and exits.
    PGresult* r = PQexecParams(c, Select, 0, nullptr, nullptr, nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "%s", PQresultErrorMessage(r));
        std::exit(1);
    }
    size_t touched = 0;
    const int rows = PQntuples(r), cols = PQnfields(r);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            touched += size_t(PQgetvalue(r, i, j)[0]);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    // Measured before PQclear, so the held result counts.
    const size_t bytes = heapInUse() - before;
    PQclear(r);
    // The comparison keeps the sum in use, so the reading loop cannot be dropped.
    if (touched == 42)
        std::puts("");
    return {ms, bytes};
}

// Builds the Query, Provider and RecordSet chain and times it up to open. Without keep, the three
// unique_ptrs are destroyed at return in reverse order of creation, the record set first.
Figures recordSetFetch(Connection& conn, std::unique_ptr<RecordSet>* keep = nullptr) {
    const size_t before = heapInUse();
    QElapsedTimer t;
    t.start();
    auto q = std::make_unique<Query>(conn, QString::fromLatin1(Select));
    // The key flag is read into the record set's fields at this one open: a kept record set
    // needs the hook no longer.
    const EventToken keyFlag = q->afterOpen.connect(
        [](Query& qq) { setFlagKey(qq, {QStringLiteral("ID_REGISTRO_ABATE")}); });
    auto p = std::make_unique<Provider>(*q);
    p->setTableName(QStringLiteral("bench_registro"));
    // Later updates identify each row by the ID_REGISTRO_ABATE key flagged in afterOpen.
    p->setUpdateMode(UpdateMode::WhereKeyOnly);
    auto rs = std::make_unique<RecordSet>();
    rs->setProvider(p.get());
    rs->open();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const size_t bytes = heapInUse() - before;
    if (keep) {
        // The provider and the query are handed to the kept record set as children, so the chain
        // stays alive as long as the caller's pointer does.
        rs->setParent(nullptr);
        p.release()->setParent(rs.get()); // keep the chain alive with the record set
        q.release()->setParent(rs.get());
        *keep = std::move(rs);
    }
    return {ms, bytes};
}

// QtSql's PostgreSQL driver as a Qt developer would use it: a forward-only QSqlQuery, every
// value read as a QVariant.
Figures qtSqlFetch(QSqlDatabase& db) {
    const size_t before = heapInUse();
    QElapsedTimer t;
    t.start();
    QSqlQuery q(db);
    // A forward-only query: each row is read once as the loop moves on.
    q.setForwardOnly(true);
    if (!q.exec(QString::fromLatin1(Select))) {
        std::fprintf(stderr, "QtSql: %s\n", qPrintable(q.lastError().text()));
        std::exit(1);
    }
    size_t n = 0;
    int rows = 0;
    while (q.next()) {
        // The 35 matches the column count of bench_registro.
        for (int j = 0; j < 35; ++j)
            n += q.value(j).isNull() ? 0 : 1;
        ++rows;
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const size_t bytes = heapInUse() - before;
    // A row count other than Rows ends the benchmark; the n test keeps the count of values in use.
    if (rows != Rows || n == 42) {
        std::fprintf(stderr, "QtSql read %d rows\n", rows);
        std::exit(1);
    }
    return {ms, bytes};
}

// Reads every row and every field as a QVariant and returns only the time spent.
double readEveryValue(RecordSet& rs) {
    QElapsedTimer t;
    t.start();
    size_t n = 0;
    for (int r = 0; r < rs.recordCount(); ++r)
        for (int f = 0; f < rs.fieldCount(); ++f)
            n += rs.valueAt(r, f).isNull() ? 0 : 1;
    if (n == 42)
        std::puts("");
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Connection conn;
    // An empty server string is passed on when no conninfo is given.
    conn.setServer(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    // runs follows the same rule as the first argument: non-numeric becomes 1, absent becomes 7.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    try {
        conn.open();
        std::printf("creating %d rows x 35 columns...\n", Rows);
        createTable(conn);

        // QtSql on the same server and database as the open connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"));
        PGconn* c = conn.handle();
        // QtSql gets the host, port, database and user of the libpq connection that is already
        // open, so both read the same table on the same server.
        db.setHostName(QString::fromLocal8Bit(PQhost(c)));
        db.setPort(std::atoi(PQport(c)));
        db.setDatabaseName(QString::fromLocal8Bit(PQdb(c)));
        db.setUserName(QString::fromLocal8Bit(PQuser(c)));
        if (!db.open()) {
            std::fprintf(stderr, "QtSql: %s\n", qPrintable(db.lastError().text()));
            return 1;
        }

        // Warm the server's cache and the allocator once, then alternate the fetches.
        bareFetch(conn.handle());
        recordSetFetch(conn);
        qtSqlFetch(db);
        std::vector<double> bareMs, rsMs, rsReadMs, qtMs;
        std::vector<double> bareBytes, rsBytes, qtBytes;
        for (int i = 0; i < runs; ++i) {
            const Figures b = bareFetch(conn.handle());
            std::unique_ptr<RecordSet> kept;
            const Figures r = recordSetFetch(conn, &kept);
            const double read = readEveryValue(*kept);
            // The kept record set is freed before the QtSql fetch, so each measure starts from a
            // similar heap.
            kept.reset();
            const Figures q = qtSqlFetch(db);
            bareMs.push_back(b.ms);
            rsMs.push_back(r.ms);
            // Open plus reading every value, the fair comparison for QtSql, which reads each value
            // while it fetches.
            rsReadMs.push_back(r.ms + read);
            qtMs.push_back(q.ms);
            bareBytes.push_back(double(b.bytes));
            rsBytes.push_back(double(r.bytes));
            qtBytes.push_back(double(q.bytes));
        }
        const double bm = median(bareMs), rm = median(rsMs), rrm = median(rsReadMs),
                     qm = median(qtMs);
        const double bb = median(bareBytes), rb = median(rsBytes), qb = median(qtBytes);
        std::printf("medians of %d runs                                  time        heap\n", runs);
        std::printf("bare libpq fetch + touch every value             : %8.1f ms  %8.1f MiB\n", bm,
                    bb / 1048576);
        std::printf("record set open                                  : %8.1f ms  %8.1f MiB\n", rm,
                    rb / 1048576);
        std::printf("record set open + every value as QVariant        : %8.1f ms\n", rrm);
        std::printf("QtSql QSqlQuery forward-only, every value read   : %8.1f ms  %8.1f MiB\n", qm,
                    qb / 1048576);
        // Time at most 1.10 and heap at most 1.25 times bare libpq; a ratio over the limit only
        // prints OVER and leaves the exit code at 0. For example, bare 200 ms against record set
        // 215 ms gives 1.075, so ok.
        std::printf("record set / bare libpq: time %.2f (limit 1.10) %s, memory %.2f (limit 1.25) "
                    "%s\n",
                    rm / bm, rm / bm <= 1.1 ? "ok" : "OVER", rb / bb,
                    rb / bb <= 1.25 ? "ok" : "OVER");
        // ok means QtSql took longer than the record set with every value read.
        std::printf("QtSql / record set: time %.2f (open), %.2f (every value read) %s\n", qm / rm,
                    qm / rrm, qm > rrm ? "ok" : "SLOWER");

        std::unique_ptr<RecordSet> rs;
        recordSetFetch(conn, &rs);
        std::printf("reading every value as QVariant      : %8.1f ms\n", readEveryValue(*rs));

        // Locate by key: 200 keys spread over the set (the scan is linear).
        QElapsedTimer t;
        t.start();
        int found = 0;
        for (int i = 0; i < 200; ++i)
            found += rs->locate(QStringLiteral("ID_REGISTRO_ABATE"), double((i * 7919) % Rows + 1))
                         ? 1
                         : 0;
        const double locMs = double(t.nsecsElapsed()) / 1e6;
        std::printf("locate by key                        : %8.3f ms each (%d of 200 found)\n",
                    locMs / 200, found);

        // 1,000 edited rows applied (one autocommitted UPDATE each).
        rs->first();
        t.restart();
        for (int i = 0; i < 1000; ++i) {
            rs->edit();
            rs->fieldByName(QStringLiteral("OBSERVACAO"))
                .setAsString(QStringLiteral("editado %1").arg(i));
            rs->fieldByName(QStringLiteral("PESO_A")).setAsFloat(100 + i * 0.5);
            rs->post();
            // Steps of 37 from row 0 give 1,000 distinct rows, the last at 36,963, all inside the
            // 50,000.
            rs->moveTo(rs->currentRow() + 37);
        }
        const double editMs = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        // The return value is the count of rows that failed; changeCount afterwards shows the
        // edits still pending.
        const int errors = rs->applyUpdates(0);
        const double applyMs = double(t.nsecsElapsed()) / 1e6;
        std::printf("editing 1,000 rows in the record set : %8.1f ms\n", editMs);
        std::printf(
            "applying 1,000 edited rows           : %8.1f ms (%d errors, %d still pending)\n",
            applyMs, errors, rs->changeCount());
        conn.execute(QStringLiteral("drop table bench_registro"));
    } catch (const std::exception& e) {
        // Any exception in the opening, table set-up or measuring phases prints its text and exits
        // with 1.
        std::fprintf(stderr, "benchmark failed: %s\n", qPrintable(errorText(e)));
        return 1;
    }
    return 0;
}
