/*
 * Prepares a demo day for a stress run and afterwards checks that day for inconsistent rows.
 * preparaDia generates the day, clears tracking on its pens and weighs every third typified
 * record. It also creates the STRESS schema: a deletion log filled by a trigger, and a function
 * that workstation sessions call to record what they saw in KORBE.CLAUSULA_IN. confere reads those
 * tables and the day's records, prints one line per check with its count of inconsistent rows, and
 * returns the sum. It also renumbers the day's sequences, undoes that, and tries an undo after a
 * move, creating STRESS tables under fixed names, so it runs after preparaDia and a second call
 * would meet tables that already exist.
 */
#include "ConferenciaDia.h"

#include <QRegularExpression>
#include <QSet>
#include <QString>

namespace korbe::bench {

namespace {

// The records of the day of company 1, as R.
std::string registrosDoDia(const std::string& dia) {
    // Returns a clause that begins with " FROM", to follow a select list; callers append " AND
    // ..." conditions. dia_ is placed inside a DATE literal, so it must be ISO date text.
    return " FROM KORBE_PEC.REGISTRO_ABATE R WHERE R.DATA_ABATE = DATE '" + dia +
           "' AND R.CODIGO_EMPRESA = 1";
}

} // namespace

// Parses the single value returned by exec; std::stol throws if that text is not a number, which
// is why the sums below are wrapped in COALESCE.
long ConferenciaDia::conta(const std::string& sql) const {
    return std::stol(db_->exec(sql));
}

void ConferenciaDia::preparaDia() {
    const std::string d = "DATE '" + dia_ + "'";
    // Generates the day first, because every statement after it works on that day's lots and
    // records.
    db_->exec("SELECT korbe_demo.gera_dia(" + d + ", 1, 8, 300, 8)");
    // The weighings copy the record's destinations, so they agree with them at the start, and the
    // weighing check in confere measures only what the run changed. The trigger and the check
    // function are SECURITY DEFINER, so KORBE_USER sessions can write the STRESS tables with their
    // owner's rights. In CONFERE_CLAUSULA, a row reads as key, ':' and number, or as key and ':'
    // alone when the number is null. For example, seen {'a:1','b:'} against own rows {'a:1','c:2'}
    // stores VISTAS 2, ALHEIAS 1 and NAO_VISTAS 1, and returns ALHEIAS.
    db_->exec(R"(
UPDATE KORBE_PEC.LOTE_ABATE_CURRAL LC SET RASTREADO = 0
  FROM KORBE_PEC.LOTE_ABATE L WHERE L.ID_LOTE_ABATE = LC.ID_LOTE_ABATE AND L.DATA = )" +
              d + R"(;
INSERT INTO KORBE_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_REGISTRO_ABATE, CODIGO_EMPRESA,
       DATA_PESAGEM, ID_TIPIFICACAO_GADO, ID_TIPIFICACAO_GADO_B, PESO_BANDA_A, PESO_BANDA_B)
SELECT nextval('korbe_pec.sq_carcaca_pesagem'), R.ID_REGISTRO_ABATE, 1, R.DATA_ABATE + TIME '08:00',
       R.ID_TIPIFICACAO, R.ID_TIPIFICACAO_B, 120, 119
  FROM KORBE_PEC.REGISTRO_ABATE R
 WHERE R.DATA_ABATE = )" +
              d + R"( AND R.CODIGO_EMPRESA = 1 AND R.ID_TIPIFICACAO IS NOT NULL
   AND R.SEQUENCIA_ABATE % 3 = 0;
UPDATE KORBE_PEC.REGISTRO_ABATE R SET ID_CARCACA_PESAGEM = P.ID_CARCACA_PESAGEM
  FROM KORBE_PEC.CARCACA_PESAGEM P
 WHERE P.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE AND R.DATA_ABATE = )" +
              d + R"(;

