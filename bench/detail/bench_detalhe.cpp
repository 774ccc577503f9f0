// Opening the lot detail window on a lot of 3,000 slaughter records, against the same statements
// sent bare through libpq; and the statements that moving to another record costs.
//
// Statements are counted and captured where they leave the process: this program provides its
// own PQexec and PQexecParams, which note the text and parameter values and hand the call on to
// libpq's. The captured statements are then sent again, bare, on the same connection.
//
// Usage: bench_detalhe [runs]   (needs the test cluster: PGHOST/PGPORT, KORBE_TEST_TEMPLATE,
//                                KORBE_ROLE_PASSWORD_FILE, KORBE_LOGIN_PASSWORD_FILE)
#include "LoteDemo.h"
#include "session/SessionTestSupport.h"
#include "support/ScriptedPrompter.h"

#include "framework/TCF_Global_Form7.h"
#include "platform/ui/Fonts.h"
#include "slaughter/detail/TF_ManutencaoBrincosDetalhe.h"

#include <dlfcn.h>
#include <libpq-fe.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Statement {
    std::string sql;
    std::vector<Oid> types;
    std::vector<std::optional<std::string>> values;
    bool simple = false; // PQexec
};

bool recording = false;
std::vector<Statement> captured;
qint64 insideLibpqNs = 0; // time spent in libpq's calls while recording

using ExecParamsFn = PGresult* (*)(PGconn*, const char*, int, const Oid*, const char* const*,
                                   const int*, const int*, int);
using ExecFn = PGresult* (*)(PGconn*, const char*);

ExecParamsFn realExecParams() {
    static auto fn = reinterpret_cast<ExecParamsFn>(dlsym(RTLD_NEXT, "PQexecParams"));
    return fn;
}

ExecFn realExec() {
    static auto fn = reinterpret_cast<ExecFn>(dlsym(RTLD_NEXT, "PQexec"));
    return fn;
}

} // namespace

extern "C" PGresult* PQexecParams(PGconn* conn, const char* command, int nParams,
                                  const Oid* paramTypes, const char* const* paramValues,
                                  const int* paramLengths, const int* paramFormats,
                                  int resultFormat) {
    if (recording) {
        Statement s;
        s.sql = command;
        for (int i = 0; i < nParams; ++i) {
            s.types.push_back(paramTypes ? paramTypes[i] : 0);
            s.values.push_back(paramValues && paramValues[i]
                                   ? std::optional<std::string>(paramValues[i])
                                   : std::nullopt);
        }
        captured.push_back(std::move(s));
    }
    QElapsedTimer t;
    t.start();
    PGresult* r = realExecParams()(conn, command, nParams, paramTypes, paramValues, paramLengths,
                                   paramFormats, resultFormat);
    if (recording)
        insideLibpqNs += t.nsecsElapsed();
    return r;
}

extern "C" PGresult* PQexec(PGconn* conn, const char* query) {
    if (recording)
        captured.push_back(Statement{query, {}, {}, true});
    QElapsedTimer t;
    t.start();
    PGresult* r = realExec()(conn, query);
    if (recording)
        insideLibpqNs += t.nsecsElapsed();
    return r;
}

namespace {

using namespace korbe;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The captured statements again, bare: each sent and its result released.
double replay(PGconn* c, const std::vector<Statement>& statements) {
    QElapsedTimer t;
    t.start();
    for (const Statement& s : statements) {
        PGresult* r;
        if (s.simple) {
            r = realExec()(c, s.sql.c_str());
        } else {
            std::vector<const char*> values;
            for (const auto& v : s.values)
                values.push_back(v ? v->c_str() : nullptr);
            r = realExecParams()(c, s.sql.c_str(), int(values.size()), s.types.data(),
                                 values.data(), nullptr, nullptr, 0);
        }
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
            std::fprintf(stderr, "replay: %s", PQresultErrorMessage(r));
            std::exit(1);
        }
        PQclear(r);
    }
    return double(t.nsecsElapsed()) / 1e6;
}

double idLote(test::TestDatabase& db, const std::string& dia) {
    return std::stod(db.exec("SELECT L.ID_LOTE_ABATE FROM KORBE_PEC.LOTE_ABATE L "
                             "JOIN KORBE_PEC.ORDEM_COMPRA_GADO OC USING (ID_ORDEM_COMPRA_GADO) "
                             "WHERE OC.CODIGO_EMPRESA = 1 AND L.DATA = DATE '" +
                             dia + "'"));
}

double constructionMs = 0; // of the last abre(): creating the window, before its show
double loadedMs = 0;       // of the last abre(): until the opening sequence ended (before painting)

