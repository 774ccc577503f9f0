#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace korbe::data {
class Query;
class RecordSet;
} // namespace korbe::data

namespace korbe::anomalies {
class HistoricoAnomalia;
}

namespace korbe::slaughter {

class DetalheLote;

// The commands beside the record grid of the lot detail window: moving a record forward or
// back in the slaughter order, the selection column (one click, mark all, unmark all, invert)
// and the deletion of the marked records. Grid rows are matched to records by their badge.
class SelecaoRegistros {
public:
    SelecaoRegistros(DetalheLote& dados, anomalies::HistoricoAnomalia& historico);
    ~SelecaoRegistros();
    SelecaoRegistros(const SelecaoRegistros&) = delete;
    SelecaoRegistros& operator=(const SelecaoRegistros&) = delete;

    // Sequence moves: the database moves the record, the records are read again and the same
    // record made current.
    void b_AdiantaSeqClick();
    void b_RetardaSeqClick();
    // A click in the selection column changed the mark of the current record: it is posted
    // (which writes nothing).
    void cbEtiquetasPropertiesEditValueChanged();
    // The marks of every row the grid shows: set, cleared, or turned over.
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();
    // Deletes the marked records, after asking; a marked record with a weighing stops it.
    void b_ExcluiClick();

    data::Query* Q_AdiantaSequencia;
    data::Query* Q_RetardaSequencia;

    static const char* const ExcluiMarcadosSql;

private:
    enum class Marca { Todos, Nenhum, Inverte };
    void marca(Marca como);
    void move(data::Query& procedimento);
    // The records of the rows the grid shows, in its order (-1 where a row's badge finds no
    // record), and how each row's mark reads.
    QList<int> registrosDasLinhas(QList<bool>* marcadas = nullptr) const;

    DetalheLote* dados_;
    anomalies::HistoricoAnomalia* historico_;
};

} // namespace korbe::slaughter
