/*
 * Holds the lot list's SQL and the queries that answer its day-level questions: the user's
 * permissions, whether a date's traced slaughter is finished for a company, whether that date has
 * a day-wide renumbering, and the two server calls that renumber or undo it. The constructor
 * builds each statement once on one connection. Each check closes its query, rebinds date and
 * company, and reopens it. verificaAbate and lePermissao leave state that ofereceSequencia
 * combines, so both must have run before it can answer true.
 */
#include "slaughter/lots/RegrasListaLotes.h"

#include "platform/data/Query.h"

namespace korbe::slaughter {

// Lists a company's lots of one date in sequence order; the LEFT JOIN keeps lots with no
// destination (null SIGLA_PROCEDENCIA), TOTAL_RECEBIDO sums only traced pens and is null when
// there are none, and ABATE_ENCERRADO is 1 only when both the closing date and the closing user
// are set.
const char* const RegrasListaLotes::LotesSql =
    "SELECT OC.CODIGO_EMPRESA, L.DATA,\n"
    "       SUBSTR(PKG_LOTE_ABATE.PROPRIEDADE_RURAL(OC.ID_ORDEM_COMPRA_GADO), 1, 200) "
    "PROPRIEDADE_RURAL,\n"
    "       SUBSTR(PKG_LOTE_ABATE.NOME_PECUARISTA(OC.ID_ORDEM_COMPRA_GADO), 1, 200) PECUARISTA,\n"
    "       L.ID_LOTE_ABATE, OC.ID_ORDEM_COMPRA_GADO, L.SEQUENCIA, L.NUMERO_LOTE,\n"
    "       DA.SIGLA SIGLA_PROCEDENCIA, DA.UTILIZA_CRONOLOGIA,\n"
    "       (SELECT SUM(I.QUANTIDADE)\n"
    "          FROM KORBE_PEC.LOTE_ABATE_CURRAL LC, KORBE_PEC.ITEM_RECEBIMENTO_GADO I\n"
    "         WHERE LC.ID_LOTE_ABATE = L.ID_LOTE_ABATE\n"
    "           AND LC.RASTREADO = 1\n"
    "           AND I.ID_ITEM_RECEBIMENTO_GADO = LC.ID_ITEM_RECEBIMENTO_GADO) TOTAL_RECEBIDO,\n"
    "       L.ID_DESTINO_ABATE,\n"
    "       CASE WHEN L.DATA_ENCERRAMENTO IS NOT NULL AND L.USUARIO_ENCERRAMENTO IS NOT NULL\n"
    "            THEN 1 ELSE 0 END ABATE_ENCERRADO\n"
    "  FROM KORBE_PEC.LOTE_ABATE L\n"
    "  JOIN KORBE_PEC.ORDEM_COMPRA_GADO OC ON OC.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO\n"
    "  LEFT JOIN KORBE_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE = L.ID_DESTINO_ABATE\n"
    " WHERE OC.CODIGO_EMPRESA = :EMPRESA\n"
    "   AND L.DATA = :DATA\n"
    " ORDER BY L.SEQUENCIA";

// The display column pads the code to two digits with a zero, e.g. company 5 as 05, before the
// name; ORDER BY 2 sorts by that text.
const char* const RegrasListaLotes::EmpresaSql =
    "SELECT E.CODIGO_EMPRESA, TO_CHAR(E.CODIGO_EMPRESA, '09') || ' - ' || E.RAZAO_SOCIAL "
    "RAZAO_SOCIAL\n"
    "  FROM KORBE_FIS.EMPRESA E\n"
    " WHERE KORBE.PERMISSAO_EMPRESA(E.CODIGO_EMPRESA) = 1\n"
    " ORDER BY 2";

// Each row is an open lot of that slaughter date whose traced pens come from a GTA of the same
// company; an empty result is what verificaAbate reports as finished.
const char* const RegrasListaLotes::VerificaAbateSql =
    "SELECT LO.ID_LOTE_ABATE\n"
    "  FROM KORBE_PEC.ITEM_RECEBIMENTO_GADO I, KORBE_PEC.LOTE_ABATE_CURRAL L, KORBE_PEC.GTA G,\n"
    "       KORBE_PEC.LOTE_ABATE LO, KORBE_PEC.ORDEM_COMPRA_GADO OC\n"
    " WHERE L.ID_ITEM_RECEBIMENTO_GADO = I.ID_ITEM_RECEBIMENTO_GADO\n"
    "   AND L.RASTREADO = 1\n"
    "   AND G.ID_RECEBIMENTO_GADO = I.ID_RECEBIMENTO_GADO\n"
    "   AND LO.ID_LOTE_ABATE = L.ID_LOTE_ABATE\n"
    "   AND OC.ID_ORDEM_COMPRA_GADO = LO.ID_ORDEM_COMPRA_GADO\n"
    "   AND OC.CODIGO_EMPRESA = G.CODIGO_EMPRESA\n"
    "   AND OC.DATA_ABATE = :DATA_ABATE\n"
    "   AND G.CODIGO_EMPRESA = :EMPRESA\n"
    "   AND LO.DATA_ENCERRAMENTO IS NULL";

// All three permission flags come in one row; ofereceSequencia later reads the third from this
// same open row.
const char* const RegrasListaLotes::VerificaPermissaoSql =
    "SELECT F.VISUALIZA_RASTREABILIDADE, F.PERMITE_IMP_ETQ_MAN_BRINCO,\n"
    "       F.PERMITE_REORGANIZAR_SEQ_ABATE\n"
    "  FROM KORBE_RH.FUNCIONARIO F\n"
    " WHERE F.USERNAME = :USUARIO";

// Returns one row per changed record, each with the value 1, so possuiReorganizacao only needs the
// first.
const char* const RegrasListaLotes::VerificaSequenciaOrganizadaSql =
    "SELECT 1 POSSUI_REORGANIZACAO\n"
    "  FROM KORBE_PEC.REGISTRO_ABATE R, KORBE_PEC.HISTORICO_SEQ_REGISTRO_ABATE H,\n"
    "       KORBE_PEC.LOTE_ABATE L\n"
    " WHERE R.ID_REGISTRO_ABATE = H.ID_REGISTRO_ABATE\n"
    "   AND L.ID_LOTE_ABATE = R.ID_LOTE_ABATE\n"
    "   AND H.REORGANIZAR_SEQUENCIA = 1\n"
    "   AND L.DATA = :DATA_ABATE\n"
    "   AND R.CODIGO_EMPRESA = :EMPRESA";

// Both calls take DATA and CODIGO_EMPRESA, bound by executa, rather than the DATA_ABATE and
// EMPRESA names the checks use.
const char* const RegrasListaLotes::ReorganizaSeqSql =
    "CALL PKG_REGISTRO_ABATE.REORGANIZA_SEQUENCIA(:DATA, :CODIGO_EMPRESA)";

const char* const RegrasListaLotes::DesfazerReorganizacaoSql =
    "CALL PKG_REGISTRO_ABATE.DESFAZER_REORGANIZACAO_SEQ(:DATA, :CODIGO_EMPRESA)";

namespace {

// Each query is created as a child of dono and given the object name passed in.
data::Query* consulta(data::Connection& c, const char* nome, const char* sql, QObject* dono) {
    auto* q = new data::Query(c, QString::fromLatin1(sql), dono);
    q->setObjectName(QString::fromLatin1(nome));
    return q;
}

} // namespace

RegrasListaLotes::RegrasListaLotes(data::Connection& conexao, QObject* dono)
    : Q_VerificaAbate(consulta(conexao, "Q_VerificaAbate", VerificaAbateSql, dono)),
      Q_VerificaPermissao(consulta(conexao, "Q_VerificaPermissao", VerificaPermissaoSql, dono)),
      Q_VerificaSequenciaOrganizada(
          consulta(conexao, "Q_VerificaSequenciaOrganizada", VerificaSequenciaOrganizadaSql, dono)),
      Q_ReorganizaSeq(consulta(conexao, "Q_ReorganizaSeq", ReorganizaSeqSql, dono)),
      Q_DesfazerReorganizacaoSequencia(
          consulta(conexao, "Q_DesfazerReorganizacaoSequencia", DesfazerReorganizacaoSql, dono)) {}

void RegrasListaLotes::ligaEmpresa(data::Param& p, const QVariant& empresa) {
    if (empresa.isNull())
        p.clear();
    else
        p.setAsFloat(empresa.toDouble());
}

void RegrasListaLotes::lePermissao(const QString& usuario) {
    data::Query& q = *Q_VerificaPermissao;
    // Closing first makes open re-run the statement for the new user; the query is then left open
    // so ofereceSequencia and linhaPermissao can read the row later.
    q.close();
    q.paramByName(QStringLiteral("USUARIO")).setAsString(usuario);
    q.open();
    permitido_ = q.fieldByName(QStringLiteral("VISUALIZA_RASTREABILIDADE")).asInteger() == 1;
}

bool RegrasListaLotes::verificaAbate(const QDate& listada, const QVariant& empresa) {
    // Until the check answers, the day does not count as finished.
    abateTerminado_ = false;
    data::Query& q = *Q_VerificaAbate;
    q.close();
    q.paramByName(QStringLiteral("DATA_ABATE")).setAsDate(listada);
    ligaEmpresa(q.paramByName(QStringLiteral("EMPRESA")), empresa);
    q.open();
    // Empty means no open lot of the date still has traced animals; e.g. a single open lot left
    // gives false.
    abateTerminado_ = q.isEmpty();
    return abateTerminado_;
}

bool RegrasListaLotes::possuiReorganizacao(const QDate& dia, const QVariant& empresa) {
    data::Query& q = *Q_VerificaSequenciaOrganizada;
    q.close();
    q.paramByName(QStringLiteral("DATA_ABATE")).setAsDate(dia);
    ligaEmpresa(q.paramByName(QStringLiteral("EMPRESA")), empresa);
    q.open();
    // Every row carries 1, so any matching row yields true.
    return q.fieldByName(QStringLiteral("POSSUI_REORGANIZACAO")).asInteger() == 1;
}

bool RegrasListaLotes::ofereceSequencia(const QDate& dia, const QVariant& empresa) const {
    // isActive covers the case where the permission query is not open, e.g. before lePermissao has
    // run.
    const bool permite =
        Q_VerificaPermissao->isActive() &&
        Q_VerificaPermissao->fieldByName(QStringLiteral("PERMITE_REORGANIZAR_SEQ_ABATE"))
                .asInteger() == 1;
    // All four must hold; abateTerminado_ comes from the last verificaAbate and esqueceDia clears
    // it, so after a date or company change nothing is offered until the day is checked again.
    const bool temDia = dia.isValid() && !empresa.isNull();
    return temDia && abateTerminado_ && permitido_ && permite;
}

void RegrasListaLotes::reorganiza(const QDate& dia, const QVariant& empresa) {
    executa(*Q_ReorganizaSeq, dia, empresa);
}

void RegrasListaLotes::desfazReorganizacao(const QDate& dia, const QVariant& empresa) {
    executa(*Q_DesfazerReorganizacaoSequencia, dia, empresa);
}

// Runs the call with the day and company bound; nothing here catches a server error, so it reaches
// the caller of reorganiza or desfazReorganizacao.
void RegrasListaLotes::executa(data::Query& comando, const QDate& dia, const QVariant& empresa) {
    comando.paramByName(QStringLiteral("DATA")).setAsDate(dia);
    ligaEmpresa(comando.paramByName(QStringLiteral("CODIGO_EMPRESA")), empresa);
    comando.execSql();
}

} // namespace korbe::slaughter
