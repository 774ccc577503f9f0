/*
 * Keeps one process-wide lot detail factory, starting as criaJanelaDetalhe, plus a scoped object
 * that installs another and restores the previous factory when destroyed.
 */
#include "slaughter/lots/LotDetailLink.h"

#include "slaughter/detail/DetalheFactory.h"

#include <QDialog>

#include <utility>

namespace korbe::slaughter {

LotDetailFactory& lotDetailFactory() {
    static LotDetailFactory factory = &criaJanelaDetalhe;
    return factory;
}

ScopedLotDetailFactory::ScopedLotDetailFactory(LotDetailFactory factory)
    : previous_(std::exchange(lotDetailFactory(), std::move(factory))) {}

ScopedLotDetailFactory::~ScopedLotDetailFactory() {
    lotDetailFactory() = std::move(previous_);
}

} // namespace korbe::slaughter
