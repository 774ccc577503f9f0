#include "anomalies/AnomaliasEmLote.h"

#include "anomalies/EdicaoAnomalia.h"
#include "anomalies/HistoricoAnomalia.h"
#include "lotdata/DetalheLote.h"
#include "lotdata/OperacaoEmLote.h"
#include "lotdata/TransacaoJanela.h"
#include "platform/data/RecordSet.h"
#include "platform/ui/Prompter.h"

#include <QScopeGuard>

namespace korbe::anomalies {

using slaughter::DetalheLote;
using slaughter::OperacaoEmLote;

QString relatoDeFalhas(const QString& oQue, int registros, const QString& mensagem) {
    return QStringLiteral("%1 não foi gravada em %2 registro(s): %3")
        .arg(oQue)
        .arg(registros)
        .arg(mensagem);
}

AnomaliasEmLote::AnomaliasEmLote(DetalheLote& dados, HistoricoAnomalia& historico,
                                 EdicaoAnomalia& edicao)
    : dados_(&dados), historico_(&historico), edicao_(&edicao) {
    edicao.copiaParaSelecionados = [this] { CopiaParaSelecionados(); };
    edicao.excluiDosSelecionados = [this] { ExcluiDosSelecionados(); };
}

AnomaliasEmLote::~AnomaliasEmLote() {
    edicao_->copiaParaSelecionados = nullptr;
    edicao_->excluiDosSelecionados = nullptr;
}

void AnomaliasEmLote::CopiaParaSelecionados() {
    DetalheLote& d = *dados_;
    data::RecordSet& linha = d.cds_HistoricoAnomalia();
    data::RecordSet& registro = d.cds_Brincos();
    // The copy holds the window's input and shows its progress until it ends.
    OperacaoEmLote operacao(d, QStringLiteral("Gerando Anomalias"));
    // The source row's reason, read before the walk makes other records current.
    MotivoDesclassificacao_ = std::make_unique<TMotivoDesclassificacao>(TMotivoDesclassificacao{
        linha.fieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).asString(),
        linha.fieldByName(QStringLiteral("RESULTADO_CLASSIFICACAO")).asString(),
        linha.fieldByName(QStringLiteral("PONTO_CONTROLE")).asString(),
        linha.fieldByName(QStringLiteral("BANDA")).asString()});
    const auto fim = qScopeGuard([this] { MotivoDesclassificacao_.reset(); });
    const TMotivoDesclassificacao copia = *MotivoDesclassificacao_;
    int recusados = 0;
    QString primeiraRecusa;
    // Each ticked record gets the anomaly as a row of its own, saved on its own.
    operacao.percorre([&](const QVariant& idRegistro) {
        const DetalheLote::CopiaDeLinha copiando(d);
        // Every step of the record is in its transaction and under its guard: a step that fails
        // (the new row's set-up, its save, the animal-level entry) drops the row it left open,
        // which the next change of record would otherwise post.
        try {
            slaughter::TransacaoJanela transacao(d);
            const auto aberta = qScopeGuard([&linha] {
                if (linha.isEditing())
                    linha.cancel();
            });
            linha.append();
            linha.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(idRegistro);
            linha.fieldByName(QStringLiteral("RESULTADO_CLASSIFICACAO"))
                .setAsString(copia.RESULTADO);
            linha.fieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).setAsString(copia.SIGLA);
            linha.fieldByName(QStringLiteral("PONTO_CONTROLE")).setAsString(copia.PONTO_CONTROLE);
            linha.fieldByName(QStringLiteral("BANDA")).setAsString(copia.BANDA);
            d.anotaPontoControle(copia.PONTO_CONTROLE);
            linha.post();
            // The animal-level entry of a pen anomaly, once the record holds the copy.
            const QVariant idDia = registro.value(QStringLiteral("ID_DIA"));
            if (copia.PONTO_CONTROLE == QLatin1String("CUR") && !idDia.isNull() &&
                idDia.toDouble() > 0)
                historico_->InsereAnomaliaDIA(idDia, copia.SIGLA, copia.RESULTADO);
            transacao.commit();
        } catch (const data::SilentAbort&) {
            return; // refused by a check (its message, if any, was shown)
        } catch (const data::DbError& e) {
            if (e.connectionLost())
                throw;
            if (recusados++ == 0)
                primeiraRecusa = e.message();
        }
    });
    if (recusados > 0)
        ui::prompter().error(
            relatoDeFalhas(QStringLiteral("A anomalia"), recusados, primeiraRecusa));
}

void AnomaliasEmLote::ExcluiDosSelecionados() {
    DetalheLote& d = *dados_;
    data::RecordSet& linha = d.cds_HistoricoAnomalia();
    // A pending edit of the record is saved before its anomalies change.
    if (d.cds_Brincos().isEditing())
        d.cds_Brincos().post();
    // The removal from every ticked record is confirmed first.
    if (ui::prompter().confirm(QStringLiteral(
            "Deseja excluir esta anomalia para todos os resgistros selecionados?")) !=
        ui::Answer::Yes)
        return;
    // An open row without a reason is only dropped: there is nothing stored to remove.
    if (linha.isEditing() &&
        linha.fieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).asString().isEmpty()) {
        linha.cancel();
        return;
    }
    // The reason to remove, read before the walk makes other records current.
    MotivoDesclassificacao_ = std::make_unique<TMotivoDesclassificacao>();
    MotivoDesclassificacao_->SIGLA =
        linha.fieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).asString();
    MotivoDesclassificacao_->RESULTADO =
        linha.fieldByName(QStringLiteral("RESULTADO_CLASSIFICACAO")).asString();
    // Each ticked record that has the reason loses it, with the window's progress shown.
    const auto fim = qScopeGuard([this] { MotivoDesclassificacao_.reset(); });
    const QString motivo = MotivoDesclassificacao_->SIGLA;
    OperacaoEmLote operacao(d, QStringLiteral("Apagando Anomalias"));
    operacao.percorre([&](const QVariant&) {
        if (!linha.locate(QStringLiteral("MOTIVO_DESCLASSIFICACAO"), motivo))
            return; // the record does not have it
        if (!edicao_->ExcluiLinhaAtual(false))
            throw data::SilentAbort(); // a refused record ends the command
    });
}

} // namespace korbe::anomalies
