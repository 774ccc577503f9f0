#pragma once

#include <QString>

#include <memory>

namespace korbe::slaughter {
class DetalheLote;
}

namespace korbe::anomalies {

class EdicaoAnomalia;
class HistoricoAnomalia;

// The anomaly being copied to, or removed from, several records.
struct TMotivoDesclassificacao {
    QString SIGLA;
    QString RESULTADO;
    QString PONTO_CONTROLE;
    QString BANDA;
};

// One anomaly added to, or removed from, every record ticked in the record grid, record by
// record through the rules of a single row, with the progress shown. Each record's copy or
// removal is one transaction: a record that refuses keeps what it had, the records already done
// keep their change.
class AnomaliasEmLote {
public:
    AnomaliasEmLote(slaughter::DetalheLote& dados, HistoricoAnomalia& historico,
                    EdicaoAnomalia& edicao);
    ~AnomaliasEmLote();
    AnomaliasEmLote(const AnomaliasEmLote&) = delete;
    AnomaliasEmLote& operator=(const AnomaliasEmLote&) = delete;

    // The anomaly row just saved goes to the other ticked records. A record that refuses it
    // for an invalid or repeated reason is passed over in silence; any other refusal shows its
    // message; records the database refused are counted and named at the end.
    void CopiaParaSelecionados();
    // The current row's reason leaves the ticked records (the first row with it in each list).
    // A refused removal ends the command at that record.
    void ExcluiDosSelecionados();

    // The anomaly of the command running (null between commands).
    const TMotivoDesclassificacao* MotivoDesclassificacao() const {
        return MotivoDesclassificacao_.get();
    }

private:
    slaughter::DetalheLote* dados_;
    HistoricoAnomalia* historico_;
    EdicaoAnomalia* edicao_;
    std::unique_ptr<TMotivoDesclassificacao> MotivoDesclassificacao_;
};

// The text that reports the records a copy could not reach, with the first refusal's message.
QString relatoDeFalhas(const QString& oQue, int registros, const QString& mensagem);

} // namespace korbe::anomalies
