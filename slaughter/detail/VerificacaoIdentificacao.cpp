#include "slaughter/detail/VerificacaoIdentificacao.h"

#include "anomalies/HistoricoAnomalia.h"
#include "lotdata/ContextoLote.h"
#include "lotdata/DetalheLote.h"
#include "platform/data/Query.h"
#include "platform/data/RecordSet.h"
#include "platform/ui/Prompter.h"
#include "slaughter/detail/RegrasRegistro.h"

namespace korbe::slaughter {

namespace {

// The document of the lot's animals with that number, or whose six characters from the tenth
// are that text; the age in months (from the birth date when not given) and its band.
const char* const VerificaDiaSql =
    R"(SELECT /*PRG# 7570*/ DISTINCT D.ID_DIA,
       D.SEXO,
       D.ID_IDADE,
       COALESCE(D.IDADE_MESES, TRUNC(MONTHS_BETWEEN(LOCALTIMESTAMP(0), D.DATA_NASCIMENTO))) IDADE_MESES,
       D.ID_RACA,
       RACA.DESCRICAO DESCRICAO_RACA,
       (SELECT MAX(X.ID_IDADE)
          FROM KORBE_PEC.IDADE X
         WHERE COALESCE(D.IDADE_MESES, TRUNC(MONTHS_BETWEEN(LOCALTIMESTAMP(0), D.DATA_NASCIMENTO)))
               BETWEEN X.MESES_INICIO AND X.MESES_FIM) IDADE
  FROM KORBE_PEC.DIA D
  JOIN KORBE_PEC.GTA G ON D.ID_GTA = G.ID_GTA
  JOIN KORBE_PEC.RECEBIMENTO_GADO RE ON G.ID_RECEBIMENTO_GADO = RE.ID_RECEBIMENTO_GADO
  JOIN KORBE_PEC.ITEM_RECEBIMENTO_GADO I ON RE.ID_RECEBIMENTO_GADO = I.ID_RECEBIMENTO_GADO
  JOIN KORBE_PEC.LOTE_ABATE_CURRAL L ON I.ID_ITEM_RECEBIMENTO_GADO = L.ID_ITEM_RECEBIMENTO_GADO
  LEFT JOIN KORBE_PEC.RACA ON RACA.ID_RACA = D.ID_RACA
 WHERE L.ID_LOTE_ABATE = :LOTE
   AND (D.NUMERO_DIA = :DIA OR SUBSTR(D.NUMERO_DIA, 10, 6) = :DIA))";

// The other records of the slaughter date, in any lot and company, with the same document or
// the same ear tag; an ear tag that is one of the traceability codes of the record's own lot
// destination is shared freely.
const char* const RegistroAbateSql =
    R"(SELECT /*PRG# 7570*/ R.ID_REGISTRO_ABATE, COUNT(1) OVER () QUANTIDADE
  FROM KORBE_PEC.REGISTRO_ABATE R
 WHERE R.DATA_ABATE = :DATA_ABATE
   AND R.ID_REGISTRO_ABATE <> :ID_REGISTRO_ABATE
   AND ((CAST(:TIPO AS VARCHAR) = 'BRINCO'
         AND R.NUMERO_BRINCO = :NUMERO_BRINCO
         AND NOT EXISTS (SELECT 1
                           FROM PKG_REGISTRO_ABATE.SIGLAS_RASTREABILIDADE(R.ID_LOTE_ABATE) S
                          WHERE S.IDENTIFICACAO_SIGLA = R.NUMERO_BRINCO))
     OR (CAST(:TIPO AS VARCHAR) = 'DIA' AND R.ID_DIA = :ID_DIA)))";

const char* const PsqIdadeSql =
    R"(SELECT /*PRG# 7570*/ I.*
  FROM KORBE_PEC.IDADE I
 WHERE (CAST(:MES AS NUMERIC) = 1 AND CAST(:IDADE_MESES AS NUMERIC) BETWEEN I.MESES_INICIO AND I.MESES_FIM)
    OR (CAST(:MES AS NUMERIC) = 0 AND I.CODIGO_IDADE = :CODIGO_IDADE)
 ORDER BY I.ID_IDADE)";

