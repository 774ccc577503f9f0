/*
 * Test helpers that open libpq connections to the test database and turn server replies into plain
 * `Resultado` values with the SQLSTATE, message and rows as optional text. `ConexaoTeste` owns one
 * `PGconn` and can only be moved. Its `exec` is the single point through which statements go, and
 * `exigir`, `habilitaPapel` and the free functions build on it. `sessaoHabilitada` chains the
 * steps a login session needs in a fixed order: connect as the user, enable the role, set the
 * formats, then set the company. `tentaConexao` works apart from the class so that a refused
 * connection is reported instead of thrown.
 */
#include "ConexaoTeste.h"

#include <memory>
#include <poll.h>
#include <stdexcept>

namespace korbe::test {
namespace {

// Quotes a value for a libpq conninfo string by wrapping it in single quotes and putting a
// backslash before each quote or backslash, so `a'b` becomes `'a\'b'` and spaces in a login or
// password cannot split the parameter.
std::string aspas(const std::string& valor) {
    std::string saida = "'";
    for (char c : valor) {
        if (c == '\'' || c == '\\')
            saida += '\\';
        saida += c;
    }
    return saida + "'";
}

// Opens a connection synchronously and throws when it is not usable.
PGconn* conecta(const std::string& conninfo) {
    PGconn* conn = PQconnectdb(conninfo.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        // The message is copied before `PQfinish`, because the text belongs to the connection and
        // is freed with it.
        std::string msg = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("conexão recusada: " + msg);
    }
    return conn;
}

} // namespace

// Returns an empty string both for a SQL NULL and for a position outside the rows; use `nulo` to
// tell these apart from a real empty value.
std::string Resultado::valor(std::size_t linha, std::size_t coluna) const {
    if (linha >= linhas.size() || coluna >= linhas[linha].size() || !linhas[linha][coluna])
        return {};
    return *linhas[linha][coluna];
}

bool Resultado::nulo(std::size_t linha, std::size_t coluna) const {
    // An out-of-range position also counts as null, so `nulo()` on a result with no rows is true.
    return linha >= linhas.size() || coluna >= linhas[linha].size() || !linhas[linha][coluna];
}

ConexaoTeste::ConexaoTeste(const std::string& conninfo) : conn_(conecta(conninfo)) {}

ConexaoTeste::~ConexaoTeste() {
    // `conn_` is null after the object has been moved from, and then nothing is closed.
    if (conn_)
        PQfinish(conn_);
}

ConexaoTeste ConexaoTeste::administrador(const TestDatabase& db) {
    return ConexaoTeste(db.adminConninfo());
}

ConexaoTeste ConexaoTeste::usuario(const TestDatabase& db, const std::string& login) {
    return ConexaoTeste(conninfoUsuario(db, login));
}

// The server part comes from the test database, with the login and the shared login password
// appended, both quoted.
std::string conninfoUsuario(const TestDatabase& db, const std::string& login) {
    return db.serverConninfo() + " user=" + aspas(login) +
           " password=" + aspas(TestDatabase::loginPassword());
}

Resultado tentaConexao(const std::string& conninfo) {
    Resultado saida;
    // The deleter closes the handle on every return path, whether the attempt succeeded or not.
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectStart(conninfo.c_str()), &PQfinish);
    // Verbose reports carry the SQLSTATE: "FATAL:  53300: too many connections...".
    PQsetErrorVerbosity(conn.get(), PQERRORS_VERBOSE);
    // Starting in the writing state makes the first wait be for the socket to become writable, as
    // libpq's nonblocking connect expects.
    PostgresPollingStatusType passo = PGRES_POLLING_WRITING;
    while (PQstatus(conn.get()) != CONNECTION_BAD && passo != PGRES_POLLING_OK &&
           passo != PGRES_POLLING_FAILED) {
        pollfd espera{PQsocket(conn.get()),
                      static_cast<short>(passo == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        // Each wait is capped at 10 seconds, and `PQconnectPoll` is called again whether or not
        // the socket became ready.
        poll(&espera, 1, 10000);
        passo = PQconnectPoll(conn.get());
    }
    saida.ok = PQstatus(conn.get()) == CONNECTION_OK;
    if (!saida.ok) {
        const std::string mensagem = PQerrorMessage(conn.get());
        const std::string marca = "FATAL:  ";
        const auto inicio = mensagem.find(marca);
        // Traced on "FATAL:  53300: too many connections": the marker is 8 characters, the code is
        // at offsets 8 to 12, ": " is at 13, and the text starts at 15. The size check requires at
        // least one character of text.
        if (inicio != std::string::npos && mensagem.size() > inicio + marca.size() + 7 &&
            mensagem.compare(inicio + marca.size() + 5, 2, ": ") == 0) {
            saida.sqlstate = mensagem.substr(inicio + marca.size(), 5);
            const auto texto = inicio + marca.size() + 7;
            // Only the first line is kept, because verbose reports add further lines. When there
            // is no newline, `npos - texto` is a huge count and `substr` takes the rest of the
            // message.
            saida.mensagem = mensagem.substr(texto, mensagem.find('\n', texto) - texto);
        } else {
            // Failures without the verbose FATAL shape, such as an unreachable host, keep libpq's
            // whole message with no SQLSTATE.
            saida.mensagem = mensagem;
        }
    }
    return saida;
}

Resultado ConexaoTeste::exec(const std::string& sql,
                             const std::vector<std::optional<std::string>>& parametros) const {
    std::vector<const char*> valores;
    valores.reserve(parametros.size());
    for (const auto& p : parametros)
        valores.push_back(p ? p->c_str() : nullptr);
    // All parameters are sent as text with server-inferred types, and results come back as text
    // (last argument 0).
    std::unique_ptr<PGresult, decltype(&PQclear)> r(
        PQexecParams(conn_, sql.c_str(), static_cast<int>(valores.size()), nullptr, valores.data(),
                     nullptr, nullptr, 0),
        &PQclear);
    Resultado saida;
    const auto status = PQresultStatus(r.get());
    // Any other status is a failure, including a null result, for which libpq reports a fatal
    // error.
    saida.ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!saida.ok) {
        const char* estado = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
        const char* primaria = PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY);
        const char* origem = PQresultErrorField(r.get(), PG_DIAG_SOURCE_FUNCTION);
        saida.sqlstate = estado ? estado : "";
        saida.funcaoOrigem = origem ? origem : "";
        // When the result has no primary message field, the connection's error text is used
        // instead.
        saida.mensagem = primaria ? primaria : PQerrorMessage(conn_);
        return saida;
    }
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        std::vector<std::optional<std::string>> linha;
        for (int j = 0; j < PQnfields(r.get()); ++j) {
            // NULL is recorded as `nullopt`, so it stays distinct from an empty string.
            if (PQgetisnull(r.get(), i, j))
                linha.emplace_back(std::nullopt);
            else
                linha.emplace_back(PQgetvalue(r.get(), i, j));
        }
        saida.linhas.push_back(std::move(linha));
    }
    return saida;
}

