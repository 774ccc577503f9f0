/*
 * Creates the lot's detail window, binds the lot id to its record query, sets the module-wide
 * pointer to it, and hands ownership to the caller.
 */
#include "slaughter/detail/FabricaDetalhe.h"

#include "slaughter/detail/TF_ManutencaoBrincosDetalhe.h"

namespace korbe::slaughter {

std::unique_ptr<QDialog> criaJanelaDetalhe(ContextoLote& lots, QWidget* parent,
                                           qint64 idLoteAbate) {
    std::unique_ptr<TF_ManutencaoBrincosDetalhe> janela(
        framework::criaJanela<TF_ManutencaoBrincosDetalhe>(lots, parent));
    janela->Dados()
        .Q_Brincos()
        .paramByName(QStringLiteral("ID_LOTE_ABATE"))
        .setAsInteger(idLoteAbate);
    // The global stays a non-owning alias of the window that the returned unique_ptr owns.
    F_ManutencaoBrincosDetalhe = janela.get();
    return janela;
}

} // namespace korbe::slaughter
