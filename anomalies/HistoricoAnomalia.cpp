/*
 * Carries out the anomaly operations as parameterised statements on the lot detail window's
 * connection: each call binds its parameters by name, then either opens the query to read rows or
 * executes it. Five statements are registered once with the window in the constructor and rebound
 * on every call; the others are built anew per call. Deletion and manual marking share one row
 * filter, so both reach the same rows. CalculaResultadoAnomalia reads and writes the current row
 * of cds_HistoricoAnomalia and the current record of cds_Brincos, so both must already point at
 * the row and record in question.
 */
#include "anomalies/HistoricoAnomalia.h"

#include "lotdata/DetalheLote.h"
#include "platform/data/Query.h"
#include "platform/data/RecordSet.h"

namespace korbe::anomalies {

using slaughter::DetalheLote;

// Reasons in priority order: the typifications' reasons, then "B#D.I.A.", then every reason
// that is no typification's ("B#D.I.A." again among them); each group by code.
const char* const HistoricoAnomalia::VerificaDesclassificacaoSql =
    R"(SELECT /*PRG# 7570*/ X.MOTIVO_DESCLASSIFICACAO
  FROM (SELECT 1 GRUPO, H.MOTIVO_DESCLASSIFICACAO
          FROM KORBE_PEC.HISTORICO_ANOMALIA H
         WHERE H.ID_REGISTRO_ABATE = :id_registro_abate
           AND H.MOTIVO_DESCLASSIFICACAO IN (SELECT T.MOTIVO_DESCLASSIFICACAO
                                               FROM KORBE_PEC.TIPIFICACAO_GADO T)
        UNION
        SELECT 2 GRUPO, H.MOTIVO_DESCLASSIFICACAO
          FROM KORBE_PEC.HISTORICO_ANOMALIA H
         WHERE H.ID_REGISTRO_ABATE = :id_registro_abate
           AND H.MOTIVO_DESCLASSIFICACAO = 'B#D.I.A.'
        UNION
        SELECT 3 GRUPO, H.MOTIVO_DESCLASSIFICACAO
          FROM KORBE_PEC.HISTORICO_ANOMALIA H
         WHERE H.ID_REGISTRO_ABATE = :id_registro_abate
           AND H.MOTIVO_DESCLASSIFICACAO NOT IN (SELECT T.MOTIVO_DESCLASSIFICACAO
                                                   FROM KORBE_PEC.TIPIFICACAO_GADO T
                                                  WHERE T.MOTIVO_DESCLASSIFICACAO IS NOT NULL)) X
 ORDER BY X.GRUPO, X.MOTIVO_DESCLASSIFICACAO COLLATE "C")";

// The effect of a reason at the lot's destination, the destination's description and the
// description of the destination the carcass falls to at the row's control point and band.
const char* const HistoricoAnomalia::ResultadoAnomaliaSql =
    R"(SELECT /*PRG# 7570*/ DM.RESULTADO_CLASSIFICACAO,
       DM.DESCLASSIFICA,
       D.DESCRICAO,
       COALESCE((SELECT DR.DESCRICAO
                   FROM KORBE_PEC.DESTINO_ABATE DR
                  WHERE DR.ID_DESTINO_ABATE =
                        PKG_HISTORICO_ANOMALIA.RETORNA_PROXIMA_PROCEDENCIA(
                            :ID_REGISTRO_ABATE, :PONTO_CONTROLE, :MOTIVO, 0, :BANDA)),
                D.DESCRICAO) DESCRICAO_REBAIXADA
  FROM KORBE_PEC.DESTINO_ABATE_MOTIVO DM
  JOIN KORBE_PEC.DESTINO_ABATE D ON D.ID_DESTINO_ABATE = DM.ID_DESTINO_ABATE
  JOIN KORBE_PEC.LOTE_ABATE L ON L.ID_DESTINO_ABATE = D.ID_DESTINO_ABATE
 WHERE DM.MOTIVO_DESCLASSIFICACAO = :MOTIVO
   AND L.ID_LOTE_ABATE = :ID_LOTE_ABATE)";

