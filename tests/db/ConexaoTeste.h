#pragma once

#include "support/TestDatabase.h"

#include <libpq-fe.h>

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace korbe::test {

// Outcome of one statement: the server's SQLSTATE, primary message and the server function that
// reported it on failure (PG_DIAG_SOURCE_FUNCTION: "exec_stmt_raise" for a PL/pgSQL RAISE), the
// rows as text (null stays null) on success.
struct Resultado {
    bool ok = false;
    std::string sqlstate;
    std::string mensagem;
    std::string funcaoOrigem;
    std::vector<std::vector<std::optional<std::string>>> linhas;

    // First column of the first row ("" when there is none or it is null).
    std::string valor(std::size_t linha = 0, std::size_t coluna = 0) const;
    bool nulo(std::size_t linha = 0, std::size_t coluna = 0) const;
};

// One libpq connection of a test, as the cluster owner or as a login user of the system.
class ConexaoTeste {
public:
    explicit ConexaoTeste(const std::string& conninfo);
    ~ConexaoTeste();
    ConexaoTeste(const ConexaoTeste&) = delete;
    ConexaoTeste& operator=(const ConexaoTeste&) = delete;
    ConexaoTeste(ConexaoTeste&& outra) noexcept : conn_(outra.conn_) { outra.conn_ = nullptr; }
    ConexaoTeste& operator=(ConexaoTeste&&) = delete;

    // Cluster owner on the test database.
    static ConexaoTeste administrador(const TestDatabase& db);
    // A demo login user (login password of the test cluster), role not yet enabled.
    static ConexaoTeste usuario(const TestDatabase& db, const std::string& login);

    // Runs one statement with text parameters ($1, $2...; nullopt binds NULL).
    Resultado exec(const std::string& sql,
                   const std::vector<std::optional<std::string>>& parametros = {}) const;
    // As exec, but a failure throws std::runtime_error with the server's message.
    Resultado exigir(const std::string& sql,
                     const std::vector<std::optional<std::string>>& parametros = {}) const;

    // The session set-up's role enabling, exactly as the session sends it.
    Resultado habilitaPapel(const std::string& senha) const;

    int pid() const { return PQbackendPID(conn_); }

private:
    PGconn* conn_;
};

// The connection parameters of a demo login user (login password of the test cluster).
std::string conninfoUsuario(const TestDatabase& db, const std::string& login);

// One connection attempt, closed again at once: ok, or the server's SQLSTATE and message when it
// refuses the connection (too many connections, no CONNECT right, wrong password...).
Resultado tentaConexao(const std::string& conninfo);

// A login user's connection with the application role enabled and the session set up as the
// module does it (formats, company).
ConexaoTeste sessaoHabilitada(const TestDatabase& db, const std::string& login,
                              const std::string& empresa = "1");

// A value of a result as the comparisons take it.
QString texto(const std::string& s);

// Everything a user of the system could change on the server, as one text to compare before
// and after an attack: the row count and a digest of the rows of every table of the system's
// schemas, policies, triggers and row-level security switches, privileges on tables, columns,
// routines, schemas and the database, the sequences' values, the system's roles and the demo
// logins with their memberships (roles are the cluster's: other test programs' own logins are
// left out), event triggers, large objects and settings. Read as the cluster owner.
std::string instantaneo(const ConexaoTeste& admin);

// The demo day moved by `deslocamento` days, as text (yyyy-mm-dd).
std::string diaDemo(const ConexaoTeste& admin, int deslocamento);

} // namespace korbe::test
