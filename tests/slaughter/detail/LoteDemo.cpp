/*
 * Gives the detail window the lot context it would get from the lot list. Main_QRY runs the lot
 * list's statement and passes its rows through the provider Main_DSP into the record set Main_CDS,
 * which the window reads as the lot row. Q_VerificaPermissao holds the session user's permission
 * row. abre opens the list for a company and date and moves to one lot. carregaPermissao is called
 * once the connection is logged in, since it reads the user from the session.
 */
#include "LoteDemo.h"

#include "framework/SharedRoutines.h"

#include <stdexcept>

namespace korbe::test {

namespace {

// :EMPRESA and :DATA are bound in abre. Rows come ordered by SEQUENCIA. ABATE_ENCERRADO is 1 only
// when both the closing date and the closing user are set.
const char* const LotesSql = R"(SELECT OC.CODIGO_EMPRESA,
       L.DATA,
       SUBSTR(PKG_LOTE_ABATE.PROPRIEDADE_RURAL(OC.ID_ORDEM_COMPRA_GADO), 1, 200) PROPRIEDADE_RURAL,
       SUBSTR(PKG_LOTE_ABATE.NOME_PECUARISTA(OC.ID_ORDEM_COMPRA_GADO), 1, 200) PECUARISTA,
       L.ID_LOTE_ABATE,
       OC.ID_ORDEM_COMPRA_GADO,
       L.SEQUENCIA,
       L.NUMERO_LOTE,
       DA.SIGLA SIGLA_PROCEDENCIA,
       DA.UTILIZA_CRONOLOGIA,
       (SELECT SUM(I.QUANTIDADE)
          FROM KORBE_PEC.LOTE_ABATE_CURRAL LC
          JOIN KORBE_PEC.ITEM_RECEBIMENTO_GADO I ON I.ID_ITEM_RECEBIMENTO_GADO = LC.ID_ITEM_RECEBIMENTO_GADO
         WHERE LC.ID_LOTE_ABATE = L.ID_LOTE_ABATE
           AND LC.RASTREADO = 1) TOTAL_RECEBIDO,
       L.ID_DESTINO_ABATE,
       CASE WHEN L.DATA_ENCERRAMENTO IS NOT NULL AND L.USUARIO_ENCERRAMENTO IS NOT NULL THEN 1 ELSE 0 END ABATE_ENCERRADO
  FROM KORBE_PEC.LOTE_ABATE L
  JOIN KORBE_PEC.ORDEM_COMPRA_GADO OC ON OC.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
  LEFT JOIN KORBE_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE = L.ID_DESTINO_ABATE
 WHERE OC.CODIGO_EMPRESA = :EMPRESA
   AND L.DATA = :DATA
 ORDER BY L.SEQUENCIA)";

// :USUARIO is bound in carregaPermissao to the database user of the session.
const char* const PermissaoSql = R"(SELECT VISUALIZA_RASTREABILIDADE,
       PERMITE_IMP_ETQ_MAN_BRINCO,
       PERMITE_REORGANIZAR_SEQ_ABATE
  FROM KORBE_RH.FUNCIONARIO
 WHERE USERNAME = :USUARIO)";

} // namespace

// Main_DSP wraps Main_QRY, and the body links Main_CDS to it as provider. Both queries use the
// connection passed in.
LoteDemo::LoteDemo(data::Connection& connection)
    : Main_QRY(connection, QString::fromUtf8(LotesSql)), Main_DSP(Main_QRY),
      Q_VerificaPermissao(connection, QString::fromUtf8(PermissaoSql)) {
    Main_QRY.setObjectName(QStringLiteral("Main_QRY"));
    Main_CDS.setObjectName(QStringLiteral("Main_CDS"));
    Main_CDS.setProvider(&Main_DSP);
    Q_VerificaPermissao.setObjectName(QStringLiteral("Q_VerificaPermissao"));
}

void LoteDemo::abre(const QVariant& empresa, const QDate& data, double idLoteAbate) {
    empresa_ = empresa;
    data_ = data;
    // Closed first so the new parameter values take effect when the set opens again.
    Main_CDS.close();
    Main_QRY.paramByName(QStringLiteral("EMPRESA")).setValue(empresa);
    Main_QRY.paramByName(QStringLiteral("DATA")).setAsDate(data);
    Main_CDS.open();
    // Throws when the lot is not on that company's list for that date.
    if (!Main_CDS.locate(QStringLiteral("ID_LOTE_ABATE"), idLoteAbate))
        throw std::runtime_error("lote não listado");
}

// An active set is refreshed in place, otherwise it is opened. If the lot is no longer listed,
// locate's result is ignored and no error is raised.
void LoteDemo::releLote(const QVariant& idLoteAbate) {
    if (Main_CDS.isActive())
        Main_CDS.refresh();
    else
        Main_CDS.open();
    Main_CDS.locate(QStringLiteral("ID_LOTE_ABATE"), idLoteAbate);
}

void LoteDemo::carregaPermissao() {
    // Closed and reopened so a user who logged in anew gets their own row.
    Q_VerificaPermissao.close();
    Q_VerificaPermissao.paramByName(QStringLiteral("USUARIO")).setAsString(UsuarioBanco());
    Q_VerificaPermissao.open();
}

// False when the query was never opened or the user has no row, so permission is never assumed
// without a row.
bool LoteDemo::permitido() const {
    return Q_VerificaPermissao.isActive() && !Q_VerificaPermissao.isEmpty() &&
           Q_VerificaPermissao.fieldByName(QStringLiteral("VISUALIZA_RASTREABILIDADE"))
                   .asInteger() == 1;
}

} // namespace korbe::test
