/*
 * Hooks the connection's beforeStatement so that every statement sent while armed is recorded.
 * When the count reaches the target, the session is ended through TestDatabase's own connection
 * before that statement goes out. The hook captures this, so the destructor clears it.
 */
#include "support/DerrubaSessao.h"

#include <stdexcept>
#include <string>

namespace korbe::test {

DerrubaSessao::DerrubaSessao(data::Connection& conexao, const TestDatabase& banco)
    : conexao_(&conexao), banco_(&banco) {
    conexao_->beforeStatement = [this](const QByteArray& sql) {
        if (!ativo_)
            return;
        textos << sql;
        // With a target of 3, the third statement is recorded, the count becomes 3, and the
        // session ends just before that statement is sent. derrubou_ prevents a second
        // termination.
        if (alvo_ > 0 && enviados() == alvo_ && !derrubou_)
            derrubaAgora();
    };
}

DerrubaSessao::~DerrubaSessao() {
    conexao_->beforeStatement = nullptr;
}

void DerrubaSessao::arma(int k) {
    textos.clear();
    alvo_ = k;
    derrubou_ = false;
    ativo_ = true;
}

void DerrubaSessao::derrubaAgora() {
    const int pid = conexao_->backendPid();
    if (pid <= 0)
        throw std::logic_error("the connection has no session to end");
    // Waits (up to 10 s) until the session has ended.
    if (banco_->exec("SELECT pg_terminate_backend(" + std::to_string(pid) + ", 10000)") != "t")
        throw std::runtime_error("the session did not end");
    derrubou_ = true;
}

} // namespace korbe::test