CREATE SCHEMA STRESS;
GRANT USAGE ON SCHEMA STRESS TO KORBE_USER;
-- Records deleted during the run.
CREATE TABLE STRESS.EXCLUIDO (ID_REGISTRO_ABATE numeric PRIMARY KEY);
CREATE FUNCTION STRESS.NOTA_EXCLUSAO() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog AS $$
BEGIN INSERT INTO STRESS.EXCLUIDO VALUES (OLD.ID_REGISTRO_ABATE); RETURN NULL; END $$;
CREATE TRIGGER STRESS_EXCLUSAO AFTER DELETE ON KORBE_PEC.REGISTRO_ABATE
    FOR EACH ROW EXECUTE FUNCTION STRESS.NOTA_EXCLUSAO();
-- What a workstation's session saw in KORBE.CLAUSULA_IN ("key:number" of each row), against the
-- rows kept for that session, and how many rows other sessions held at that moment.
CREATE TABLE STRESS.CLAUSULA_CONFERIDA (ESTACAO integer, VISTAS integer, ALHEIAS integer,
                                        NAO_VISTAS integer, DE_OUTRAS integer);
CREATE FUNCTION STRESS.CONFERE_CLAUSULA(P_ESTACAO integer, P_VISTAS text[]) RETURNS integer
    LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog AS $$
    WITH PROPRIAS AS (
        SELECT D.CHAVE || ':' || COALESCE(CAST(D.NUMERO AS text), '') AS LINHA
          FROM KORBE.CLAUSULA_IN_DADOS D
         WHERE D.PID = pg_backend_pid() AND D.INICIO_SESSAO = KORBE.INICIO_SESSAO())
    INSERT INTO STRESS.CLAUSULA_CONFERIDA
    SELECT P_ESTACAO, cardinality(P_VISTAS),
           (SELECT count(*) FROM unnest(P_VISTAS) V(LINHA)
             WHERE V.LINHA NOT IN (SELECT LINHA FROM PROPRIAS)),
           (SELECT count(*) FROM PROPRIAS P WHERE P.LINHA <> ALL (P_VISTAS)),
           (SELECT count(*) FROM KORBE.CLAUSULA_IN_DADOS D
             WHERE NOT (D.PID = pg_backend_pid() AND D.INICIO_SESSAO = KORBE.INICIO_SESSAO()))
    RETURNING ALHEIAS $$;
GRANT EXECUTE ON FUNCTION STRESS.CONFERE_CLAUSULA(integer, text[]) TO KORBE_USER;
ANALYZE;
)");
}

