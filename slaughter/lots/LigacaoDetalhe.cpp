#include "slaughter/lots/LigacaoDetalhe.h"

#include "slaughter/detail/FabricaDetalhe.h"

#include <QDialog>

#include <utility>

namespace korbe::slaughter {

FabricaJanelaDetalhe& fabricaJanelaDetalhe() {
    static FabricaJanelaDetalhe factory = &criaJanelaDetalhe;
    return factory;
}

TrocaFabricaJanelaDetalhe::TrocaFabricaJanelaDetalhe(FabricaJanelaDetalhe factory)
    : previous_(std::exchange(fabricaJanelaDetalhe(), std::move(factory))) {}

TrocaFabricaJanelaDetalhe::~TrocaFabricaJanelaDetalhe() {
    fabricaJanelaDetalhe() = std::move(previous_);
}

} // namespace korbe::slaughter