// The counts the lot's GTAs declare, per age band and sex.
const char* const GtaSql =
    R"(SELECT /*PRG# 7570*/ SUM(G.FAIXA1_M) FAIXA1_M, SUM(G.FAIXA1_F) FAIXA1_F,
       SUM(G.FAIXA2_M) FAIXA2_M, SUM(G.FAIXA2_F) FAIXA2_F,
       SUM(G.FAIXA3_M) FAIXA3_M, SUM(G.FAIXA3_F) FAIXA3_F,
       SUM(G.FAIXA4_M) FAIXA4_M, SUM(G.FAIXA4_F) FAIXA4_F,
       SUM(G.FAIXA5_M) FAIXA5_M, SUM(G.FAIXA5_F) FAIXA5_F,
       SUM(G.FAIXA1_M + G.FAIXA2_M + G.FAIXA3_M + G.FAIXA4_M + G.FAIXA5_M) QTD_MACHO,
       SUM(G.FAIXA1_F + G.FAIXA2_F + G.FAIXA3_F + G.FAIXA4_F + G.FAIXA5_F) QTD_FEMEA
  FROM (SELECT DISTINCT G.*
          FROM KORBE_PEC.LOTE_ABATE LA
          JOIN KORBE_PEC.LOTE_ABATE_CURRAL LC ON LC.ID_LOTE_ABATE = LA.ID_LOTE_ABATE
          JOIN KORBE_PEC.ITEM_RECEBIMENTO_GADO I ON I.ID_ITEM_RECEBIMENTO_GADO = LC.ID_ITEM_RECEBIMENTO_GADO
          JOIN KORBE_PEC.RECEBIMENTO_GADO RE ON RE.ID_RECEBIMENTO_GADO = I.ID_RECEBIMENTO_GADO
          JOIN KORBE_PEC.GTA G ON G.ID_RECEBIMENTO_GADO = RE.ID_RECEBIMENTO_GADO
         WHERE LA.ID_LOTE_ABATE = :ID_LOTE_ABATE) G)";

const char* const FaixaAnimaisAbatidosSql =
    R"(SELECT /*PRG# 7570*/ SUM(CASE WHEN R.SEXO = 'M' THEN 1 ELSE 0 END) QTD_MACHO,
       SUM(CASE WHEN R.SEXO = 'F' THEN 1 ELSE 0 END) QTD_FEMEA
  FROM KORBE_PEC.REGISTRO_ABATE R
 WHERE R.ID_LOTE_ABATE = :ID_LOTE_ABATE)";

// A value as a number, 0 when empty.
double numero(const QVariant& v) {
    return v.isNull() ? 0 : v.toDouble();
}

// The column had a value when read and the user changed it.
bool mudou(const data::RecordSet& r, const QString& coluna) {
    const QVariant antigo = r.oldValue(coluna);
    return !antigo.isNull() && !data::sameValue(antigo, r.value(coluna));
}

} // namespace

VerificacaoIdentificacao::VerificacaoIdentificacao(DetalheLote& dados, RegrasRegistro& regras,
                                                   anomalies::HistoricoAnomalia& historico)
    : dados_(&dados), regras_(&regras), historico_(&historico) {
    Q_VerificaDia = dados.consulta("Q_VerificaDia", VerificaDiaSql);
    Q_RegistroAbate = dados.consulta("Q_RegistroAbate", RegistroAbateSql);
    Q_PsqIdade = dados.consulta("Q_PsqIdade", PsqIdadeSql);
    Q_Gta = dados.consulta("Q_Gta", GtaSql);
    Q_FaixaAnimaisAbatidos = dados.consulta("Q_FaixaAnimaisAbatidos", FaixaAnimaisAbatidosSql);
    dados.defineVerificacaoIdentificacao([this](data::RecordSet& r) {
        PreparaValidacaoDIA(r);
        GeraAnomaliasDIA(r);
    });
    dados.registraEstado(this, [this] {
        return [this, antes = DecisoesIdentificacao(*this)] {
            static_cast<DecisoesIdentificacao&>(*this) = antes;
        };
    });
}

VerificacaoIdentificacao::~VerificacaoIdentificacao() {
    dados_->defineVerificacaoIdentificacao(nullptr);
    dados_->removeEstado(this);
}