Resultado ConexaoTeste::exigir(const std::string& sql,
                               const std::vector<std::optional<std::string>>& parametros) const {
    Resultado r = exec(sql, parametros);
    // The thrown text is the statement, a newline, then "-> SQLSTATE: message".
    if (!r.ok)
        throw std::runtime_error(sql + "\n-> " + r.sqlstate + ": " + r.mensagem);
    return r;
}

// Runs the role enabling inside one transaction and commits only when every step succeeds. On
// failure it returns the result of the failing step.
Resultado ConexaoTeste::habilitaPapel(const std::string& senha) const {
    Resultado r = exec("BEGIN");
    // If BEGIN fails, no transaction is open, so it returns without a ROLLBACK.
    if (!r.ok)
        return r;
    r = exec("SELECT korbe.habilita_papel($1)", {senha});
    if (r.ok) {
        // The role the enabling chose, accepted only as one of the two application roles.
        const std::string papel = r.valor();
        // Any other role name rolls back and is reported as a failure with the unexpected name.
        if (papel != "korbe_user" && papel != "korbe_leitura") {
            exec("ROLLBACK");
            r.ok = false;
            r.mensagem = "papel inesperado da habilitação: " + papel;
            return r;
        }
        // The steps run in order and stop at the first failure, which leaves `r` holding that
        // step's error.
        for (const std::string& passo :
             {"SET ROLE " + papel, std::string("SELECT korbe.conclui_habilitacao()"),
              std::string("COMMIT")}) {
            r = exec(passo);
            if (!r.ok)
                break;
        }
    }
    // Rolls back after a failure of `habilita_papel`, SET ROLE, `conclui_habilitacao` or COMMIT.
    // The ROLLBACK's own outcome is ignored.
    if (!r.ok)
        exec("ROLLBACK");
    return r;
}

