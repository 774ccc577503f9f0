#pragma once

#include "platform/data/Connection.h"
#include "support/TestDatabase.h"

#include <QByteArrayList>

namespace korbe::test {

// Watches the statements a connection sends (the data layer's statement hook) and, when asked,
// ends the connection's server session just before the k-th of them, as a dropped network or
// a restarted server would: `pg_terminate_backend` from the cluster owner's own connection,
// waiting until the session is gone, so the statement meets a dead session.
class DerrubaSessao {
public:
    DerrubaSessao(data::Connection& conexao, const TestDatabase& banco);
    ~DerrubaSessao();
    DerrubaSessao(const DerrubaSessao&) = delete;
    DerrubaSessao& operator=(const DerrubaSessao&) = delete;

    // Counts the statements sent from now on (none is stopped).
    void conta() { arma(0); }
    // Counts from now on and ends the session just before statement k (1 = the first).
    void derrubaAntesDe(int k) { arma(k); }
    // Stops counting; enviados() and textos keep what was seen.
    void para() { ativo_ = false; }

    int enviados() const { return int(textos.size()); }
    bool derrubou() const { return derrubou_; }
    // The statements seen since conta() / derrubaAntesDe(), in order.
    QByteArrayList textos;

    // Ends the session now (the next statement finds it out).
    void derrubaAgora();

private:
    void arma(int k);

    data::Connection* conexao_;
    const TestDatabase* banco_;
    int alvo_ = 0;
    bool ativo_ = false;
    bool derrubou_ = false;
};

} // namespace korbe::test