void VerificacaoIdentificacao::DTVGtaNUMERO_DIAPropertiesInitPopup() {
    dados_->ReabreCandidatos();
}

void VerificacaoIdentificacao::DTVGtaNUMERO_BRINCOPropertiesInitPopup() {
    dados_->ReabreCandidatos();
}

bool VerificacaoIdentificacao::efeito(const QString& motivo, bool& valida, QString& resultado) {
    data::Query& q = *regras_->Q_MotivoDesclassifica;
    q.close();
    q.paramByName(QStringLiteral("sigla_motivo")).setAsString(motivo);
    q.paramByName(QStringLiteral("sigla_destino"))
        .setAsString(dados_->listaLotes()
                         .linhaLote()
                         .fieldByName(QStringLiteral("SIGLA_PROCEDENCIA"))
                         .asString());
    q.open();
    const bool achou = !q.isEmpty();
    if (achou) {
        valida = q.fieldByName(QStringLiteral("DESCLASSIFICA")).asInteger() == 1;
        resultado = q.fieldByName(QStringLiteral("RESULTADO_CLASSIFICACAO")).asString();
    }
    q.close();
    return achou;
}

void VerificacaoIdentificacao::PreparaValidacaoDIA(data::RecordSet& registro) {
    // Every decision is made afresh for this save.
    validaAnomaliaDIA = validaAnomaliaSEXO = validaAnomaliaIDADE = validaAnomaliaRACA = false;
    resultadoDesclassificacaoDIA.clear();
    resultadoDesclassificacaoSexo.clear();
    resultadoDesclassificacaoIdade.clear();
    resultadoDesclassificacaoRaca.clear();
    // A record read without a document counts as a new document on every post.
    const QVariant diaLido = registro.oldValue(QStringLiteral("NUMERO_DIA"));
    const bool diaMudou =
        diaLido.isNull() ||
        diaLido.toString() != registro.fieldByName(QStringLiteral("NUMERO_DIA")).asString();
    // A changed ear tag or document decides whether the lot's destination checks the document at
    // all; only then are sex, age and breed compared with it.
    if (mudou(registro, QStringLiteral("NUMERO_BRINCO")) || diaMudou) {
        if (efeito(QStringLiteral("B#D.I.A."), validaAnomaliaDIA, resultadoDesclassificacaoDIA))
            validaAnomaliaSEXO = validaAnomaliaIDADE = validaAnomaliaRACA = true;
    }
    // Each changed attribute is checked where the destination declassifies on it.
    if (mudou(registro, QStringLiteral("SEXO")) || diaMudou)
        efeito(QStringLiteral("S#D.I.A."), validaAnomaliaSEXO, resultadoDesclassificacaoSexo);
    if (mudou(registro, QStringLiteral("ID_IDADE")) || diaMudou)
        efeito(QStringLiteral("I#D.I.A."), validaAnomaliaIDADE, resultadoDesclassificacaoIdade);
    if (mudou(registro, QStringLiteral("ID_RACA")) || diaMudou)
        efeito(QStringLiteral("R#D.I.A."), validaAnomaliaRACA, resultadoDesclassificacaoRaca);
    // A destination that checks the document compares the record with it; else the lot's
    // transit permit is the reference.
    formaClassificacao = validaAnomaliaDIA ? QStringLiteral("DIA") : QStringLiteral("GTA");
}

bool VerificacaoIdentificacao::duplicado(const QString& tipo, data::RecordSet& registro,
                                         const QVariant& idDia) {
    data::Query& q = *Q_RegistroAbate;
    q.close();
    q.paramByName(QStringLiteral("TIPO")).setAsString(tipo);
    q.paramByName(QStringLiteral("DATA_ABATE"))
        .setValue(registro.value(QStringLiteral("DATA_ABATE")));
    q.paramByName(QStringLiteral("ID_REGISTRO_ABATE"))
        .setValue(registro.value(QStringLiteral("ID_REGISTRO_ABATE")));
    q.paramByName(QStringLiteral("ID_DIA")).setValue(idDia);
    q.paramByName(QStringLiteral("NUMERO_BRINCO"))
        .setAsString(registro.fieldByName(QStringLiteral("NUMERO_BRINCO")).asString());
    q.open();
    const bool achou = !q.isEmpty();
    q.close();
    return achou;
}

