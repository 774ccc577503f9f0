/*
 * Creates a PostgreSQL database for each test program from the template and runs SQL on it as
 * postgres over short libpq connections. The connection text comes from PGHOST and PGPORT, with
 * defaults. Each exec opens and finishes its own PgConn. The constructor drops any leftover
 * database with the same name, clones the template and reapplies the database's own settings. The
 * destructor force-drops the database and swallows any error.
 */
#include "support/TestDatabase.h"

#include <libpq-fe.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace korbe::test {
namespace {

std::string env(const char* name, const char* fallback = "") {
    const char* v = std::getenv(name);
    return v ? v : fallback;
}

// Quotes a libpq conninfo value by putting a backslash before each single quote and backslash. For
// example, /tmp/a'b becomes '/tmp/a\'b'.
std::string quoteValue(const std::string& v) {
    std::string out = "'";
    for (char c : v) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

// Only the first line of the file is used. An unreadable file and an empty first line both throw.
std::string readSetting(const char* envName) {
    const std::string path = env(envName);
    if (path.empty())
        throw std::runtime_error(std::string(envName) +
                                 " is not set: run the tests through scripts/test.sh");
    std::ifstream in(path);
    std::string value;
    std::getline(in, value);
    if (value.empty())
        throw std::runtime_error(std::string("cannot read ") + path);
    return value;
}

struct PgConn {
    PGconn* c;
    // PQconnectdb returns a connection object even on failure, so the message is read and the
    // object is finished before the throw.
    explicit PgConn(const std::string& info) : c(PQconnectdb(info.c_str())) {
        if (PQstatus(c) != CONNECTION_OK) {
            std::string msg = PQerrorMessage(c);
            PQfinish(c);
            throw std::runtime_error("test cluster not reachable: " + msg);
        }
    }
    ~PgConn() { PQfinish(c); }
    std::string exec(const std::string& sql) const {
        std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c, sql.c_str()), &PQclear);
        auto st = PQresultStatus(r.get());
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            throw std::runtime_error(PQresultErrorMessage(r.get()));
        // Only the first column of the first row is returned. Commands and empty results give "".
        if (st == PGRES_TUPLES_OK && PQntuples(r.get()) > 0 && PQnfields(r.get()) > 0)
            return PQgetvalue(r.get(), 0, 0);
        return {};
    }
};

std::string clusterInfo() {
    return "host=" + quoteValue(env("PGHOST", "/tmp")) +
           " port=" + quoteValue(env("PGPORT", "5432"));
}

} // namespace

TestDatabase::TestDatabase(const std::string& prefix) {
    // The name joins the prefix, the pid and a per-process counter, so two objects in one program
    // and programs running in parallel get distinct names, for example t_4321_0 and then t_4321_1.
    static std::atomic<int> counter{0};
    name_ = prefix + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    const std::string tmpl = env("KORBE_TEST_TEMPLATE", "korbe_template");
    PgConn admin(clusterInfo() + " user=postgres dbname=postgres");
    // The name goes between double quotes without escaping, so the prefix must hold no double
    // quote.
    admin.exec("DROP DATABASE IF EXISTS \"" + name_ + "\"");
    admin.exec("CREATE DATABASE \"" + name_ + "\" TEMPLATE \"" + tmpl + "\"");
    // Database-level settings are not copied from the template: the database sets its own
    // message language again (it keeps the server's default where the machine lacks the locale).
    PgConn clone(adminConninfo());
    clone.exec("SELECT korbe.configura_banco()");
}

// WITH (FORCE) also ends sessions that are still connected. Any failure is swallowed, so the
// destructor never throws.
TestDatabase::~TestDatabase() {
    try {
        PgConn admin(clusterInfo() + " user=postgres dbname=postgres");
        admin.exec("DROP DATABASE IF EXISTS \"" + name_ + "\" WITH (FORCE)");
    } catch (...) {
    }
}

std::string TestDatabase::serverConninfo() const {
    return clusterInfo() + " dbname=" + quoteValue(name_);
}

std::string TestDatabase::adminConninfo() const {
    return serverConninfo() + " user=postgres";
}

std::string TestDatabase::exec(const std::string& sql) const {
    PgConn c(adminConninfo());
    return c.exec(sql);
}

std::string
TestDatabase::retrato(const std::vector<std::pair<std::string, std::string>>& excluidas) const {
    // Builds an SQL literal by doubling single quotes, unlike quoteValue, which escapes for
    // conninfo.
    auto literal = [](const std::string& t) {
        std::string out = "'";
        for (char c : t) {
            if (c == '\'')
                out += '\'';
            out += c;
        }
        return out + "'";
    };
    std::string valores = "(NULL, NULL)";
    for (const auto& [tabela, condicao] : excluidas)
        valores += ", (" + literal(tabela) + ", " + literal(condicao) + ")";
    // Each table's rows as text, sorted and hashed, with their count.
    return exec(
        "SELECT string_agg(n.nspname || '.' || c.relname || ' ' || "
        "  (xpath('/row/x/text()', query_to_xml(format("
        "    'SELECT count(*) || '' '' || md5(COALESCE(string_agg(t::text, E''\\n'' ORDER BY "
        "t::text), '''')) AS x FROM %I.%I t WHERE NOT (%s)', n.nspname, c.relname, "
        "    COALESCE(e.condicao, 'false')), false, true, '')))[1]::text, E'\\n' "
        "  ORDER BY n.nspname, c.relname) "
        "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "LEFT JOIN (VALUES " +
        valores +
        ") e(tabela, condicao) ON e.tabela = n.nspname || '.' || c.relname "
        "WHERE c.relkind IN ('r', 'p') AND n.nspname <> 'information_schema' "
        "  AND n.nspname NOT LIKE 'pg\\_%' "
        "  AND c.oid IS DISTINCT FROM to_regclass('korbe_seg.id_entregue')");
}

// Both passwords are read from files whose paths come from environment variables that
// scripts/test.sh sets.
std::string TestDatabase::rolePassword() {
    return readSetting("KORBE_ROLE_PASSWORD_FILE");
}
std::string TestDatabase::loginPassword() {
    return readSetting("KORBE_LOGIN_PASSWORD_FILE");
}

} // namespace korbe::test
