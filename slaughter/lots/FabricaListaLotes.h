#pragma once

#include <memory>

class QDialog;

namespace korbe::slaughter {

// A new slaughter lot list window (TF_ManutencaoBrincos, "Consulta de Rastreabilidade"), with
// its creation handlers run. The caller owns it. The data module must exist.
std::unique_ptr<QDialog> criaJanelaListaLotes();

} // namespace korbe::slaughter
