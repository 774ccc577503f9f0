/*
 * Builds the lot list window through framework::criaJanela and passes its ownership to the caller.
 */
#include "slaughter/lots/FabricaListaLotes.h"

#include "slaughter/lots/TF_ManutencaoBrincos.h"

namespace korbe::slaughter {

std::unique_ptr<QDialog> criaJanelaListaLotes() {
    return std::unique_ptr<QDialog>(framework::criaJanela<TF_ManutencaoBrincos>());
}

} // namespace korbe::slaughter