namespace {

// The row's key is the server's next one (the insert trigger gives it to a row without key).
const char* const InsereAnomaliaSql =
    R"(INSERT /*PRG# 7570*/ INTO KORBE_PEC.HISTORICO_ANOMALIA
       (ID_REGISTRO_ABATE, RESULTADO_CLASSIFICACAO, MOTIVO_DESCLASSIFICACAO, PONTO_CONTROLE,
        BANDA, MANUAL)
VALUES (:ID_REGISTRO_ABATE, :RESULTADO_CLASSIFICACAO, :motivo_desclassificacao, :ponto_controle,
        COALESCE(CAST(:banda AS VARCHAR), 'AB'), 1))";
// Runs the package procedure that records the reason at the animal-document level, with the row's
// result.
const char* const InseriAnomaliaDiaSql =
    "CALL /*PRG# 7570*/ PKG_HISTORICO_ANOMALIA.INSERE_ANOMALIA_DIA(:ID_DIA, :MOTIVO, "
    ":RESULTADO_CLASSIFICACAO)";
// The package procedure that takes a reason off a document.
const char* const ExcluiAnomaliaDiaSql =
    "CALL /*PRG# 7570*/ PKG_HISTORICO_ANOMALIA.EXCLUI_ANOMALIA_DIA(:ID_DIA, "
    ":MOTIVO_DESCLASSIFICACAO)";
// The package procedure that classifies the record's pH; :BANDA receives the side number
// ClassificaPH derives from the band.
const char* const ClassificaPhSql =
    "CALL /*PRG# 7570*/ PKG_REGISTRO_ABATE.CLASSIFICA_PH(:P_ID_REGISTRO_ABATE, :BANDA)";
const char* const ClassificaCronologiaSql =
    "CALL /*PRG# 7570*/ PKG_REGISTRO_ABATE.CLASSIFICA_CRONOLOGIA(:id_registro_abate)";
// The band test is skipped for rows at CUR, CAL or CRO that carry any band; COALESCE counts a row
// without a control point as CUR. For example, a row at CAL on band "A" matches a check for band
// "B", but a row at any other point on "A" matches only "A". LIMIT 1 stops at the first match,
// because only existence is needed.
const char* const ExisteAnomaliaSql =
    R"(SELECT /*PRG# 7570*/ 1
  FROM KORBE_PEC.HISTORICO_ANOMALIA H
 WHERE H.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE
   AND H.MOTIVO_DESCLASSIFICACAO = :MOTIVO
   AND ((COALESCE(H.PONTO_CONTROLE, 'CUR') IN ('CUR', 'CAL', 'CRO') AND H.BANDA IS NOT NULL)
        OR H.BANDA = :BANDA)
 LIMIT 1)";
// Sets the record's main reason column to whatever reason is bound, including an empty one.
const char* const GravaDesclassificacaoSql =
    R"(UPDATE /*PRG# 7570*/ KORBE_PEC.REGISTRO_ABATE
   SET MOTIVO_DESCLASSIFICACAO = :MOTIVO
 WHERE ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE)";

// The rows of a reason on a record, on every band ("T") or on one band.
const char* const FiltroAnomaliasSql = R"( KORBE_PEC.HISTORICO_ANOMALIA
 WHERE ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE
   AND MOTIVO_DESCLASSIFICACAO = :MOTIVO
   AND (:BANDA = 'T' OR BANDA = :BANDA))";

// The statement texts are UTF-8 literals, so this turns them into QString.
QString texto(const char* sql) {
    return QString::fromUtf8(sql);
}

} // namespace

