#include "lotdata/TransacaoJanela.h"

#include "lotdata/DetalheLote.h"

#include <utility>

namespace korbe::slaughter {

TransacaoJanela::TransacaoJanela(DetalheLote& dados)
    : transacao_(dados.connection()), restaura_(dados.retratoEstado()) {}

TransacaoJanela::~TransacaoJanela() {
    rollback();
}

void TransacaoJanela::commit() {
    try {
        transacao_.commit();
    } catch (...) {
        rollback();
        throw;
    }
    restaura_ = nullptr;
}

void TransacaoJanela::rollback() noexcept {
    transacao_.rollback();
    if (!restaura_)
        return;
    const std::function<void()> restaura = std::move(restaura_);
    restaura_ = nullptr;
    try {
        restaura();
    } catch (...) {
        // Putting values back on the client does not fail; should it, the error that rolled the
        // command back is the one the user sees.
    }
}

} // namespace korbe::slaughter