std::unique_ptr<slaughter::TF_ManutencaoBrincosDetalhe> abre(test::LoteDemo& lote, double id) {
    QElapsedTimer t;
    t.start();
    std::unique_ptr<slaughter::TF_ManutencaoBrincosDetalhe> w(
        framework::createForm<slaughter::TF_ManutencaoBrincosDetalhe>(lote));
    w->Q_Brincos->paramByName(QStringLiteral("ID_LOTE_ABATE")).setAsInteger(qint64(id));
    constructionMs = double(t.nsecsElapsed()) / 1e6;
    w->show();
    loadedMs = double(t.nsecsElapsed()) / 1e6;
    QCoreApplication::processEvents();
    return w;
}

// Statements per move, over `moves` moves to the next record.
double statementsPerMove(test::LoteDemo& lote, double id, const QDate& dia, int moves) {
    lote.abre(1, dia, id);
    auto w = abre(lote, id);
    captured.clear();
    recording = true;
    for (int i = 1; i <= moves; ++i) {
        w->cds_Brincos->moveTo(i);
        QCoreApplication::processEvents();
    }
    recording = false;
    return double(captured.size()) / moves;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // As the module does when it is loaded.
    ui::registerFontSubstitutions();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    test::TestDatabase db("bench_detalhe");
    const std::string grande = db.exec("SELECT (DATA + 7)::text FROM KORBE_DEMO.DIA_DEMO");
    const std::string pequeno = db.exec("SELECT (DATA + 8)::text FROM KORBE_DEMO.DIA_DEMO");
    db.exec("SELECT korbe_demo.gera_dia(DATE '" + grande + "', 1, 1, 3000)");
    db.exec("SELECT korbe_demo.gera_dia(DATE '" + pequeno + "', 1, 1, 30)");
    db.exec("ANALYZE");
    const double loteGrande = idLote(db, grande);
    const double lotePequeno = idLote(db, pequeno);

    TGlobal_Library lib;
    Global_Library = &lib;
    test::ScopedPrompter prompter;
    test::configure(lib, db, QStringLiteral("1"));
    lib.DBXConnection.open();
    PGconn* c = lib.DBXConnection.handle();

    test::LoteDemo lote(lib.DBXConnection);
    lote.carregaPermissao();
    const QDate diaGrande = QDate::fromString(QString::fromStdString(grande), Qt::ISODate);
    lote.abre(1, diaGrande, loteGrande);

    std::vector<double> wall, bare, inside, construction, loaded;
    size_t statements = 0;
    int records = 0;
    for (int run = 0; run <= runs; ++run) { // run 0 warms up
        captured.clear();
        insideLibpqNs = 0;
        recording = true;
        QElapsedTimer t;
        t.start();
        auto w = abre(lote, loteGrande);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        recording = false;
        records = w->cds_Brincos->recordCount();
        if (!prompter->records.isEmpty()) {
            std::fprintf(stderr, "the window said: %s\n",
                         qPrintable(prompter->texts().join(QLatin1Char('|'))));
            return 1;
        }
        w.reset();
        const std::vector<Statement> sent = captured;
        const double bareMs = replay(c, sent);
        if (run > 0) {
            wall.push_back(ms);
            bare.push_back(bareMs);
            inside.push_back(double(insideLibpqNs) / 1e6);
            construction.push_back(constructionMs);
            loaded.push_back(loadedMs);
            statements = sent.size();
        }
    }
    std::printf("detail window on a lot of %d records (%d runs, medians):\n", records, runs);
    std::printf("  opening wall time      %8.1f ms\n", median(wall));
    std::printf("  statements sent        %8zu\n", statements);
    std::printf("  of which construction  %8.1f ms\n", median(construction));
    std::printf("  of which inside libpq  %8.1f ms\n", median(inside));
    std::printf("  same statements, bare  %8.1f ms\n", median(bare));
    std::printf("  ratio                  %8.2f\n", median(wall) / median(bare));
    std::printf("  loaded, before the first paint %8.1f ms (ratio %.2f)\n", median(loaded),
                median(loaded) / median(bare));

    const int moves = 20;
    const double porMovGrande = statementsPerMove(lote, loteGrande, diaGrande, moves);
    const double porMovPequeno = statementsPerMove(
        lote, lotePequeno, QDate::fromString(QString::fromStdString(pequeno), Qt::ISODate), moves);
    std::printf("statements per move to another record: %.2f (3,000 records), %.2f (30 records)\n",
                porMovGrande, porMovPequeno);
    Global_Library = nullptr;
    return 0;
}