int ConferenciaDia::confere(const QList<QByteArray>& etiquetas, std::FILE* saida) {
    const std::string r = registrosDoDia(dia_);
    int inconsistentes = 0;
    // Each check prints its label padded to 62 columns, its count, then an optional context, and
    // adds the count to the running total that confere returns.
    auto linha = [&](const char* o_que, long n, const std::string& contexto = {}) {
        std::fprintf(saida, "  %-62s %6ld%s\n", o_que, n, contexto.c_str());
        inconsistentes += int(n);
    };
    std::fprintf(saida, "checks over the day (inconsistent rows; 0 everywhere is consistent):\n");

    // No session saw a CLAUSULA_IN row of another, nor missed one of its own.
    const long conferencias = conta("SELECT count(*) FROM STRESS.CLAUSULA_CONFERIDA");
    // Only context: the most rows of other sessions present at any single check, which shows
    // whether a zero in the next line was tested against foreign rows at all.
    const std::string outras =
        db_->exec("SELECT COALESCE(max(DE_OUTRAS), 0) FROM STRESS.CLAUSULA_CONFERIDA");
    linha("CLAUSULA_IN rows seen by another session",
          conta("SELECT COALESCE(sum(ALHEIAS), 0) FROM STRESS.CLAUSULA_CONFERIDA"),
          "  (" + std::to_string(conferencias) + " checks, up to " + outras +
              " rows of other sessions present)");
    linha("CLAUSULA_IN rows of the session it did not see",
          conta("SELECT COALESCE(sum(NAO_VISTAS), 0) FROM STRESS.CLAUSULA_CONFERIDA"));

    // The main reason is the first reason of the record's anomalies in the window's order:
    // typification reasons, then "B#D.I.A.", then the others, each by code.
    const std::string principal = R"((
  SELECT X.MOTIVO FROM (
    SELECT 1 GRUPO, H.MOTIVO_DESCLASSIFICACAO MOTIVO FROM KORBE_PEC.HISTORICO_ANOMALIA H
     WHERE H.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE
       AND H.MOTIVO_DESCLASSIFICACAO IN (SELECT T.MOTIVO_DESCLASSIFICACAO FROM KORBE_PEC.TIPIFICACAO_GADO T)
    UNION
    SELECT 2, H.MOTIVO_DESCLASSIFICACAO FROM KORBE_PEC.HISTORICO_ANOMALIA H
     WHERE H.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE AND H.MOTIVO_DESCLASSIFICACAO = 'B#D.I.A.'
    UNION
    SELECT 3, H.MOTIVO_DESCLASSIFICACAO FROM KORBE_PEC.HISTORICO_ANOMALIA H
     WHERE H.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE
       AND H.MOTIVO_DESCLASSIFICACAO NOT IN (SELECT T.MOTIVO_DESCLASSIFICACAO FROM KORBE_PEC.TIPIFICACAO_GADO T
                                              WHERE T.MOTIVO_DESCLASSIFICACAO IS NOT NULL)) X
   ORDER BY X.GRUPO, X.MOTIVO COLLATE "C" LIMIT 1))";
    // A record with no anomalies gets a NULL main reason, and IS DISTINCT FROM treats two NULLs as
    // equal. So such a record passes when its stored reason is NULL too. Group 3 filters NULLs out
    // of its NOT IN list, because one NULL there would make the condition never true. COLLATE "C"
    // orders by bytes. Up to four offenders are shown as examples, and an empty aggregate becomes
    // ''.
    linha("records whose main reason differs from their anomalies'",
          conta("SELECT count(*)" + r + " AND R.MOTIVO_DESCLASSIFICACAO IS DISTINCT FROM " +
                principal),
          db_->exec("SELECT COALESCE('  (e.g. ' || string_agg(X, ', ') || ')', '') FROM (SELECT "
                    "R.ID_REGISTRO_ABATE || ': ' || COALESCE(R.MOTIVO_DESCLASSIFICACAO, '-') || "
                    "' stored, ' || COALESCE(" +
                    principal + ", '-') || ' given' X" + r +
                    " AND R.MOTIVO_DESCLASSIFICACAO IS DISTINCT FROM " + principal +
                    " LIMIT 4) E"));

    // The result is "NE" while an anomaly says so (the server keeps it).
    linha("records whose result disagrees with an NE anomaly",
          conta("SELECT count(*)" + r +
                " AND (R.RESULTADO_CLASSIFICACAO = 'NE') <> EXISTS (SELECT 1 FROM "
                "KORBE_PEC.HISTORICO_ANOMALIA H WHERE H.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE "
                "AND H.RESULTADO_CLASSIFICACAO = 'NE')"));

    // A weighing carries its record's destinations (0 for none).
    linha("weighings that differ from their record's destinations",
          conta("SELECT count(*) FROM KORBE_PEC.CARCACA_PESAGEM P JOIN "
                "KORBE_PEC.REGISTRO_ABATE R ON R.ID_CARCACA_PESAGEM = P.ID_CARCACA_PESAGEM "
                "WHERE R.DATA_ABATE = DATE '" +
                dia_ +
                "' AND (COALESCE(P.ID_TIPIFICACAO_GADO, 0) <> COALESCE(R.ID_TIPIFICACAO, 0) OR "
                "COALESCE(P.ID_TIPIFICACAO_GADO_B, 0) <> COALESCE(R.ID_TIPIFICACAO_B, 0))"));

    // Nothing of a deleted record stays.
    const long excluidos = conta("SELECT count(*) FROM STRESS.EXCLUIDO");
    // Three counts are added, one per table: anomalies, occurrences and sequence history still
    // pointing at a deleted record.
    linha("anomalies, occurrences, sequence history of deleted records",
          conta("SELECT (SELECT count(*) FROM KORBE_PEC.HISTORICO_ANOMALIA H JOIN STRESS.EXCLUIDO "
                "E USING (ID_REGISTRO_ABATE)) + (SELECT count(*) FROM "
                "KORBE_PEC.REGISTRO_ABATE_OCORRENCIA O JOIN STRESS.EXCLUIDO E USING "
                "(ID_REGISTRO_ABATE)) + (SELECT count(*) FROM "
                "KORBE_PEC.HISTORICO_SEQ_REGISTRO_ABATE S JOIN STRESS.EXCLUIDO E USING "
                "(ID_REGISTRO_ABATE))"),
          "  (" + std::to_string(excluidos) + " records deleted)");

    // Sequences: no number twice after the run; then renumbered in lot order 1..n, and the undo
    // gives every record the number it had.
    const std::string duplicados = "SELECT count(*) FROM (SELECT R.SEQUENCIA_ABATE" + r +
                                   " GROUP BY R.SEQUENCIA_ABATE HAVING count(*) > 1) X";
    // Counts sequence values held by more than one record, not the records that hold them.
    linha("slaughter sequences given twice after the run", conta(duplicados));
    // The second record of the first lot goes ahead of the first, as a sequence move does, so
    // the renumbering has something to change (the undo of one that changed nothing is refused).
    db_->exec("DO $$ DECLARE v record; BEGIN SELECT R.ID_REGISTRO_ABATE, R.ID_LOTE_ABATE INTO v" +
              r +
              " ORDER BY (SELECT L.SEQUENCIA FROM KORBE_PEC.LOTE_ABATE L WHERE L.ID_LOTE_ABATE = "
              "R.ID_LOTE_ABATE), R.SEQUENCIA_ABATE OFFSET 1 LIMIT 1; CALL "
              "PKG_REGISTRO_ABATE.ADIANTA_SEQUENCIA(v.ID_REGISTRO_ABATE, DATE '" +
              dia_ + "', 1, v.ID_LOTE_ABATE); END $$");
    // Snapshot taken after the move and before the renumbering; it gives both the expected order
    // below and the numbers the undo must restore.
    db_->exec("CREATE TABLE STRESS.ANTES AS SELECT R.ID_REGISTRO_ABATE, R.SEQUENCIA_ABATE" + r);
    db_->exec("CALL PKG_REGISTRO_ABATE.REORGANIZA_SEQUENCIA(DATE '" + dia_ + "', 1)");
    // Expected position is the rank by lot sequence, then by the number before renumbering. If lot
    // 1 held numbers 5 and 3, the record that had 3 must become 1 and the one that had 5 must
    // become 2; lot 2 then continues at 3.
    linha("records out of lot order 1..n after renumbering the day",
          conta("SELECT count(*) FROM (SELECT R.SEQUENCIA_ABATE, row_number() OVER (ORDER BY "
                "L.SEQUENCIA, A.SEQUENCIA_ABATE) POSICAO FROM KORBE_PEC.REGISTRO_ABATE R JOIN "
                "KORBE_PEC.LOTE_ABATE L USING (ID_LOTE_ABATE) JOIN STRESS.ANTES A USING "
                "(ID_REGISTRO_ABATE) WHERE R.DATA_ABATE = DATE '" +
                dia_ + "' AND R.CODIGO_EMPRESA = 1) X WHERE X.SEQUENCIA_ABATE <> X.POSICAO"));
    db_->exec("CALL PKG_REGISTRO_ABATE.DESFAZER_REORGANIZACAO_SEQ(DATE '" + dia_ + "', 1)");
    linha("records not back to their number after the undo",
          conta("SELECT count(*) FROM STRESS.ANTES A JOIN KORBE_PEC.REGISTRO_ABATE R USING "
                "(ID_REGISTRO_ABATE) WHERE R.SEQUENCIA_ABATE <> A.SEQUENCIA_ABATE"));

    // Undo after a move: renumbered again, then a record the renumbering changed delayed within
    // its lot; the undo can no longer give the run's numbers back and must refuse, changing
    // nothing and leaving no number twice.
    db_->exec("CALL PKG_REGISTRO_ABATE.REORGANIZA_SEQUENCIA(DATE '" + dia_ + "', 1)");
    // Chooses the lowest-numbered record that the renumbering changed (an 'R' history row not
    // undone) and that still has a later record in its lot, so the delay really moves it.
    db_->exec("DO $$ DECLARE v record; BEGIN SELECT R.ID_REGISTRO_ABATE, R.ID_LOTE_ABATE INTO v" +
              r +
              " AND EXISTS (SELECT FROM KORBE_PEC.HISTORICO_SEQ_REGISTRO_ABATE H WHERE "
              "H.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE AND H.OPERACAO = 'R' AND H.DESFEITA = 0)"
              " AND EXISTS (SELECT FROM KORBE_PEC.REGISTRO_ABATE P WHERE P.ID_LOTE_ABATE = "
              "R.ID_LOTE_ABATE AND P.SEQUENCIA_ABATE > R.SEQUENCIA_ABATE) ORDER BY "
              "R.SEQUENCIA_ABATE LIMIT 1; CALL PKG_REGISTRO_ABATE.RETARDA_SEQUENCIA("
              "v.ID_REGISTRO_ABATE, DATE '" +
              dia_ + "', 1, v.ID_LOTE_ABATE); END $$");
    // Numbers after the delay, which the refused undo must leave as they are.
    db_->exec("CREATE TABLE STRESS.MOVIDO AS SELECT R.ID_REGISTRO_ABATE, R.SEQUENCIA_ABATE" + r);
    // The exception block rolls back whatever the undo did and stores the error text; on success
    // it stores 'desfeita' instead.
    db_->exec("CREATE TABLE STRESS.DESFAZ (RESULTADO text); DO $$ BEGIN PERFORM "
              "KORBE_PEC.DESFAZ_REORGANIZACAO(DATE '" +
              dia_ +
              "', 1); INSERT INTO STRESS.DESFAZ VALUES ('desfeita'); EXCEPTION WHEN OTHERS THEN "
              "INSERT INTO STRESS.DESFAZ VALUES (SQLERRM); END $$");
    // 'desfeita' alone does not match the refusal pattern, so an undo that went through counts as
    // one inconsistent row; the context shows the stored text.
    linha("undo after a move not refused",
          conta("SELECT count(*) FROM STRESS.DESFAZ WHERE RESULTADO NOT LIKE '%não pode ser "
                "desfeita%'"),
          "  (" + db_->exec("SELECT RESULTADO FROM STRESS.DESFAZ") + ")");
    linha("records whose number the refused undo changed",
          conta("SELECT count(*) FROM STRESS.MOVIDO M JOIN KORBE_PEC.REGISTRO_ABATE R USING "
                "(ID_REGISTRO_ABATE) WHERE R.SEQUENCIA_ABATE <> M.SEQUENCIA_ABATE"));
    linha("slaughter sequences given twice after the undo after a move", conta(duplicados));

    // A print mark only where the printer received a label of the badge (the mark covers the
    // records of the badge: its first four characters).
    QSet<QString> crachas;
    // Takes the text after "CRACHA " up to a caret or whitespace. Only its first four characters
    // are kept, since a mark covers every record whose badge starts with them.
    static const QRegularExpression cracha(QStringLiteral("CRACHA ([^\\^\\s]+)"));
    for (const QByteArray& e : etiquetas) {
        auto it = cracha.globalMatch(QString::fromUtf8(e));
        while (it.hasNext())
            crachas.insert(it.next().captured(1).left(4));
    }
    // Created even with no labels received, so the NOT IN below still runs; then every record
    // marked printed counts.
    db_->exec("CREATE TABLE STRESS.RECEBIDA (CRACHA text PRIMARY KEY)");
    if (!crachas.isEmpty()) {
        QStringList valores;
        // Single quotes are dropped from each badge so every value stays one SQL literal.
        for (const QString& c : crachas)
            valores << QStringLiteral("('%1')").arg(
                QString(c).replace(QLatin1Char('\''), QString()));
        db_->exec("INSERT INTO STRESS.RECEBIDA VALUES " +
                  valores.join(QLatin1Char(',')).toStdString());
    }
    const long marcados = conta("SELECT count(*)" + r + " AND R.IMPRIMIU = 1");
    linha("records marked printed without a label received",
          conta("SELECT count(*)" + r +
                " AND R.IMPRIMIU = 1 AND substr(R.CRACHA, 1, 4) NOT IN (SELECT CRACHA FROM "
                "STRESS.RECEBIDA)"),
          "  (" + std::to_string(marcados) + " marked, " + std::to_string(etiquetas.size()) +
              " labels received)");
    // Zero means every check above found nothing inconsistent.
    return inconsistentes;
}

} // namespace korbe::bench
