#include "lotdata/TransacaoJanela.h"

#include "lotdata/DetalheLote.h"

#include <QVariantList>

#include <algorithm>
#include <utility>
#include <vector>

namespace korbe::slaughter {

// ---- the window state a command's rollback puts back

void DetalheLote::registraEstado(const void* dono, RetratoEstado retrato) {
    estados_.emplace_back(dono, std::move(retrato));
}

void DetalheLote::removeEstado(const void* dono) {
    std::erase_if(estados_, [dono](const auto& parte) { return parte.first == dono; });
}

std::function<void()> DetalheLote::retratoEstado() {
    std::vector<std::function<void()>> partes;
    for (const auto& parte : estados_)
        partes.push_back(parte.second());
    // The record being posted: the values the user gave it, before the rules add theirs.
    data::RecordSet& rs = *cds_Brincos;
    QVariant registro;
    QVariantList valores;
    if (rs.isEditing()) {
        registro = rs.value(QStringLiteral("ID_REGISTRO_ABATE"));
        for (int f = 0; f < rs.fieldCount(); ++f)
            valores << rs.value(f);
    }
    return [this, ponto = vUltimoPontoControle, partes = std::move(partes), registro,
            valores = std::move(valores)] {
        vUltimoPontoControle = ponto;
        for (const std::function<void()>& restaura : partes)
            restaura();
        data::RecordSet& r = *cds_Brincos;
        if (valores.isEmpty() || !r.isEditing() ||
            !data::sameValue(r.value(QStringLiteral("ID_REGISTRO_ABATE")), registro))
            return;
        for (int f = 0; f < int(valores.size()) && f < r.fieldCount(); ++f)
            if (!data::sameValue(r.value(f), valores.at(f)))
                r.setValue(f, valores.at(f));
    };
}

// ---- TransacaoJanela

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
