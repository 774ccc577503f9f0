#pragma once

#include "platform/data/RecordSet.h"
#include "platform/ui/Prompter.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace korbe::data {
class DbError;
class Query;
} // namespace korbe::data

namespace korbe::anomalies {
class HistoricoAnomalia;
}

namespace korbe::slaughter {

class DetalheLote;
class TransacaoJanela;

// The editing rules of the slaughter records of the lot detail window: the defaults of a new
// record, which posts matter, the checks and side effects before a post (closed lot, inactive
// destination, the anomaly a destination implies, the weighing, the age band), the write and
// the reclassification after it, the weighing guard of a deletion and what a refused write does.
//
// A relevant post is one transaction: it begins once the lot row has been read again, takes
// in the anomaly, weighing and identification statements of the checks, the record's write,
// the chronology check and the reclassification, and commits before the lists are read again.
// An abandoned post, a refused write or a lost connection rolls all of it back, and with it the
// window state the rules wrote (the last control point, the identification checks' decisions,
// the values the rules put in the record).
class RegrasRegistro {
public:
    RegrasRegistro(DetalheLote& dados, anomalies::HistoricoAnomalia& historico);
    ~RegrasRegistro();
    RegrasRegistro(const RegrasRegistro&) = delete;
    RegrasRegistro& operator=(const RegrasRegistro&) = delete;

    // A post is relevant: an inserted record, or an edited one whose watched columns differ
    // from what was read.
    static bool HouveAlteracaoRelevante(const data::RecordSet& registro);
    // The columns whose change makes a post relevant, in the order they are compared.
    static const QStringList& colunasRelevantes();

    // Record set events.
    void cds_BrincosAfterInsert(data::RecordSet& DataSet);
    void cds_BrincosBeforePost(data::RecordSet& DataSet);
    void cds_BrincosAfterPost(data::RecordSet& DataSet);
    void cds_BrincosBeforeDelete(data::RecordSet& DataSet);
    void cds_BrincosAfterDelete(data::RecordSet& DataSet);
    data::ReconcileAction cds_BrincosReconcileError(data::RecordSet& DataSet,
                                                    const data::DbError& E,
                                                    data::UpdateKind UpdateKind);

    // Abandons the post with one message: the post's transaction rolls back first (no row stays
    // locked while the message is on screen), then the message, then `depois` (cancelling the
    // edit, where a rule does), then the silent abort that vetoes the post.
    [[noreturn]] void recusa(const ui::Prompt& mensagem, const std::function<void()>& depois = {});

    // Statements of the rules.
    data::Query* Q_SequencialAbate;
    data::Query* Q_Desclassificacao;
    data::Query* Q_Destino;
    data::Query* Q_MotivoDesclassifica;
    data::Query* Q_ValidaIdade;
    data::Query* Q_VerificaCronologia;

private:
    // Steps of the checks before a post in edit state.
    void verificaDestino(data::RecordSet& registro, bool bandaB);
    void verificaIdade(data::RecordSet& registro);
    // The reason and control point a destination implies (Q_Desclassificacao opened for it).
    void abreDesclassificacao(const QVariant& idTipificacao);
    // After a failure of the write or the reclassification: the client drops what the
    // database did not keep and shows the record as it is stored.
    void descartaAlteracoes(data::RecordSet& registro);
    bool parametroPorBanda() const;
    bool abateEncerrado() const;

    DetalheLote* dados_;
    anomalies::HistoricoAnomalia* historico_;
    std::unique_ptr<TransacaoJanela> transacao_;
    bool reconciliado_ = false;
    // The hooks of the handlers above on cds_Brincos; they go first.
    std::vector<data::EventToken> eventos_;
};

} // namespace korbe::slaughter