ConexaoTeste sessaoHabilitada(const TestDatabase& db, const std::string& login,
                              const std::string& empresa) {
    // The connection is opened as the login user, and the role is enabled with the shared role
    // password before any session set-up call.
    ConexaoTeste c = ConexaoTeste::usuario(db, login);
    Resultado r = c.habilitaPapel(TestDatabase::rolePassword());
    if (!r.ok)
        throw std::runtime_error("habilitação do papel falhou para " + login + ": " + r.mensagem);
    // Both calls go through `exigir`, so a failure in the formats or the company throws, and the
    // connection is closed by the destructor as the exception unwinds.
    c.exigir("CALL korbe.set_nls_parameters()");
    c.exigir("CALL pkg_korbe.set_empresa($1)", {empresa});
    return c;
}

QString texto(const std::string& s) {
    return QString::fromStdString(s);
}

std::string instantaneo(const ConexaoTeste& admin) {
    // The query returns a single text cell. `concat_ws` skips sections whose aggregate is NULL,
    // and every section is ordered so that equal server states give equal text.
    static const char* const Sql = R"(
WITH esquemas AS (
    SELECT n.oid, n.nspname FROM pg_namespace n
     WHERE n.nspname IN ('korbe', 'korbe_pec', 'korbe_ven', 'korbe_pcp', 'korbe_fis', 'korbe_rh',
                         'korbe_compat', 'korbe_seg', 'pkg_korbe', 'pkg_lote_abate',
                         'pkg_registro_abate', 'pkg_historico_anomalia', 'pkg_layout_exp', 'public')),
demo (logins) AS (
    SELECT ARRAY['supervisor', 'consulta', 'operador', 'restrito', 'semcadastro', 'visitante']),
tabelas AS (
    SELECT c.oid, format('%I.%I', e.nspname, c.relname) AS nome, c.relkind, c.relacl,
           c.relrowsecurity, c.relforcerowsecurity
      FROM pg_class c JOIN esquemas e ON e.oid = c.relnamespace
     WHERE c.relkind IN ('r', 'p', 'v', 'S', 'm', 'f'))
SELECT concat_ws(E'\n',
  (SELECT string_agg(format('tabela %s %s %s %s', t.nome, t.relacl, t.relrowsecurity,
                            t.relforcerowsecurity), E'\n' ORDER BY t.nome)
     FROM tabelas t),
  (SELECT string_agg(format('coluna %s.%s %s', t.nome, a.attname, a.attacl), E'\n'
                     ORDER BY t.nome, a.attnum)
     FROM tabelas t JOIN pg_attribute a ON a.attrelid = t.oid
    WHERE a.attnum > 0 AND NOT a.attisdropped AND a.attacl IS NOT NULL),
  (SELECT string_agg(format('politica %s %s %s %s %s %s', p.polrelid::regclass, p.polname,
                            p.polcmd, p.polroles::regrole[], pg_get_expr(p.polqual, p.polrelid),
                            pg_get_expr(p.polwithcheck, p.polrelid)), E'\n'
                     ORDER BY p.polrelid::regclass::text, p.polname)
     FROM pg_policy p),
  (SELECT string_agg(format('gatilho %s %s %s', g.tgrelid::regclass, g.tgname, g.tgenabled),
                     E'\n' ORDER BY g.tgrelid::regclass::text, g.tgname)
     FROM pg_trigger g JOIN tabelas t ON t.oid = g.tgrelid),
  (SELECT string_agg(format('evento %s %s %s', e.evtname, e.evtevent, e.evtenabled), E'\n'
                     ORDER BY e.evtname)
     FROM pg_event_trigger e),
  (SELECT string_agg(format('rotina %s %s %s %s %s', p.oid::regprocedure, p.proowner::regrole,
                            p.proacl, p.prosecdef, p.proconfig), E'\n'
                     ORDER BY p.oid::regprocedure::text)
     FROM pg_proc p JOIN esquemas e ON e.oid = p.pronamespace),
  (SELECT string_agg(format('esquema %s %s %s', n.nspname, n.nspowner::regrole, n.nspacl), E'\n'
                     ORDER BY n.nspname)
     FROM pg_namespace n JOIN esquemas e ON e.oid = n.oid),
  (SELECT format('banco %s %s', d.datacl, d.datconnlimit)
     FROM pg_database d WHERE d.datname = current_database()),
  (SELECT string_agg(format('ajuste %s %s', s.setrole, s.setconfig), E'\n'
                     ORDER BY s.setrole, s.setconfig::text)
     FROM pg_db_role_setting s
    WHERE s.setdatabase IN (0, (SELECT oid FROM pg_database WHERE datname = current_database()))),
  (SELECT string_agg(format('papel %s %s %s %s %s %s', r.rolname, r.rolsuper, r.rolinherit,
                            r.rolcanlogin, r.rolconnlimit, r.rolbypassrls), E'\n'
                     ORDER BY r.rolname)
     FROM pg_roles r, demo WHERE r.rolname LIKE 'korbe%' OR r.rolname = ANY (demo.logins)),
  (SELECT string_agg(format('membro %s %s %s', m.roleid::regrole, m.member::regrole,
                            m.admin_option), E'\n'
                     ORDER BY m.roleid::regrole::text, m.member::regrole::text)
     FROM pg_auth_members m, demo
    WHERE (m.roleid::regrole::text LIKE 'korbe%' OR m.roleid::regrole::text = ANY (demo.logins))
      AND (m.member::regrole::text LIKE 'korbe%' OR m.member::regrole::text = ANY (demo.logins))),
  (SELECT format('objetos_grandes %s', count(*)) FROM pg_largeobject_metadata),
  (SELECT string_agg(format('sequencia %s.%s %s', q.schemaname, q.sequencename, q.last_value),
                     E'\n' ORDER BY q.schemaname, q.sequencename)
     FROM pg_sequences q JOIN esquemas e ON e.nspname = q.schemaname),
  (SELECT string_agg(format('linhas %s %s', t.nome,
                            (xpath('/table/row/n/text()',
                                   query_to_xml(format('SELECT count(*) || '':'' || '
                                                       'coalesce(md5(string_agg(x::text, '','' '
                                                       'ORDER BY x::text)), '''') AS n FROM %s x',
                                                       t.nome), false, false, '')))[1]::text),
                     E'\n' ORDER BY t.nome)
     FROM tabelas t WHERE t.relkind IN ('r', 'p', 'm', 'f')))
)";
    // The query always yields exactly one row and one column, read by `valor()`.
    return admin.exigir(Sql).valor();
}

std::string diaDemo(const ConexaoTeste& admin, int deslocamento) {
    // The offset is sent as a text parameter and cast to integer on the server. For example, -1
    // gives the day before the demo day.
    return admin
        .exigir("SELECT CAST(data + $1::integer AS text) FROM korbe_demo.dia_demo",
                {std::to_string(deslocamento)})
        .valor();
}

} // namespace korbe::test
