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
// A relevant post is one transaction, GravacaoRegistro below: it begins once the lot row has been
// read again, takes in the anomaly, weighing and identification statements of the checks, the
// record's write, the chronology check and the reclassification, and commits before the lists are
// read again. An abandoned post, a refused write or a lost connection rolls all of it back, and
// with it the window state the rules wrote (the last control point, the identification checks'
// decisions, the values the rules put in the record).
class RegrasRegistro {
public:
    // One relevant post of a record, from BeforePost to the end of AfterPost:
    //   Parada       no post under way: no transaction;
    //   Verificando  begun in BeforePost (inicia) once the lot row is read again; the checks run
    //                inside it, then the record set stores the row and raises AfterPost;
    //   Gravando     AfterPost (grava): the record's write, the chronology check and the
    //                reclassification, then conclui() commits and the post is Parada again;
    //   Recusada     the database refused the write: rolled back, and the record already shows
    //                what is stored (the reconcile handler), so the failure path leaves it.
    // Any other way out of Verificando or Gravando rolls back (desiste): a check abandoning the
    // post, an error, a lost connection, the rules going away.
    class GravacaoRegistro {
    public:
        enum class Estado { Parada, Verificando, Gravando, Recusada };

        explicit GravacaoRegistro(DetalheLote& dados);
        ~GravacaoRegistro();
        GravacaoRegistro(const GravacaoRegistro&) = delete;
        GravacaoRegistro& operator=(const GravacaoRegistro&) = delete;

        Estado estado() const { return estado_; }
        // Parada -> Verificando: the transaction begins.
        void inicia();
        // Verificando -> Gravando (a post whose checks did not begin it begins here).
        void grava();
        // Gravando -> Parada, committed. Throws DbError when the server refuses the commit (the
        // post is then rolled back).
        void conclui();
        // -> Parada, rolled back with the window state (nothing to do when Parada).
        void desiste() noexcept;
        // -> Recusada, rolled back: the write was refused and the record shown as stored.
        void recusada() noexcept;

    private:
        DetalheLote* dados_;
        std::unique_ptr<TransacaoJanela> transacao_;
        Estado estado_ = Estado::Parada;
    };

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
    GravacaoRegistro gravacao_;
    // The hooks of the handlers above on cds_Brincos; they go first.
    std::vector<data::EventToken> eventos_;
};

} // namespace korbe::slaughter
