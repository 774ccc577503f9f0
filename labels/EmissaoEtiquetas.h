#pragma once

#include "labels/LayoutEtiqueta.h"
#include "platform/data/Query.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace korbe::slaughter {
class DetalheLote;
}
namespace korbe::anomalies {
class HistoricoAnomalia;
}

namespace korbe::labels {

// Marks the slaughter records of a badge (every record of that date and company whose badge
// starts with the same four characters) as printed; with Reimpressao not 0 the records already
// printed are marked as second copies instead (user and time), and a badge none of whose records
// was printed yet gets a first print.
void MarcaImpressao(const QString& Cracha, int Reimpressao, double Empresa, const QDate& DataAbate);

// The statement of a layout query S with the band and piece filter, decided on the current (first)
// row of its result Q_SQL: only a result with a column BANDA is filtered, by the bands of key 2 of
// the id-list work table when BANDA is not null and by the pieces of key 1 when it has a column
// ORIGEM that is not null. Otherwise S itself.
QString filtroBandaOrigem(const QString& S, const data::DataSet& Q_SQL);

// The label command of the lot detail window ("Imprime Etiquetas."): the port prompt, then one
// label run for each record ticked in the record grid, in the grid's order, through the window's
// progress for commands over ticked records; each printed record is then marked on the server.
// The command ends by reading the record list again with the records it printed ticked, also
// after an error, and by saying how many carcasses were printed ("Nenhuma carcaça foi
// impressa!" when none was).
class EmissaoEtiquetas {
public:
    // porta: the window's printer port field, which the prompt sets.
    EmissaoEtiquetas(slaughter::DetalheLote& dados, anomalies::HistoricoAnomalia& historico,
                     QString& porta);

    void b_ImprimeClick();

    // The query of the layout being printed and the classic layout's builder.
    data::Query Q_SQL;
    LayoutEtiqueta layout;

private:
    // One label run for the current record, the ticked row being printed (its badge, weighing and
    // reprint flag). True when its labels were sent and the record marked as printed.
    bool GeraEtiquetaCracha(const QString& Cracha);
    // Ticks the records of these ids in the selection column, the current record staying current.
    void marcaImpressos(const QVariantList& Impressos);
    // Binds the run's values, each only where the statement declares it (DATA_ABATE always).
    void ligaParametros(const QString& Cracha);
    // The classic path: the layout's lines of every row, Copias times, written on the port.
    void imprimeClassico(double LayoutId, const QString& S, int Copias, const QString& Cracha);

    slaughter::DetalheLote* dados_;
    anomalies::HistoricoAnomalia* historico_;
    QString* porta_;
};

} // namespace korbe::labels
