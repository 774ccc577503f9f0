#include "ConexaoTeste.h"

#include <memory>
#include <stdexcept>

namespace korbe::test {
namespace {

std::string aspas(const std::string& valor) {
    std::string saida = "'";
    for (char c : valor) {
        if (c == '\'' || c == '\\')
            saida += '\\';
        saida += c;
    }
    return saida + "'";
}

PGconn* conecta(const std::string& conninfo) {
    PGconn* conn = PQconnectdb(conninfo.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::string msg = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("conexão recusada: " + msg);
    }
    return conn;
}

} // namespace

std::string Resultado::valor(std::size_t linha, std::size_t coluna) const {
    if (linha >= linhas.size() || coluna >= linhas[linha].size() || !linhas[linha][coluna])
        return {};
    return *linhas[linha][coluna];
}

bool Resultado::nulo(std::size_t linha, std::size_t coluna) const {
    return linha >= linhas.size() || coluna >= linhas[linha].size() || !linhas[linha][coluna];
}

ConexaoTeste::ConexaoTeste(const std::string& conninfo) : conn_(conecta(conninfo)) {}

ConexaoTeste::~ConexaoTeste() {
    if (conn_)
        PQfinish(conn_);
}

ConexaoTeste ConexaoTeste::administrador(const TestDatabase& db) {
    return ConexaoTeste(db.adminConninfo());
}

ConexaoTeste ConexaoTeste::usuario(const TestDatabase& db, const std::string& login) {
    return ConexaoTeste(db.serverConninfo() + " user=" + aspas(login) +
                        " password=" + aspas(TestDatabase::loginPassword()));
}

Resultado ConexaoTeste::exec(const std::string& sql,
                             const std::vector<std::optional<std::string>>& parametros) const {
    std::vector<const char*> valores;
    valores.reserve(parametros.size());
    for (const auto& p : parametros)
        valores.push_back(p ? p->c_str() : nullptr);
    std::unique_ptr<PGresult, decltype(&PQclear)> r(
        PQexecParams(conn_, sql.c_str(), static_cast<int>(valores.size()), nullptr, valores.data(),
                     nullptr, nullptr, 0),
        &PQclear);
    Resultado saida;
    const auto status = PQresultStatus(r.get());
    saida.ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!saida.ok) {
        const char* estado = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
        const char* primaria = PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY);
        saida.sqlstate = estado ? estado : "";
        saida.mensagem = primaria ? primaria : PQerrorMessage(conn_);
        return saida;
    }
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        std::vector<std::optional<std::string>> linha;
        for (int j = 0; j < PQnfields(r.get()); ++j) {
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
    if (!r.ok)
        throw std::runtime_error(sql + "\n-> " + r.sqlstate + ": " + r.mensagem);
    return r;
}

Resultado ConexaoTeste::habilitaPapel(const std::string& senha) const {
    Resultado r = exec("BEGIN");
    if (!r.ok)
        return r;
    for (const char* passo : {"SELECT korbe.habilita_papel($1)", "SET ROLE korbe_user",
                              "SELECT korbe.conclui_habilitacao()", "COMMIT"}) {
        r = std::string(passo).find("$1") != std::string::npos ? exec(passo, {senha}) : exec(passo);
        if (!r.ok) {
            exec("ROLLBACK");
            return r;
        }
    }
    return r;
}

ConexaoTeste sessaoHabilitada(const TestDatabase& db, const std::string& login,
                              const std::string& empresa) {
    ConexaoTeste c = ConexaoTeste::usuario(db, login);
    Resultado r = c.habilitaPapel(TestDatabase::rolePassword());
    if (!r.ok)
        throw std::runtime_error("habilitação do papel falhou para " + login + ": " + r.mensagem);
    c.exigir("CALL korbe.set_nls_parameters()");
    c.exigir("CALL pkg_korbe.set_empresa($1)", {empresa});
    return c;
}

QString texto(const std::string& s) {
    return QString::fromStdString(s);
}

std::string diaDemo(const ConexaoTeste& admin, int deslocamento) {
    return admin
        .exigir("SELECT CAST(data + $1::integer AS text) FROM korbe_demo.dia_demo",
                {std::to_string(deslocamento)})
        .valor();
}

} // namespace korbe::test
