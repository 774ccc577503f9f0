/*
 * Defines the SQL texts for a slaughter lot's detail screen: the lot's records, each record's
 * anomaly history and quality occurrences, the DIA documents and ear tags a record can take, and
 * the company's label and classification parameters. Lookup queries for ages, breeds,
 * typifications, control points, occurrences and traceability codes fill the screen's lists. The
 * anomaly history is assembled at run time from one template used twice, once per carcass side.
 */
#include "lotdata/ConsultasDetalhe.h"

namespace korbe::slaughter::consultas {

// The lot's records in slaughter order. Each row carries TOTAL_ABATIDO, the number of rows
// returned, from COUNT(1) OVER (). The lot join is inner, while day, age, typification and breed
// are outer joins, so a record lacking these still appears with nulls. SITUACAO is 'Não Conforme'
// only when the result is 'NE', and ETIQUETA always starts at 0.
const char* const BrincosSql = R"(SELECT /*PRG# 7570*/ DISTINCT
       COUNT(1) OVER () TOTAL_ABATIDO,
       T.DESCRICAO DESCRICAO_TIPIFICACAO,
       R.SEQUENCIA_ABATE,
       R.ID_DIA,
       R.ID_REGISTRO_ABATE,
       R.ID_LOTE_ABATE,
       R.RESULTADO_CLASSIFICACAO,
       R.MOTIVO_DESCLASSIFICACAO,
       R.ID_TIPIFICACAO,
       R.NUMERO_BRINCO,
       R.ID_IDADE,
       R.SEXO,
       R.DATA_ABATE,
       R.CODIGO_EMPRESA,
       R.MANUAL,
       R.CRACHA,
       R.ID_RACA,
       RACA.DESCRICAO DESCRICAO_RACA,
       D.NUMERO_DIA,
       R.NUMERO_BRINCO BRINCO,
       CASE R.RESULTADO_CLASSIFICACAO WHEN 'NE' THEN 'Não Conforme' ELSE 'Conforme' END SITUACAO,
       L.ID_ORDEM_COMPRA_GADO,
       I.DESCRICAO DESCRICAO_IDADE,
       I.CODIGO_IDADE,
       0 ETIQUETA,
       COALESCE(R.IMPRIMIU, 0) IMPRIMIU,
       R.ULTIMO_PONTO_ATUALIZADO,
       R.ID_TIPIFICACAO_B,
       R.ULTIMA_BANDA_CLASSIFICADA,
       R.PROCEDENCIA_FINAL,
       R.PROCEDENCIA_FINAL_B,
       R.PROCEDENCIA_CLASSFINAL,
       R.PROCEDENCIA_CLASSFINAL_B,
       R.ID_CARCACA_PESAGEM,
       R.ID_ESPECIE
  FROM KORBE_PEC.REGISTRO_ABATE R
  JOIN KORBE_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE
  LEFT JOIN KORBE_PEC.DIA D ON R.ID_DIA = D.ID_DIA
  LEFT JOIN KORBE_PEC.IDADE I ON R.ID_IDADE = I.ID_IDADE
  LEFT JOIN KORBE_PEC.TIPIFICACAO_GADO T ON R.ID_TIPIFICACAO = T.ID_TIPIFICACAO_GADO
  LEFT JOIN KORBE_PEC.RACA ON R.ID_RACA = RACA.ID_RACA
 WHERE R.ID_LOTE_ABATE = :ID_LOTE_ABATE
 ORDER BY R.SEQUENCIA_ABATE)";