// dados_ is kept as a pointer and used by every operation, so the DetalheLote must outlive this
// object.
HistoricoAnomalia::HistoricoAnomalia(DetalheLote& dados) : dados_(&dados) {
    Q_VerificaDesclassificacao =
        dados.consulta("Q_VerificaDesclassificacao", VerificaDesclassificacaoSql);
    Q_InsereAnomalia = dados.consulta("Q_InsereAnomalia", InsereAnomaliaSql);
    Q_InseriAnomaliaDIA = dados.consulta("Q_InseriAnomaliaDIA", InseriAnomaliaDiaSql);
    Q_ExcluiAnomaliaDIA = dados.consulta("Q_ExcluiAnomaliaDIA", ExcluiAnomaliaDiaSql);
    Q_ClassificaPH = dados.consulta("Q_ClassificaPH", ClassificaPhSql);
}

HistoricoAnomalia::~HistoricoAnomalia() = default;

void HistoricoAnomalia::AtualizaHistoricoAnomalia() {
    DetalheLote& d = *dados_;
    // While the selection column is being marked, the record list is not reloaded, so the ticks
    // are not lost.
    if (!d.p_MarcouEtiqueta()) {
        // Closing remembers the current record in id_registro_abate.
        d.cds_Brincos().close();
        d.cds_Brincos().open();
        // After the reopen, the cursor moves back to the remembered record, so the anomaly list
        // below follows that record and not the first one.
        d.cds_Brincos().locate(QStringLiteral("ID_REGISTRO_ABATE"), d.id_registro_abate());
    }
    d.ReabreHistoricoAnomalia();
    // Runs in both branches, so the marking flag is cleared even when the reload was skipped.
    d.encerraMarcacao();
}

void HistoricoAnomalia::CalculaResultadoAnomalia(const QString& brinco, const QString& motivo,
                                                 const QString& banda,
                                                 const QVariant& idLoteAbate) {
    DetalheLote& d = *dados_;
    data::RecordSet& anomalia = d.cds_HistoricoAnomalia();
    const QString ponto = anomalia.fieldByName(QStringLiteral("PONTO_CONTROLE")).asString();

    data::Query q(d.connection(), texto(ResultadoAnomaliaSql));
    // The record comes from the current row of cds_Brincos, whereas the lot is passed in; the
    // subquery uses the record, point and band to find the destination the carcass falls to.
    q.paramByName(QStringLiteral("ID_REGISTRO_ABATE"))
        .setValue(d.cds_Brincos().value(QStringLiteral("ID_REGISTRO_ABATE")));
    q.paramByName(QStringLiteral("PONTO_CONTROLE")).setAsString(ponto);
    q.paramByName(QStringLiteral("MOTIVO")).setAsString(motivo);
    q.paramByName(QStringLiteral("BANDA")).setAsString(banda);
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(idLoteAbate);
    q.open();

    // The point is noted before the result is worked out, whatever the query returns.
    d.anotaPontoControle(ponto);

    // There is a row only when the lot's destination has an entry for this reason.
    const bool efeito = !q.isEmpty();
    // An effect alone is not enough: only DESCLASSIFICA = 1 takes the destination's result.
    const bool desclassifica =
        efeito && q.fieldByName(QStringLiteral("DESCLASSIFICA")).asInteger() == 1;
    QString resultado;
    // Three cases. A disqualifying reason gives the destination's result. Otherwise a tag carrying
    // the NR or SB traceability acronym gives "NR", and any other tag gives "EX". For example, a
    // reason with no entry at the destination on an NR tag yields "NR".
    if (desclassifica)
        resultado = q.fieldByName(QStringLiteral("RESULTADO_CLASSIFICACAO")).asString();
    else if (slaughter::TSiglaRastreabilidade::eh(brinco, d.SiglaRastreabilidade().NR) ||
             slaughter::TSiglaRastreabilidade::eh(brinco, d.SiglaRastreabilidade().SB))
        resultado = QStringLiteral("NR");
    else
        resultado = QStringLiteral("EX");
    anomalia.fieldByName(QStringLiteral("RESULTADO_CLASSIFICACAO")).setAsString(resultado);

    // A row that is already stored keeps its PROCEDENCIA; only a new row gets one.
    if (anomalia.state() != data::RecordState::Insert)
        return;
    QString procedencia;
    if (efeito) {
        // A non-null, non-zero REBAIXAMENTO_PROCEDENCIA selects the downgraded destination. That
        // description falls back to the lot destination's own description when the package
        // function finds none. With the parameter null or 0, the lot destination's description is
        // used.
        const QVariant rebaixamento = d.parametro(QStringLiteral("REBAIXAMENTO_PROCEDENCIA"));
        procedencia = !rebaixamento.isNull() && rebaixamento.toDouble() != 0
                          ? q.fieldByName(QStringLiteral("DESCRICAO_REBAIXADA")).asString()
                          : q.fieldByName(QStringLiteral("DESCRICAO")).asString();
    }
    // Without an effect at the destination, a new row's PROCEDENCIA is set to an empty string.
    anomalia.fieldByName(QStringLiteral("PROCEDENCIA")).setAsString(procedencia);
}

