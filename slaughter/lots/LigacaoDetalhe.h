#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace korbe::slaughter {

class ContextoLote;

// How the lot list's "&Detalhe" creates the lot detail window (TF_ManutencaoBrincosDetalhe):
// a new window over the lot list `lots` (parent = the lot list), its record query parameter
// ID_LOTE_ABATE set to idLoteAbate. The lot list shows it modally and releases it.
// It creates the real detail window; tests may put another in its place, and an empty factory
// leaves the command without effect.
using FabricaJanelaDetalhe = std::function<std::unique_ptr<QDialog>(
    ContextoLote& lots, QWidget* parent, qint64 idLoteAbate)>;

FabricaJanelaDetalhe& fabricaJanelaDetalhe();

// The factory for the life of the object, the previous one back afterwards (tests).
class TrocaFabricaJanelaDetalhe {
public:
    explicit TrocaFabricaJanelaDetalhe(FabricaJanelaDetalhe factory);
    ~TrocaFabricaJanelaDetalhe();
    TrocaFabricaJanelaDetalhe(const TrocaFabricaJanelaDetalhe&) = delete;
    TrocaFabricaJanelaDetalhe& operator=(const TrocaFabricaJanelaDetalhe&) = delete;

private:
    FabricaJanelaDetalhe anterior_;
};

} // namespace korbe::slaughter