// Both halves join the record, its lot, the lot's destination and the company's parameters row
// without outer joins. PROCEDENCIA: the lot destination when the company does not downgrade per
// control point, else the destination in the record's column of the row's control point (side
// A for the first half, side B for the second), or the lot destination when there is none.
QString historicoAnomaliaSql() {
    // %1: first keyword; %2..%5: destination columns of DIF, FIN, PH and CAM; %6: bands.
    static const QString metade = QString::fromUtf8(R"(%1 H.ID_HISTORICO_ANOMALIA,
       H.ID_REGISTRO_ABATE,
       H.MOTIVO_DESCLASSIFICACAO,
       H.RESULTADO_CLASSIFICACAO,
       CASE WHEN P.REBAIXAMENTO_PROCEDENCIA = 0 THEN DL.DESCRICAO
            ELSE COALESCE((SELECT DP.DESCRICAO
                             FROM KORBE_PEC.DESTINO_ABATE DP
                            WHERE DP.ID_DESTINO_ABATE = CASE H.PONTO_CONTROLE
                                                            WHEN 'CUR' THEN R.PROCEDENCIA_CURRAL
                                                            WHEN 'CAL' THEN R.PROCEDENCIA_CALHA
                                                            WHEN 'CRO' THEN R.PROCEDENCIA_CRONOLOGIA
                                                            WHEN 'DIF' THEN R.%2
                                                            WHEN 'FIN' THEN R.%3
                                                            WHEN 'PH' THEN R.%4
                                                            WHEN 'CAM' THEN R.%5
                                                        END), DL.DESCRICAO)
       END PROCEDENCIA,
       H.PONTO_CONTROLE,
       CASE H.PONTO_CONTROLE WHEN 'CUR' THEN 'CURRAL' WHEN 'CAL' THEN 'CALHA SANGRIA'
                             WHEN 'CRO' THEN 'CRONOLOGIA' WHEN 'DIF' THEN 'DIF'
                             WHEN 'FIN' THEN 'CLAS. FINAL' WHEN 'PH' THEN 'pH'
                             WHEN 'CAM' THEN 'CÂMARA' END DESCRICAO_PONTO_CONTROLE,
       H.BANDA,
       H.MANUAL
  FROM KORBE_PEC.HISTORICO_ANOMALIA H
  JOIN KORBE_PEC.REGISTRO_ABATE R ON R.ID_REGISTRO_ABATE = H.ID_REGISTRO_ABATE
  JOIN KORBE_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE
  JOIN KORBE_PEC.DESTINO_ABATE DL ON DL.ID_DESTINO_ABATE = L.ID_DESTINO_ABATE
  JOIN KORBE_PEC.PARAMETROS P ON P.CODIGO_EMPRESA = R.CODIGO_EMPRESA
 WHERE H.ID_REGISTRO_ABATE = :id_registro_abate
   AND H.BANDA %6)");
    // QString::arg with six strings fills %1 to %6 in one pass. The first half reads
    // PROCEDENCIA_DIF and the other side-A columns for bands 'A' and 'AB'. The second half reads
    // the _B columns for band 'B'. Rows in any other band, or with a null band, appear in neither
    // half. UNION ALL keeps both halves' rows, and only the first carries the program tag.
    return metade.arg(QStringLiteral("SELECT /*PRG# 7570*/"), QStringLiteral("PROCEDENCIA_DIF"),
                      QStringLiteral("PROCEDENCIA_CLASSFINAL"), QStringLiteral("PROCEDENCIA_PH"),
                      QStringLiteral("PROCEDENCIA_CAMARA"), QStringLiteral("IN ('A', 'AB')")) +
           QStringLiteral("\nUNION ALL\n") +
           metade.arg(QStringLiteral("SELECT"), QStringLiteral("PROCEDENCIA_DIF_B"),
                      QStringLiteral("PROCEDENCIA_CLASSFINAL_B"),
                      QStringLiteral("PROCEDENCIA_PH_B"), QStringLiteral("PROCEDENCIA_CAMARA_B"),
                      QStringLiteral("= 'B'"));
}

// A record's quality occurrences with their codes. The inner join drops an occurrence whose
// quality entry is missing.
const char* const OcorrenciaQualidadeSql =
    R"(SELECT /*PRG# 7570*/ RO.ID_REGISTRO_ABATE_OCORRENCIA,
       RO.ID_REGISTRO_ABATE,
       RO.ID_OCORRENCIA_QUALIDADE,
       RO.BANDA,
       O.CODIGO
  FROM KORBE_PEC.REGISTRO_ABATE_OCORRENCIA RO
  JOIN KORBE_PEC.OCORRENCIA_QUALIDADE O ON O.ID_OCORRENCIA_QUALIDADE = RO.ID_OCORRENCIA_QUALIDADE
 WHERE RO.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE)";

