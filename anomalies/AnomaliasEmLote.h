#pragma once

#include <QString>

namespace korbe::slaughter {
class DetalheLote;
}

namespace korbe::anomalies {

class EdicaoAnomalia;
class HistoricoAnomalia;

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

private:
    slaughter::DetalheLote* dados_;
    HistoricoAnomalia* historico_;
    EdicaoAnomalia* edicao_;
};

// The text that reports the records a copy could not reach, with the first refusal's message.
QString relatoDeFalhas(const QString& oQue, int registros, const QString& mensagem);

} // namespace korbe::anomalies
