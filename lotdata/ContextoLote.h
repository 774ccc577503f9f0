#pragma once

#include <QDate>
#include <QVariant>

namespace korbe::data {
class DataSet;
class RecordSet;
} // namespace korbe::data

namespace korbe::slaughter {

// What the lot detail window reads from the lot list behind it. Every value is read at the
// moment of use: the lot list stays open and positioned on the lot while the detail is open.
class ContextoLote {
public:
    virtual ~ContextoLote() = default;

    // The lot list's record set (`Main_CDS`), positioned on the current lot; its fields are
    // CODIGO_EMPRESA, DATA, PROPRIEDADE_RURAL, PECUARISTA, ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO,
    // SEQUENCIA, NUMERO_LOTE, SIGLA_PROCEDENCIA, UTILIZA_CRONOLOGIA, TOTAL_RECEBIDO,
    // ID_DESTINO_ABATE, ABATE_ENCERRADO.
    virtual data::RecordSet& linhaLote() = 0;

    // Reads the lot list again (the lot may have been closed meanwhile) and leaves it on lot
    // idLoteAbate. A re-reading is not a search: the rules of opening the list (the
    // unfinished-slaughter warning) do not run, and views of the list see it once, back on
    // the lot. A closed list (an earlier reading failed) is opened again.
    virtual void releLote(const QVariant& idLoteAbate) = 0;

    // The company selector's key value (a double), null when no company is chosen.
    virtual QVariant empresaSelecionada() const = 0;

    // The slaughter date selector's date, invalid when it is empty.
    virtual QDate dataSelecionada() const = 0;

    // The user's permission row (`Q_VerificaPermissao`: VISUALIZA_RASTREABILIDADE,
    // PERMITE_IMP_ETQ_MAN_BRINCO, PERMITE_REORGANIZAR_SEQ_ABATE); empty when the user has none.
    virtual data::DataSet& linhaPermissao() = 0;

    // True when the user may edit the traceability data (VISUALIZA_RASTREABILIDADE = 1).
    virtual bool permitido() const = 0;
};

} // namespace korbe::slaughter
