#include "lotdata/OperacaoEmLote.h"

#include "lotdata/DetalheLote.h"
#include "platform/data/RecordSet.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <utility>
#include <vector>

namespace korbe::slaughter {

void OperacaoEmLote::processaPendentes() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

OperacaoEmLote::OperacaoEmLote(DetalheLote& dados, const QString& texto) : dados_(&dados) {
    data::RecordSet& rs = dados.cds_Brincos();
    idInicial_ = rs.value(QStringLiteral("ID_REGISTRO_ABATE"));
    dados.vOperacaoEmLote_ = true;
    dados.vista().mostraProgresso(texto, int(dados.vista().ordemExibicao().size()) - 1);
    // The record list, and the anomaly and occurrence lists that follow it from record to
    // record, are drawn again once, at the end.
    for (data::RecordSet* lista : listas())
        lista->disableControls();
    processaPendentes();
}

OperacaoEmLote::~OperacaoEmLote() {
    if (!voltou_) {
        try {
            voltaAoInicial();
        } catch (const std::exception&) {
            // The error that ended the command is the one the user sees.
        }
    }
    dados_->vista().escondeProgresso();
    for (data::RecordSet* lista : listas())
        lista->enableControls();
    dados_->vOperacaoEmLote_ = false;
    processaPendentes();
}

std::vector<data::RecordSet*> OperacaoEmLote::listas() const {
    return {&dados_->cds_Brincos(), &dados_->cds_HistoricoAnomalia(),
            &dados_->cds_OcorrenciaQualidade()};
}

void OperacaoEmLote::percorre(
    const std::function<void(const QVariant& idRegistro)>& paraSelecionado) {
    data::RecordSet& rs = dados_->cds_Brincos();
    const int id = rs.fieldIndex(QStringLiteral("ID_REGISTRO_ABATE"));
    // The rows as the grid shows them when the command starts.
    std::vector<std::pair<QVariant, bool>> linhas;
    for (int r : dados_->vista().ordemExibicao())
        linhas.emplace_back(rs.valueAt(r, id), dados_->linhaMarcada(r));
    for (const auto& [idRegistro, marcada] : linhas) {
        if (marcada && rs.locate(QStringLiteral("ID_REGISTRO_ABATE"), idRegistro))
            paraSelecionado(idRegistro);
        dados_->vista().avancaProgresso();
        processaPendentes();
    }
    // After a walk that went through, reading the starting record's lists again can still fail
    // (a lost connection): that error is the command's.
    voltaAoInicial();
}

void OperacaoEmLote::voltaAoInicial() {
    voltou_ = true;
    dados_->voltaAoRegistro(idInicial_);
}

} // namespace korbe::slaughter
