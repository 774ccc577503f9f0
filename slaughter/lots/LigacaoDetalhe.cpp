/*
 * Keeps one process-wide detail window factory, starting as criaJanelaDetalhe, and a scoped swap
 * that restores the previous factory when destroyed.
 */
#include "slaughter/lots/LigacaoDetalhe.h"

#include "slaughter/detail/FabricaDetalhe.h"

#include <QDialog>

#include <utility>

namespace korbe::slaughter {

FabricaJanelaDetalhe& fabricaJanelaDetalhe() {
    // A function-local static, so it is built on first call.
    static FabricaJanelaDetalhe factory = &criaJanelaDetalhe;
    return factory;
}

TrocaFabricaJanelaDetalhe::TrocaFabricaJanelaDetalhe(FabricaJanelaDetalhe factory)
    : anterior_(std::exchange(fabricaJanelaDetalhe(), std::move(factory))) {}

TrocaFabricaJanelaDetalhe::~TrocaFabricaJanelaDetalhe() {
    fabricaJanelaDetalhe() = std::move(anterior_);
}

} // namespace korbe::slaughter
