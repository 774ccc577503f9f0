#pragma once

#include <QString>

// The statements of the lot detail's data: the record list and the lists that follow its current
// record, the candidate and reference lists, and the single-row readings of the opening. They
// are kept here together so that a change to what the detail reads is made in one place; the
// rule classes keep the statements of their own commands beside them.
namespace korbe::slaughter::consultas {

// The slaughter records of one lot (:ID_LOTE_ABATE), in slaughter order.
extern const char* const BrincosSql;
// The anomalies of one record (:id_registro_abate), band A and both bands first, then band B.
QString historicoAnomaliaSql();
// The quality occurrences of one record (:ID_REGISTRO_ABATE) and the occurrence catalogue.
extern const char* const OcorrenciaQualidadeSql;
extern const char* const OcorrenciaSql;
// The candidates of the DIA and ear-tag columns for the current record.
extern const char* const DiaSql;
extern const char* const NumeroBrincoSql;
// The reference lists of the record grid's columns.
extern const char* const IdadeSql;
extern const char* const RacaSql;
extern const char* const TipificacaoSql;
extern const char* const PontoControleSql;
// The single-row readings: the company's parameters, its cattle purchase parameters and the
// traceability abbreviations of a destination.
extern const char* const ParametrosSql;
extern const char* const ParametrosCompraGadoSql;
extern const char* const SiglaRastreabilidadeSql;

} // namespace korbe::slaughter::consultas