// The DIA documents of the lot's animals that no record of the company, date and lot carries
// yet, the current record's own document (unless its ear tag is one of its destination's
// traceability codes), and "Sem DIA".
const char* const DiaSql =
    R"(SELECT /*PRG# 7570*/ X.NUMERO_DIA, X.ID_DIA, X.REGISTRO_ABATE
  FROM (SELECT DISTINCT D.NUMERO_DIA,
               D.ID_DIA,
               CASE WHEN EXISTS (SELECT 1
                                   FROM KORBE_PEC.REGISTRO_ABATE RA
                                  WHERE RA.ID_DIA = D.ID_DIA
                                    AND RA.CODIGO_EMPRESA = :EMPRESA
                                    AND RA.DATA_ABATE = :DATA
                                    AND RA.ID_LOTE_ABATE = :LOTE) THEN 1 ELSE 0 END REGISTRO_ABATE
          FROM KORBE_PEC.DIA D
          JOIN KORBE_PEC.GTA G ON D.ID_GTA = G.ID_GTA
          JOIN KORBE_PEC.RECEBIMENTO_GADO RE ON G.ID_RECEBIMENTO_GADO = RE.ID_RECEBIMENTO_GADO
          JOIN KORBE_PEC.ITEM_RECEBIMENTO_GADO I ON RE.ID_RECEBIMENTO_GADO = I.ID_RECEBIMENTO_GADO
          JOIN KORBE_PEC.LOTE_ABATE_CURRAL L ON I.ID_ITEM_RECEBIMENTO_GADO = L.ID_ITEM_RECEBIMENTO_GADO
         WHERE L.ID_LOTE_ABATE = :LOTE
        UNION
        SELECT D.NUMERO_DIA, D.ID_DIA, 0
          FROM KORBE_PEC.REGISTRO_ABATE R
          JOIN KORBE_PEC.DIA D ON D.ID_DIA = R.ID_DIA
         WHERE R.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE
           AND NOT EXISTS (SELECT 1
                             FROM PKG_REGISTRO_ABATE.SIGLAS_RASTREABILIDADE(R.ID_LOTE_ABATE) S
                            WHERE S.IDENTIFICACAO_SIGLA = R.NUMERO_BRINCO)
        UNION
        SELECT 'Sem DIA', 0, 0) X
 WHERE X.REGISTRO_ABATE = 0
 ORDER BY X.REGISTRO_ABATE, X.ID_DIA DESC)";

// The lot's DIA numbers offered as ear tags (4 when a record of the company, date and lot
// already has it), the current record's own ear tag (unless it is one of the codes below), and
// the SB, SB-EX and NR codes of the lot's destination, those it has.
const char* const NumeroBrincoSql =
    R"(SELECT /*PRG# 7570*/ X.NUMERO_DIA, X.ID_DIA, X.REGISTRO_ABATE
  FROM (SELECT D.NUMERO_DIA,
               D.ID_DIA,
               CASE WHEN EXISTS (SELECT 1
                                   FROM KORBE_PEC.REGISTRO_ABATE RA
                                  WHERE RA.NUMERO_BRINCO = D.NUMERO_DIA
                                    AND RA.CODIGO_EMPRESA = :EMPRESA
                                    AND RA.DATA_ABATE = :DATA
                                    AND RA.ID_LOTE_ABATE = :LOTE) THEN 4 ELSE 0 END REGISTRO_ABATE
          FROM KORBE_PEC.DIA D
          JOIN KORBE_PEC.GTA G ON D.ID_GTA = G.ID_GTA
          JOIN KORBE_PEC.RECEBIMENTO_GADO RE ON G.ID_RECEBIMENTO_GADO = RE.ID_RECEBIMENTO_GADO
          JOIN KORBE_PEC.ITEM_RECEBIMENTO_GADO I ON RE.ID_RECEBIMENTO_GADO = I.ID_RECEBIMENTO_GADO
          JOIN KORBE_PEC.LOTE_ABATE_CURRAL L ON I.ID_ITEM_RECEBIMENTO_GADO = L.ID_ITEM_RECEBIMENTO_GADO
         WHERE L.ID_LOTE_ABATE = :LOTE
         GROUP BY D.NUMERO_DIA, D.ID_DIA
        UNION
        SELECT R.NUMERO_BRINCO, R.ID_DIA, 1
          FROM KORBE_PEC.REGISTRO_ABATE R
         WHERE R.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE
           AND NOT EXISTS (SELECT 1
                             FROM PKG_REGISTRO_ABATE.SIGLAS_RASTREABILIDADE(R.ID_LOTE_ABATE) S
                            WHERE S.IDENTIFICACAO_SIGLA = R.NUMERO_BRINCO)
        UNION
        SELECT S.IDENTIFICACAO_SIGLA,
               CASE S.SIGLA WHEN 'SB' THEN 0 WHEN 'SB-EX' THEN -1 ELSE -2 END,
               1
          FROM PKG_REGISTRO_ABATE.SIGLAS_RASTREABILIDADE(:LOTE) S) X
 WHERE X.REGISTRO_ABATE IN (0, 1)
 ORDER BY X.REGISTRO_ABATE, X.ID_DIA DESC)";