bool HistoricoAnomalia::ExisteAnomalia(const QString& motivo, const QString& banda,
                                       const QVariant& idRegistroAbate) {
    // Built per call rather than registered, so concurrent uses do not share parameters.
    data::Query q(dados_->connection(), texto(ExisteAnomaliaSql));
    q.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(idRegistroAbate);
    q.paramByName(QStringLiteral("MOTIVO")).setAsString(motivo);
    q.paramByName(QStringLiteral("BANDA")).setAsString(banda);
    q.open();
    return !q.isEmpty();
}

void HistoricoAnomalia::sobreAnomalias(const char* comando, const QString& motivo,
                                       const QString& banda, const QVariant& idRegistroAbate) {
    // The filter text begins with the table name, so the command must end just before it, as in
    // "DELETE ... FROM".
    data::Query q(dados_->connection(), texto(comando) + texto(FiltroAnomaliasSql));
    q.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(idRegistroAbate);
    q.paramByName(QStringLiteral("MOTIVO")).setAsString(motivo);
    // "T" makes the band condition true for every band; any other value must equal the stored
    // BANDA.
    q.paramByName(QStringLiteral("BANDA")).setAsString(banda);
    q.execSql();
}

void HistoricoAnomalia::ExcluiAnomalia(const QString& motivo, const QString& banda,
                                       const QVariant& idRegistroAbate) {
    // Deletes every row the shared filter selects; a record without matching rows is left
    // unchanged.
    sobreAnomalias("DELETE /*PRG# 7570*/ FROM", motivo, banda, idRegistroAbate);
}

void HistoricoAnomalia::MarcaAnomaliaManual(const QString& motivo, const QString& banda,
                                            const QVariant& idRegistroAbate) {
    // The filter follows the table name: "UPDATE <table> SET ..." does not fit, so the rows are
    // named through their key.
    data::Query q(dados_->connection(),
                  QStringLiteral("UPDATE /*PRG# 7570*/ KORBE_PEC.HISTORICO_ANOMALIA SET MANUAL = 1"
                                 " WHERE ID_HISTORICO_ANOMALIA IN (SELECT ID_HISTORICO_ANOMALIA "
                                 "FROM") +
                      texto(FiltroAnomaliasSql) + QStringLiteral(")"));
    // The same three parameters as in sobreAnomalias, because the subquery uses the same filter.
    q.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(idRegistroAbate);
    q.paramByName(QStringLiteral("MOTIVO")).setAsString(motivo);
    q.paramByName(QStringLiteral("BANDA")).setAsString(banda);
    q.execSql();
}

void HistoricoAnomalia::GravaDesclassificacaoRegistro(const QString& motivo,
                                                      const QVariant& idRegistroAbate) {
    data::Query q(dados_->connection(), texto(GravaDesclassificacaoSql));
    q.paramByName(QStringLiteral("MOTIVO")).setAsString(motivo);
    q.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(idRegistroAbate);
    q.execSql();
}