void VerificacaoIdentificacao::GeraAnomaliasDIA(data::RecordSet& registro) {
    DetalheLote& d = *dados_;
    // The decisions of the previous save do not carry over.
    desclassificaDIA = desclassificaSEXO = desclassificaIDADE = desclassificaRACA = false;
    const QString numeroDia = registro.fieldByName(QStringLiteral("NUMERO_DIA")).asString();
    const QString brinco = registro.fieldByName(QStringLiteral("NUMERO_BRINCO")).asString();
    // The animal document of the lot that the record names.
    data::Query& dia = *Q_VerificaDia;
    dia.close();
    dia.paramByName(QStringLiteral("DIA")).setAsString(numeroDia);
    dia.paramByName(QStringLiteral("LOTE"))
        .setValue(d.listaLotes().linhaLote().value(QStringLiteral("ID_LOTE_ABATE")));
    dia.open();
    const bool documento = !dia.isEmpty();
    // A document or ear tag newly given to the record may not be one another record has.
    if (documento) {
        const bool novo = registro.state() == data::RecordState::Insert;
        QString repetido;
        if (novo || !data::sameValue(registro.oldValue(QStringLiteral("ID_DIA")),
                                     registro.value(QStringLiteral("ID_DIA")))) {
            if (duplicado(QStringLiteral("DIA"), registro, dia.value(QStringLiteral("ID_DIA"))))
                repetido = QStringLiteral("O DIA \"") + numeroDia + QStringLiteral("\" já existe!");
        } else if (!data::sameValue(registro.oldValue(QStringLiteral("NUMERO_BRINCO")),
                                    registro.value(QStringLiteral("NUMERO_BRINCO")))) {
            if (duplicado(QStringLiteral("BRINCO"), registro, QVariant()))
                repetido = QStringLiteral("O Brinco \"") + brinco + QStringLiteral("\" já existe!");
        }
        if (!repetido.isEmpty()) {
            dia.close();
            regras_->recusa({ui::PromptKind::SystemBox, QStringLiteral(".:: Advertência ::."),
                             repetido, ui::PromptIcon::Warning});
        }
    }
    // The ear tag must be the document's number, unless it is the exempt code.
    desclassificaDIA =
        brinco != numeroDia && !TSiglaRastreabilidade::eh(brinco, d.SiglaRastreabilidade().SB_EX);
    // The sex is the document's, or, judged by the permit, within its count of males and females.
    if (validaAnomaliaSEXO) {
        if (formaClassificacao != QLatin1String("DIA"))
            desclassificaSEXO = ExcedeQuantidadeGTA(QStringLiteral("SEXO"), registro);
        else
            desclassificaSEXO =
                (documento ? dia.fieldByName(QStringLiteral("SEXO")).asString() : QString()) !=
                registro.fieldByName(QStringLiteral("SEXO")).asString();
    }
    // The breed must be the document's.
    if (validaAnomaliaRACA)
        desclassificaRACA = numero(registro.value(QStringLiteral("ID_RACA"))) !=
                            numero(documento ? dia.value(QStringLiteral("ID_RACA")) : QVariant());
    // The age band must be the one the document's age in months falls in.
    if (validaAnomaliaIDADE) {
        data::Query& idade = *Q_PsqIdade;
        idade.close();
        idade.paramByName(QStringLiteral("MES")).setAsInteger(1);
        idade.paramByName(QStringLiteral("IDADE_MESES"))
            .setValue(documento ? dia.value(QStringLiteral("IDADE_MESES")) : QVariant());
        idade.open();
        desclassificaIDADE =
            numero(registro.value(QStringLiteral("ID_IDADE"))) !=
            numero(idade.isEmpty() ? QVariant() : idade.value(QStringLiteral("ID_IDADE")));
        idade.close();
    }
    dia.close();
    // The record's anomalies as stored, which each decision below adds to or clears.
    const QVariant idRegistro = registro.value(QStringLiteral("ID_REGISTRO_ABATE"));
    reabreDesclassificacao(idRegistro);
    // Each checked divergence gets its anomaly, or loses it when it is gone. A record without
    // a document diverges only in the ear tag.
    aplica(registro, QStringLiteral("B#D.I.A."), validaAnomaliaDIA, desclassificaDIA,
           resultadoDesclassificacaoDIA);
    if (registro.value(QStringLiteral("ID_DIA")).isNull())
        desclassificaSEXO = desclassificaIDADE = desclassificaRACA = false;
    aplica(registro, QStringLiteral("S#D.I.A."), validaAnomaliaSEXO, desclassificaSEXO,
           resultadoDesclassificacaoSexo);
    aplica(registro, QStringLiteral("I#D.I.A."), validaAnomaliaIDADE, desclassificaIDADE,
           resultadoDesclassificacaoIdade);
    aplica(registro, QStringLiteral("R#D.I.A."), validaAnomaliaRACA, desclassificaRACA,
           resultadoDesclassificacaoRaca);
    historico_->Q_VerificaDesclassificacao->close();
    // The main reason is what the record's anomalies give now: a divergence found after another
    // was cleared, or a condemnation standing before a divergence, is not lost.
    if (validaAnomaliaDIA || validaAnomaliaSEXO || validaAnomaliaIDADE || validaAnomaliaRACA)
        registro.fieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO"))
            .setAsString(historico_->MotivoPrincipal(idRegistro));
}