// A null or zero QUANTIDADE_ETIQUETAS becomes 1, so null gives 1 and 3 stays 3. The inner join to
// LAYOUT_EXP returns no row when the company's classification layout matches no layout.
const char* const ParametrosSql =
    R"(SELECT /*PRG# 7570*/ P.LAYOUT_ETIQUETA_CLASSIFICACAO,
       CAST(CASE COALESCE(P.QUANTIDADE_ETIQUETAS, 0) WHEN 0 THEN 1 ELSE P.QUANTIDADE_ETIQUETAS END
            AS NUMERIC(2)) QUANTIDADE_ETIQUETAS,
       P.UTILIZA_CLASSIFICACAO_CANALETA,
       L.ATIVO LAYOUT_ATIVO,
       P.UTILIZA_APONTAMENTO_OCORRENCIA,
       P.REBAIXAMENTO_PROCEDENCIA,
       P.UTILIZA_DESCLASSIFICACAO_BANDA,
       L.NOVO_LAYOUT
  FROM KORBE_PEC.PARAMETROS P
  JOIN KORBE_VEN.LAYOUT_EXP L ON P.LAYOUT_ETIQUETA_CLASSIFICACAO = L.ID_LAYOUT_EXP
 WHERE P.CODIGO_EMPRESA = :EMPRESA)";

// All columns of the age and breed tables, unfiltered.
const char* const IdadeSql = "SELECT /*PRG# 7570*/ * FROM KORBE_PEC.IDADE";
const char* const RacaSql = "SELECT /*PRG# 7570*/ * FROM KORBE_PEC.RACA";
// The description is aliased DESCRICAO_TIPIFICACAO, the same name the lot query gives the record's
// typification.
const char* const TipificacaoSql =
    "SELECT /*PRG# 7570*/ ID_TIPIFICACAO_GADO, DESCRICAO DESCRICAO_TIPIFICACAO\n"
    "  FROM KORBE_PEC.TIPIFICACAO_GADO\n"
    " ORDER BY DESCRICAO";
// The control points come in the view's own ORDEM.
const char* const PontoControleSql =
    "SELECT /*PRG# 7570*/ * FROM KORBE_PEC.V_DESCRICAO_PONTO_CONTROLE ORDER BY ORDEM";
const char* const OcorrenciaSql =
    "SELECT /*PRG# 7570*/ ID_OCORRENCIA_QUALIDADE, CODIGO FROM KORBE_PEC.OCORRENCIA_QUALIDADE";
// A company's age-based settlement flag from the cattle purchase parameters.
const char* const ParametrosCompraGadoSql = "SELECT /*PRG# 7570*/ ACERTO_POR_IDADE_ANIMAL\n"
                                            "  FROM KORBE_PEC.PARAMETRO_ORDEM_COMPRA_GADO\n"
                                            " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA";
// The traceability codes of one destination, keyed by :ID_DESTINO_ABATE.
const char* const SiglaRastreabilidadeSql = "SELECT /*PRG# 7570*/ SIGLA, IDENTIFICACAO_SIGLA\n"
                                            "  FROM KORBE_PEC.V_SIGLA_IDENT_RASTREABILIDADE\n"
                                            " WHERE ID_DESTINO_PROCEDENCIA = :ID_DESTINO_ABATE";

} // namespace korbe::slaughter::consultas
