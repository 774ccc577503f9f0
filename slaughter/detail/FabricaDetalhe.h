#pragma once

#include <QtGlobal>

#include <memory>

class QDialog;
class QWidget;

namespace korbe::slaughter {

class ContextoLote;

// The lot list's "&Detalhe": a new detail window over the lot list `lots` (its parent), with
// its creation handlers run and ID_LOTE_ABATE set into its record query. The window is the
// module-wide F_ManutencaoBrincosDetalhe while it lives. Matches FabricaJanelaDetalhe
// (slaughter/lots/LigacaoDetalhe.h): `fabricaJanelaDetalhe() = &criaJanelaDetalhe;`.
std::unique_ptr<QDialog> criaJanelaDetalhe(ContextoLote& lots, QWidget* parent, qint64 idLoteAbate);

} // namespace korbe::slaughter
