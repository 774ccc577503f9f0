#pragma once

#include <QString>
#include <QVariant>

namespace korbe::data {
class Query;
}

namespace korbe::slaughter {
class DetalheLote;
}

namespace korbe::anomalies {

// The anomalies of the slaughter records of the lot detail window: the list of the current
// record, the result and destination an anomaly gives, the record's main reason, and the
// database operations every command on anomalies is built from.
//
// Each operation sends its statements on the window's connection. None commits by itself: a
// command that runs several of them opens a data::Transaction around them (a record post does),
// and one on its own takes effect at once.
class HistoricoAnomalia {
public:
    explicit HistoricoAnomalia(slaughter::DetalheLote& dados);
    ~HistoricoAnomalia();
    HistoricoAnomalia(const HistoricoAnomalia&) = delete;
    HistoricoAnomalia& operator=(const HistoricoAnomalia&) = delete;

    // Reads the record list again (unless the selection column is being marked) and returns to
    // the remembered record, then the anomaly list of the current record; clears
    // p_MarcouEtiqueta.
    void AtualizaHistoricoAnomalia();

    // Fills RESULTADO_CLASSIFICACAO and, for a row not saved yet, PROCEDENCIA of the current
    // anomaly row (which must be in edit or insert state) for a reason and band; the
    // row's control point becomes vUltimoPontoControle.
    void CalculaResultadoAnomalia(const QString& brinco, const QString& motivo,
                                  const QString& banda, const QVariant& idLoteAbate);

    // The record has a stored anomaly with that reason: at CUR, CAL, CRO or without control
    // point on any band, elsewhere on exactly that band.
    bool ExisteAnomalia(const QString& motivo, const QString& banda,
                        const QVariant& idRegistroAbate);
    // Deletes the record's anomalies with that reason, on every band ("T") or on that band.
    void ExcluiAnomalia(const QString& motivo, const QString& banda,
                        const QVariant& idRegistroAbate);
    // Marks as manual exactly the rows ExcluiAnomalia would delete.
    void MarcaAnomaliaManual(const QString& motivo, const QString& banda,
                             const QVariant& idRegistroAbate);
    // Writes the record's main reason (an empty reason clears it).
    void GravaDesclassificacaoRegistro(const QString& motivo, const QVariant& idRegistroAbate);

    // The record's main reason: its first reason in priority order (typification reasons,
    // then "B#D.I.A.", then the others, each by code); empty without anomalies.
    QString MotivoPrincipal(const QVariant& idRegistroAbate);

    // Adds an anomaly (MANUAL 1; an empty band stores "AB").
    void InsereAnomalia(const QVariant& idRegistroAbate, const QString& resultado,
                        const QString& motivo, const QString& pontoControle, const QString& banda);
    // Animal-level entry of a document: registered once per document and reason.
    void InsereAnomaliaDIA(const QVariant& idDia, const QString& motivo, const QString& resultado);
    // Removes a reason from a document; its summary follows the first reason left.
    void ExcluiAnomaliaDIA(const QVariant& idDia, const QString& motivo);

    // pH classification of the record for a band: side 1 for "A", 2 for "B", 0 for any other.
    void ClassificaPH(const QVariant& idRegistroAbate, const QString& banda = QString());
    // Chronology classification of the record.
    void ClassificaCronologia(const QVariant& idRegistroAbate);

    // At least two rows of the record grid are ticked in the selection column, counted in the
    // grid's display order.
    bool VariosRegistrosSelecionados() const;

    // The window's named statements.
    data::Query* Q_VerificaDesclassificacao;
    data::Query* Q_InsereAnomalia;
    data::Query* Q_InseriAnomaliaDIA;
    data::Query* Q_ExcluiAnomaliaDIA;
    data::Query* Q_ClassificaPH;

    static const char* const VerificaDesclassificacaoSql;
    static const char* const ResultadoAnomaliaSql;

private:
    // Runs a statement on the rows of a reason and band (UPDATE or DELETE).
    void sobreAnomalias(const char* comando, const QString& motivo, const QString& banda,
                        const QVariant& idRegistroAbate);

    slaughter::DetalheLote* dados_;
};

} // namespace korbe::anomalies