QString HistoricoAnomalia::MotivoPrincipal(const QVariant& idRegistroAbate) {
    // The registered query is closed before rebinding and closed again after reading, so every
    // call starts from a closed query with fresh parameters.
    data::Query& q = *Q_VerificaDesclassificacao;
    q.close();
    q.paramByName(QStringLiteral("id_registro_abate")).setValue(idRegistroAbate);
    q.open();
    // The first row of the ordered result is the main reason; with no anomalies, an empty QString
    // is returned.
    const QString motivo =
        q.isEmpty() ? QString()
                    : q.fieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).asString();
    q.close();
    return motivo;
}

void HistoricoAnomalia::InsereAnomalia(const QVariant& idRegistroAbate, const QString& resultado,
                                       const QString& motivo, const QString& pontoControle,
                                       const QString& banda) {
    // The key is not bound: the insert trigger assigns it, and MANUAL is always 1 here.
    data::Query& q = *Q_InsereAnomalia;
    q.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(idRegistroAbate);
    q.paramByName(QStringLiteral("RESULTADO_CLASSIFICACAO")).setAsString(resultado);
    q.paramByName(QStringLiteral("motivo_desclassificacao")).setAsString(motivo);
    q.paramByName(QStringLiteral("ponto_controle")).setAsString(pontoControle);
    q.paramByName(QStringLiteral("banda")).setAsString(banda);
    q.execSql();
}

void HistoricoAnomalia::InsereAnomaliaDIA(const QVariant& idDia, const QString& motivo,
                                          const QString& resultado) {
    // Reuses the registered statement; the procedure decides what one document and reason hold.
    data::Query& q = *Q_InseriAnomaliaDIA;
    q.paramByName(QStringLiteral("ID_DIA")).setValue(idDia);
    q.paramByName(QStringLiteral("MOTIVO")).setAsString(motivo);
    q.paramByName(QStringLiteral("RESULTADO_CLASSIFICACAO")).setAsString(resultado);
    q.execSql();
}

void HistoricoAnomalia::ExcluiAnomaliaDIA(const QVariant& idDia, const QString& motivo) {
    // Reuses the registered statement; the parameter name matches the procedure call's.
    data::Query& q = *Q_ExcluiAnomaliaDIA;
    q.paramByName(QStringLiteral("ID_DIA")).setValue(idDia);
    q.paramByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).setAsString(motivo);
    q.execSql();
}

void HistoricoAnomalia::ClassificaPH(const QVariant& idRegistroAbate, const QString& banda) {
    data::Query& q = *Q_ClassificaPH;
    q.paramByName(QStringLiteral("P_ID_REGISTRO_ABATE")).setValue(idRegistroAbate);
    // For example, "A" gives 1 and "B" gives 2; the default empty band, or "AB", gives 0.
    const int lado = banda == QLatin1String("A") ? 1 : (banda == QLatin1String("B") ? 2 : 0);
    q.paramByName(QStringLiteral("BANDA")).setAsInteger(lado);
    q.execSql();
}

void HistoricoAnomalia::ClassificaCronologia(const QVariant& idRegistroAbate) {
    // Built per call rather than registered, unlike ClassificaPH.
    data::Query q(dados_->connection(), texto(ClassificaCronologiaSql));
    q.paramByName(QStringLiteral("id_registro_abate")).setValue(idRegistroAbate);
    q.execSql();
}

bool HistoricoAnomalia::VariosRegistrosSelecionados() const {
    int marcados = 0;
    // Walks the rows in the grid's display order and returns as soon as the second ticked one is
    // found; with no ticks or a single tick it returns false.
    for (int linha : dados_->vista().ordemExibicao()) {
        if (dados_->linhaMarcada(linha) && ++marcados == 2)
            return true;
    }
    return false;
}

} // namespace korbe::anomalies