void VerificacaoIdentificacao::reabreDesclassificacao(const QVariant& idRegistro) {
    data::Query& q = *historico_->Q_VerificaDesclassificacao;
    q.close();
    q.paramByName(QStringLiteral("id_registro_abate")).setValue(idRegistro);
    q.open();
}

void VerificacaoIdentificacao::aplica(data::RecordSet& registro, const QString& motivo, bool valida,
                                      bool diverge, const QString& resultado) {
    if (!valida)
        return;
    const QVariant idRegistro = registro.value(QStringLiteral("ID_REGISTRO_ABATE"));
    data::Field& principal = registro.fieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO"));
    if (diverge) {
        if (!historico_->ExisteAnomalia(motivo, QStringLiteral("AB"), idRegistro)) {
            historico_->InsereAnomalia(idRegistro, resultado, motivo, QStringLiteral("CAL"),
                                       QStringLiteral("AB"));
            dados_->anotaPontoControle(QStringLiteral("CAL"));
        }
        principal.setAsString(motivo);
        return;
    }
    data::Query& lista = *historico_->Q_VerificaDesclassificacao;
    if (lista.isEmpty()) {
        principal.clear();
        return;
    }
    historico_->MarcaAnomaliaManual(motivo, QStringLiteral("AB"), idRegistro);
    historico_->ExcluiAnomalia(motivo, QStringLiteral("AB"), idRegistro);
    reabreDesclassificacao(idRegistro);
    principal.setAsString(
        lista.isEmpty() ? QString()
                        : lista.fieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).asString());
}

bool VerificacaoIdentificacao::ExcedeQuantidadeGTA(const QString& atributo,
                                                   data::RecordSet& registro) {
    // The permit counts animals by sex only.
    if (atributo != QLatin1String("SEXO"))
        return false;
    // The lot's permit counts and what the lot has slaughtered so far.
    const QVariant lote = registro.value(QStringLiteral("ID_LOTE_ABATE"));
    for (data::Query* q : {Q_Gta, Q_FaixaAnimaisAbatidos}) {
        q->close();
        q->paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(lote);
        q->open();
    }
    // The stored sex of an edited record is already counted.
    const bool editando = registro.state() == data::RecordState::Edit;
    const QString antigo = registro.oldValue(QStringLiteral("SEXO")).toString();
    const QString sexo = registro.fieldByName(QStringLiteral("SEXO")).asString();
    // This record would take the slaughtered count of its sex past the permit's.
    bool excede = false;
    if (sexo == QLatin1String("M") || sexo == QLatin1String("F")) {
        const QString coluna =
            sexo == QLatin1String("M") ? QStringLiteral("QTD_MACHO") : QStringLiteral("QTD_FEMEA");
        const double abatidos = Q_FaixaAnimaisAbatidos->fieldByName(coluna).asFloat() + 1 -
                                (editando && antigo == sexo ? 1 : 0);
        excede = abatidos > Q_Gta->fieldByName(coluna).asFloat();
    }
    Q_Gta->close();
    Q_FaixaAnimaisAbatidos->close();
    return excede;
}

} // namespace korbe::slaughter
