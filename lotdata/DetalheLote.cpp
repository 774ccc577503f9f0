#include "lotdata/DetalheLote.h"

#include "framework/SharedRoutines.h"
#include "lotdata/ContextoLote.h"
#include "platform/data/DataChain.h"
#include "platform/ui/Guard.h"

#include <QScopeGuard>

namespace korbe::slaughter {

const char* const DetalheLote::BrincosSql = R"(SELECT /*PRG# 7570*/ DISTINCT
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
QString DetalheLote::historicoAnomaliaSql() {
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
    return metade.arg(QStringLiteral("SELECT /*PRG# 7570*/"), QStringLiteral("PROCEDENCIA_DIF"),
                      QStringLiteral("PROCEDENCIA_CLASSFINAL"), QStringLiteral("PROCEDENCIA_PH"),
                      QStringLiteral("PROCEDENCIA_CAMARA"), QStringLiteral("IN ('A', 'AB')")) +
           QStringLiteral("\nUNION ALL\n") +
           metade.arg(QStringLiteral("SELECT"), QStringLiteral("PROCEDENCIA_DIF_B"),
                      QStringLiteral("PROCEDENCIA_CLASSFINAL_B"),
                      QStringLiteral("PROCEDENCIA_PH_B"), QStringLiteral("PROCEDENCIA_CAMARA_B"),
                      QStringLiteral("= 'B'"));
}

const char* const DetalheLote::OcorrenciaQualidadeSql =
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
const char* const DetalheLote::DiaSql =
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
const char* const DetalheLote::NumeroBrincoSql =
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

const char* const DetalheLote::ParametrosSql =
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

namespace {

const char* const IdadeSql = "SELECT /*PRG# 7570*/ * FROM KORBE_PEC.IDADE";
const char* const RacaSql = "SELECT /*PRG# 7570*/ * FROM KORBE_PEC.RACA";
const char* const TipificacaoSql =
    "SELECT /*PRG# 7570*/ ID_TIPIFICACAO_GADO, DESCRICAO DESCRICAO_TIPIFICACAO\n"
    "  FROM KORBE_PEC.TIPIFICACAO_GADO\n"
    " ORDER BY DESCRICAO";
const char* const PontoControleSql =
    "SELECT /*PRG# 7570*/ * FROM KORBE_PEC.V_DESCRICAO_PONTO_CONTROLE ORDER BY ORDEM";
const char* const OcorrenciaSql =
    "SELECT /*PRG# 7570*/ ID_OCORRENCIA_QUALIDADE, CODIGO FROM KORBE_PEC.OCORRENCIA_QUALIDADE";
const char* const ParametrosCompraGadoSql = "SELECT /*PRG# 7570*/ ACERTO_POR_IDADE_ANIMAL\n"
                                            "  FROM KORBE_PEC.PARAMETRO_ORDEM_COMPRA_GADO\n"
                                            " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA";
const char* const SiglaRastreabilidadeSql = "SELECT /*PRG# 7570*/ SIGLA, IDENTIFICACAO_SIGLA\n"
                                            "  FROM KORBE_PEC.V_SIGLA_IDENT_RASTREABILIDADE\n"
                                            " WHERE ID_DESTINO_PROCEDENCIA = :ID_DESTINO_ABATE";

QString conversaoNula(const char* tipo) {
    return QStringLiteral("Could not convert variant of type (Null) into type (%1)")
        .arg(QLatin1String(tipo));
}

} // namespace

int configuracaoInteira(const QVariant& valor) {
    if (valor.isNull())
        throw data::DataError(conversaoNula("Integer"));
    bool ok = false;
    const double d = valor.toDouble(&ok);
    if (!ok)
        throw data::DataError(
            QStringLiteral("Could not convert variant of type (String) into type (Integer)"));
    return int(d);
}

QString configuracaoTexto(const QVariant& valor) {
    if (valor.isNull())
        throw data::DataError(conversaoNula("String"));
    return valor.toString();
}

data::Query* DetalheLote::consulta(const QString& nome, const QString& sql) {
    auto* q = new data::Query(*conn_, sql, this);
    q->setObjectName(nome);
    return q;
}

DetalheLote::DetalheLote(data::Connection& connection, ContextoLote& listaLotes, QObject* parent)
    : QObject(parent), conn_(&connection), listaLotes_(&listaLotes) {
    // Every chain of the window writes back by key only.
    const data::DataChainOptions porChave{.updateMode = data::UpdateMode::WhereKeyOnly,
                                          .tableName = {}};

    data::DataChain(*conn_, this, BrincosSql,
                    {QStringLiteral("Q_Brincos"), QStringLiteral("dsp_Brincos"),
                     QStringLiteral("cds_Brincos"), QStringLiteral("ds_Brincos")},
                    porChave)
        .assignTo(Q_Brincos, dsp_Brincos, cds_Brincos, ds_Brincos);
    Q_Brincos->afterOpen = [this](data::Query& q) { Q_BrincosAfterOpen(q); };
    dsp_Brincos->getTableName = [this] { return dsp_BrincosGetTableName(); };
    cds_Brincos->afterScroll = [this](data::RecordSet& ds) { cds_BrincosAfterScroll(ds); };
    cds_Brincos->beforeClose = [this](data::RecordSet& ds) { cds_BrincosBeforeClose(ds); };

    data::DataChain(*conn_, this, historicoAnomaliaSql(),
                    {QStringLiteral("Q_HistoricoAnomalia"), QStringLiteral("Dsp_HistoricoAnomalia"),
                     QStringLiteral("cds_HistoricoAnomalia"),
                     QStringLiteral("ds_HistoricoAnomalia")},
                    {porChave.updateMode, QStringLiteral("KORBE_PEC.HISTORICO_ANOMALIA")})
        .assignTo(Q_HistoricoAnomalia, Dsp_HistoricoAnomalia, cds_HistoricoAnomalia,
                  ds_HistoricoAnomalia);
    Q_HistoricoAnomalia->afterOpen = [this](data::Query& q) { Q_HistoricoAnomaliaAfterOpen(q); };

    data::DataChain(
        *conn_, this, OcorrenciaQualidadeSql,
        {QStringLiteral("Q_OcorrenciaQualidade"), QStringLiteral("dsp_OcorrenciaQualidade"),
         QStringLiteral("cds_OcorrenciaQualidade"), QStringLiteral("ds_OcorrenciaQualidade")},
        {porChave.updateMode, QStringLiteral("KORBE_PEC.REGISTRO_ABATE_OCORRENCIA")})
        .assignTo(Q_OcorrenciaQualidade, dsp_OcorrenciaQualidade, cds_OcorrenciaQualidade,
                  ds_OcorrenciaQualidade);
    Q_OcorrenciaQualidade->afterOpen = [this](data::Query& q) {
        Q_OcorrenciaQualidadeAfterOpen(q);
    };

    data::DataChain(*conn_, this, OcorrenciaSql,
                    {QStringLiteral("Q_Ocorrencia"), QStringLiteral("dsp_Ocorrencia"),
                     QStringLiteral("cds_Ocorrencia"), QStringLiteral("ds_Ocorrencia")},
                    porChave)
        .assignTo(Q_Ocorrencia, dsp_Ocorrencia, cds_Ocorrencia, ds_Ocorrencia);
    data::DataChain(*conn_, this, DiaSql,
                    {QStringLiteral("Q_Dia"), QStringLiteral("dsp_Dia"), QStringLiteral("cds_Dia"),
                     QStringLiteral("ds_Dia")},
                    porChave)
        .assignTo(Q_Dia, dsp_Dia, cds_Dia, ds_Dia);
    data::DataChain(*conn_, this, NumeroBrincoSql,
                    {QStringLiteral("Q_NumeroBrinco"), QStringLiteral("Dsp_NumeroBrinco"),
                     QStringLiteral("cds_NumeroBrinco"), QStringLiteral("ds_NumeroBrinco")},
                    porChave)
        .assignTo(Q_NumeroBrinco, Dsp_NumeroBrinco, cds_NumeroBrinco, ds_NumeroBrinco);

    // The reference lists have no model.
    data::DataChain(
        *conn_, this, IdadeSql,
        {QStringLiteral("Q_Idade"), QStringLiteral("dsp_Idade"), QStringLiteral("cdsIdade"), {}},
        porChave)
        .assignTo(Q_Idade, dsp_Idade, cdsIdade);
    data::DataChain(
        *conn_, this, RacaSql,
        {QStringLiteral("Q_Raca"), QStringLiteral("dsp_Raca"), QStringLiteral("CDS_Raca"), {}},
        porChave)
        .assignTo(Q_Raca, dsp_Raca, CDS_Raca);
    data::DataChain(*conn_, this, TipificacaoSql,
                    {QStringLiteral("Q_Tipificacao"),
                     QStringLiteral("dsp_Tipificacao"),
                     QStringLiteral("CDS_Tipificacao"),
                     {}},
                    porChave)
        .assignTo(Q_Tipificacao, dsp_Tipificacao, CDS_Tipificacao);
    data::DataChain(*conn_, this, TipificacaoSql,
                    {QStringLiteral("Q_TipificacaoB"),
                     QStringLiteral("dsp_TipificacaoB"),
                     QStringLiteral("CDS_TipificacaoB"),
                     {}},
                    porChave)
        .assignTo(Q_TipificacaoB, dsp_TipificacaoB, CDS_TipificacaoB);
    data::DataChain(*conn_, this, PontoControleSql,
                    {QStringLiteral("Q_PontoControle"),
                     QStringLiteral("dspPontoControle"),
                     QStringLiteral("cdsPontoControle"),
                     {}},
                    porChave)
        .assignTo(Q_PontoControle, dspPontoControle, cdsPontoControle);

    Q_Parametros = consulta(QStringLiteral("Q_Parametros"), ParametrosSql);
    Q_ParametrosCompraGado =
        consulta(QStringLiteral("Q_ParametrosCompraGado"), ParametrosCompraGadoSql);
    Q_SiglaRastreabilidade =
        consulta(QStringLiteral("Q_SiglaRastreabilidade"), SiglaRastreabilidadeSql);

    // The ear-tag list sent ahead at the opening opens as soon as its answer is here (unless
    // the list was read again meanwhile). Its failure ends the opening as any other step's does,
    // though the window is on the screen by then.
    connect(Q_NumeroBrinco, &data::Query::answerArrived, this, [this] {
        if (Q_NumeroBrinco->hasAnswer() && !cds_NumeroBrinco->isActive() &&
            !ui::guarded([this] { cds_NumeroBrinco->open(); }) && vista_)
            vista_->aberturaInterrompida();
    });
}

DetalheLote::~DetalheLote() {
    // The record sets go after this object: they close without its handlers.
    cds_Brincos->afterScroll = nullptr;
    cds_Brincos->beforeClose = nullptr;
    Q_Brincos->afterOpen = nullptr;
    dsp_Brincos->getTableName = nullptr;
    Q_HistoricoAnomalia->afterOpen = nullptr;
    Q_OcorrenciaQualidade->afterOpen = nullptr;
}

// ---------------------------------------------------------------------------------------------

void DetalheLote::FormShow(VistaDetalhe& vista) {
    // The lookup's return field is typed into only while its dialog is up.
    vista.desabilitaEdit1();
    p_MarcouEtiqueta = false;
    // The server's configuration picks the traceability version and how the sequence is counted.
    vVersaoRastreabilidade =
        configuracaoInteira(LeConfiguracao(QStringLiteral("Versao_Rastreabilidade")));
    vTipoSequenciaAbate = configuracaoTexto(LeConfiguracao(QStringLiteral("TIPO_SEQUENCIA_ABATE")));
    // No anomaly or occurrence copy is left running from an earlier opening.
    vInserindoVariasAnomalia = false;
    vInserindoEmMultiplosRegistrosAnomalias = false;
    vInserindoEmMultiplosRegistrosOcorrencia = false;
    // A failure of the record query is not reported here: the anomaly list below stops on it.
    vAtualizarHistoricoAnomalia = false;
    try {
        cds_Brincos->close();
        cds_Brincos->open();
    } catch (const std::exception&) {
    }
    vAtualizarHistoricoAnomalia = true;
    // The anomaly history of the current record.
    ReabreHistoricoAnomalia();
    // The parameters of the lot's company decide the tabs and columns below.
    AbreParametros(listaLotes_->empresaSelecionada());
    // The occurrences tab is there only for a company that records occurrences.
    if (!parametroLigado(QStringLiteral("UTILIZA_APONTAMENTO_OCORRENCIA"))) {
        vista.mostraOcorrencias(false);
    } else {
        reabreOcorrencias();
        vista.mostraOcorrencias(true);
        reabre(*cds_Ocorrencia);
    }
    // The DIA list; the ear-tag list, the slower to compute, is asked for last (below).
    preparaCandidatos(*cds_Dia);
    cds_Dia->open();
    // The lists the record grid's drop-downs offer.
    for (data::RecordSet* rs : {cdsIdade, CDS_Raca, CDS_Tipificacao, CDS_TipificacaoB})
        reabre(*rs);
    // What the user may do in the window follows the lot list's permissions.
    const bool permitido = listaLotes_->permitido();
    data::DataSet& permissao = listaLotes_->linhaPermissao();
    const bool reorganiza =
        permissao.findField(QStringLiteral("PERMITE_REORGANIZAR_SEQ_ABATE")) &&
        !permissao.isEmpty() &&
        permissao.value(QStringLiteral("PERMITE_REORGANIZAR_SEQ_ABATE")).toDouble() == 1;
    vista.aplicaPermissao(permitido, reorganiza);
    // The traceability codes of the lot's destination, which the identification checks use.
    CarregaSiglasRastreabilidade(
        listaLotes_->linhaLote().value(QStringLiteral("ID_DESTINO_ABATE")));
    // The window opens on the anomalies.
    vista.ativaAnomalias();
    // The control point is asked for only under the downgrading by origin.
    vista.mostraPontoControle(parametroLigado(QStringLiteral("REBAIXAMENTO_PROCEDENCIA")));
    reabre(*cdsPontoControle);
    // The company's choice of classifying per band shapes the destination columns.
    vista.mostraBandas(parametroLigado(QStringLiteral("UTILIZA_DESCLASSIFICACAO_BANDA")));
    // The row stays at the session's company until another command reopens it.
    AbreParametros(EmpresaSessao());
    // The lot company's purchase parameters, which the age rules read.
    Q_ParametrosCompraGado->close();
    Q_ParametrosCompraGado->paramByName(QStringLiteral("CODIGO_EMPRESA"))
        .setValue(listaLotes_->empresaSelecionada());
    Q_ParametrosCompraGado->open();
    // The ear-tag list: nothing above depends on it and it serves only its drop-down, so it
    // is sent last and read while the window draws itself.
    preparaCandidatos(*cds_NumeroBrinco);
    Q_NumeroBrinco->sendAhead();
}

void DetalheLote::CarregaSiglasRastreabilidade(const QVariant& idDestinoAbate) {
    Q_SiglaRastreabilidade->close();
    Q_SiglaRastreabilidade->paramByName(QStringLiteral("ID_DESTINO_ABATE"))
        .setValue(idDestinoAbate);
    Q_SiglaRastreabilidade->open();
    if (Q_SiglaRastreabilidade->isEmpty()) {
        SiglaRastreabilidade.NR = QStringLiteral("NR");
        SiglaRastreabilidade.SB = QStringLiteral("SB");
        SiglaRastreabilidade.SB_EX = QStringLiteral("SB-EX");
    } else {
        for (Q_SiglaRastreabilidade->first(); !Q_SiglaRastreabilidade->eof();
             Q_SiglaRastreabilidade->next()) {
            const QString sigla =
                Q_SiglaRastreabilidade->fieldByName(QStringLiteral("SIGLA")).asString();
            const QString texto =
                Q_SiglaRastreabilidade->fieldByName(QStringLiteral("IDENTIFICACAO_SIGLA"))
                    .asString();
            if (sigla == QLatin1String("NR"))
                SiglaRastreabilidade.NR = texto;
            else if (sigla == QLatin1String("SB"))
                SiglaRastreabilidade.SB = texto;
            else if (sigla == QLatin1String("SB-EX"))
                SiglaRastreabilidade.SB_EX = texto;
        }
    }
    Q_SiglaRastreabilidade->close();
}

bool DetalheLote::linhaMarcada(int linha) const {
    const data::Field& etiqueta = cds_Brincos->fieldByName(QStringLiteral("ETIQUETA"));
    return data::displayText(etiqueta.kind(), cds_Brincos->valueAt(linha, etiqueta.index())) ==
           QLatin1String("1");
}

QVariant DetalheLote::parametro(const QString& coluna) const {
    if (!Q_Parametros->isActive() || Q_Parametros->isEmpty())
        return QVariant();
    return Q_Parametros->fieldByName(coluna).value();
}

bool DetalheLote::parametroLigado(const QString& coluna) const {
    const QVariant v = parametro(coluna);
    return !v.isNull() && v.toDouble() == 1;
}

void DetalheLote::AbreParametros(const QVariant& empresa) {
    Q_Parametros->close();
    Q_Parametros->paramByName(QStringLiteral("EMPRESA")).setValue(empresa);
    Q_Parametros->open();
}

void DetalheLote::ReabreHistoricoAnomalia() {
    cds_HistoricoAnomalia->close();
    Q_HistoricoAnomalia->paramByName(QStringLiteral("id_registro_abate"))
        .setValue(cds_Brincos->fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value());
    cds_HistoricoAnomalia->open();
}

void DetalheLote::voltaAoRegistro(const QVariant& idRegistro) {
    data::RecordSet& rs = *cds_Brincos;
    const int antes = rs.currentRow();
    // Moving to another record reloads its lists (cds_BrincosAfterScroll).
    if (rs.locate(QStringLiteral("ID_REGISTRO_ABATE"), idRegistro) && rs.currentRow() != antes)
        return;
    cds_BrincosAfterScroll(rs);
}

void DetalheLote::marcaSemRecarga(const std::function<void()>& marcas) {
    data::RecordSet& rs = *cds_Brincos;
    const QVariant inicial = rs.value(QStringLiteral("ID_REGISTRO_ABATE"));
    p_MarcouEtiqueta = true;
    const auto fim = qScopeGuard([this, &rs, &inicial] {
        try {
            rs.locate(QStringLiteral("ID_REGISTRO_ABATE"), inicial);
        } catch (const std::exception&) {
            // A failed post of the last mark: its error is the one the user sees.
        }
        p_MarcouEtiqueta = false;
    });
    marcas();
}

void DetalheLote::reabreOcorrencias() {
    cds_OcorrenciaQualidade->close();
    Q_OcorrenciaQualidade->paramByName(QStringLiteral("ID_REGISTRO_ABATE"))
        .setValue(cds_Brincos->fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value());
    cds_OcorrenciaQualidade->open();
}

void DetalheLote::AtualizaOcorrenciaQualidade() {
    reabreOcorrencias();
    reabre(*cds_Ocorrencia);
}

void DetalheLote::ReabreCandidatos() {
    for (data::RecordSet* lista : {cds_Dia, cds_NumeroBrinco}) {
        preparaCandidatos(*lista);
        lista->open();
    }
}

void DetalheLote::preparaCandidatos(data::RecordSet& lista) {
    lista.close();
    data::Query& q = lista.provider()->query();
    q.paramByName(QStringLiteral("LOTE"))
        .setValue(cds_Brincos->fieldByName(QStringLiteral("ID_LOTE_ABATE")).value());
    q.paramByName(QStringLiteral("EMPRESA")).setValue(listaLotes_->empresaSelecionada());
    q.paramByName(QStringLiteral("DATA")).setAsDate(listaLotes_->dataSelecionada());
    q.paramByName(QStringLiteral("ID_REGISTRO_ABATE"))
        .setValue(cds_Brincos->fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value());
}

void DetalheLote::OcorrenciasAtivadas() {
    reabre(*cds_Ocorrencia);
    reabre(*cds_OcorrenciaQualidade);
}

void DetalheLote::PostaPendentes() {
    postaSeEditando(*cds_HistoricoAnomalia);
    postaSeEditando(*cds_Brincos);
    postaSeEditando(*cds_OcorrenciaQualidade);
}

void DetalheLote::reabre(data::RecordSet& recordSet) {
    recordSet.close();
    recordSet.open();
}

void DetalheLote::postaSeEditando(data::RecordSet& recordSet) {
    if (recordSet.isEditing())
        recordSet.post();
}

// ---------------------------------------------------------------------------------------------

void DetalheLote::Q_BrincosAfterOpen(data::Query& query) {
    data::setFlagKey(query, {QStringLiteral("ID_REGISTRO_ABATE")});
    data::setFlagField(query,
                       {QStringLiteral("ID_ORDEM_COMPRA_GADO"), QStringLiteral("BRINCO"),
                        QStringLiteral("DESCRICAO_IDADE"), QStringLiteral("TOTAL_ABATIDO"),
                        QStringLiteral("SITUACAO"), QStringLiteral("CODIGO_IDADE"),
                        QStringLiteral("ETIQUETA"), QStringLiteral("DESCRICAO_TIPIFICACAO"),
                        QStringLiteral("NUMERO_DIA"), QStringLiteral("DESCRICAO_RACA")},
                       {});
}

QString DetalheLote::dsp_BrincosGetTableName() const {
    return QStringLiteral("KORBE_PEC.REGISTRO_ABATE");
}

void DetalheLote::cds_BrincosAfterScroll(data::RecordSet& dataSet) {
    if (!vAtualizarHistoricoAnomalia || p_MarcouEtiqueta)
        return;
    postaSeEditando(*cds_HistoricoAnomalia);
    ReabreHistoricoAnomalia();
    postaSeEditando(*cds_OcorrenciaQualidade);
    AtualizaOcorrenciaQualidade();
    vUltimoPontoControle =
        dataSet.fieldByName(QStringLiteral("ULTIMO_PONTO_ATUALIZADO")).asString();
}

void DetalheLote::cds_BrincosBeforeClose(data::RecordSet& dataSet) {
    id_registro_abate = dataSet.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).asFloat();
}

void DetalheLote::Q_HistoricoAnomaliaAfterOpen(data::Query& query) {
    data::setFlagKey(query, {QStringLiteral("ID_HISTORICO_ANOMALIA")});
    data::setFlagField(
        query, {QStringLiteral("PROCEDENCIA"), QStringLiteral("DESCRICAO_PONTO_CONTROLE")}, {});
}

void DetalheLote::Q_OcorrenciaQualidadeAfterOpen(data::Query& query) {
    data::setFlagKey(query, {QStringLiteral("ID_REGISTRO_ABATE_OCORRENCIA")});
    data::setFlagField(query, {QStringLiteral("CODIGO")}, {});
}

} // namespace korbe::slaughter
