#include "slaughter/detail/RegrasRegistro.h"

#include "anomalies/HistoricoAnomalia.h"
#include "framework/SharedRoutines.h"
#include "lotdata/ContextoLote.h"
#include "lotdata/DetalheLote.h"
#include "lotdata/TransacaoJanela.h"
#include "platform/data/Query.h"
#include "platform/ui/Prompter.h"

namespace korbe::slaughter {

namespace {

// The next slaughter sequence of the day (of the company, or of every company with 0) and the
// next badge: 1 + the highest of the day's badges compared as text (byte by byte), each cut or
// left-padded with blanks to four characters and stripped of "." and "/", a slash, and the new
// sequence; a badge whose text is then no whole number does not count.
const char* const SequencialAbateSql =
    R"(SELECT /*PRG# 7570*/ (COALESCE(MAX(RA.SEQUENCIA_ABATE), 0) + 1) SEQUENCIAL_ABATE,
       (COALESCE(CAST(MAX(C.CRACHA) FILTER (WHERE TRIM(C.CRACHA) ~ '^[0-9]+$') AS NUMERIC), 0)
        + 1) || '/' ||
       (COALESCE(MAX(RA.SEQUENCIA_ABATE), 0) + 1) CRACHA
  FROM KORBE_PEC.REGISTRO_ABATE RA
 CROSS JOIN LATERAL (SELECT REPLACE(REPLACE(LPAD(RA.CRACHA, 4), '.', ''), '/', '') COLLATE "C"
                            CRACHA) C
 WHERE RA.DATA_ABATE = :DATA
   AND RA.CODIGO_EMPRESA = CASE CAST(:CODIGO_EMPRESA AS NUMERIC)
                               WHEN 0 THEN RA.CODIGO_EMPRESA
                               ELSE CAST(:CODIGO_EMPRESA AS NUMERIC)
                           END)";
const char* const IdDiaSql =
    "SELECT /*PRG# 7570*/ ID_DIA FROM KORBE_PEC.DIA WHERE NUMERO_DIA = :NUMERO_DIA";
const char* const DesclassificacaoSql =
    R"(SELECT /*PRG# 7570*/ T.CONDENACAO,
       T.MOTIVO_DESCLASSIFICACAO,
       T.ID_TIPIFICACAO_GADO,
       CASE M.DESCLASSIFICA_DIF WHEN 1 THEN 'DIF' ELSE 'FIN' END PONTO_CONTROLE
  FROM KORBE_PEC.TIPIFICACAO_GADO T
  LEFT JOIN KORBE_PEC.MOTIVO_DESCLASSIFICACAO M ON M.SIGLA = T.MOTIVO_DESCLASSIFICACAO
 WHERE T.ID_TIPIFICACAO_GADO = :id_tipificacao_gado)";
const char* const DestinoSql = "SELECT /*PRG# 7570*/ SIGLA FROM KORBE_PEC.DESTINO_ABATE "
                               "WHERE ID_DESTINO_ABATE = :id_destino_abate";
const char* const MotivoDesclassificaSql =
    R"(SELECT /*PRG# 7570*/ DM.DESCLASSIFICA, DM.RESULTADO_CLASSIFICACAO
  FROM KORBE_PEC.DESTINO_ABATE_MOTIVO DM
  JOIN KORBE_PEC.DESTINO_ABATE D ON D.ID_DESTINO_ABATE = DM.ID_DESTINO_ABATE
 WHERE DM.MOTIVO_DESCLASSIFICACAO = :sigla_motivo
   AND D.SIGLA = :sigla_destino)";
// A row when the species' genus lists the age band, or when the genus has no age list at all.
const char* const ValidaIdadeSql =
    R"(SELECT /*PRG# 7570*/ 1
  FROM KORBE_PEC.ESPECIE_GADO E, KORBE_PEC.GENERO G, KORBE_PEC.GENERO_IDADE GI
 WHERE GI.ID_GENERO = G.ID_GENERO
   AND GI.ID_IDADE = :id_idade
   AND E.ID_GENERO = G.ID_GENERO
   AND E.ID_ESPECIE_GADO = :id_especie
UNION ALL
SELECT 1
  FROM KORBE_PEC.ESPECIE_GADO E
  JOIN KORBE_PEC.GENERO G ON E.ID_GENERO = G.ID_GENERO
 WHERE E.ID_ESPECIE_GADO = :id_especie
   AND NOT EXISTS (SELECT 1 FROM KORBE_PEC.GENERO_IDADE GI WHERE GI.ID_GENERO = G.ID_GENERO))";
const char* const VerificaCronologiaSql =
    "CALL /*PRG# 7570*/ PKG_REGISTRO_ABATE.VERIFICA_CRONOLOGIA_SEM_COMMIT(:DIA, "
    ":NUMERO_BRINCO, :ID_LOTE_ABATE)";
const char* const PesagemBandaASql =
    R"(UPDATE /*PRG# 7570*/ KORBE_PEC.CARCACA_PESAGEM
   SET ID_TIPIFICACAO_GADO = :ID_TIPIFICACAO_GADO
 WHERE ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM)";
const char* const PesagemBandaBSql =
    R"(UPDATE /*PRG# 7570*/ KORBE_PEC.CARCACA_PESAGEM
   SET ID_TIPIFICACAO_GADO_B = :ID_TIPIFICACAO_GADO_B
 WHERE ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM)";

const QString ErroCaption = QStringLiteral(".:: Erro ::.");

// The text of a value as a whole number; 0 when it is empty or not a whole number.
qint64 inteiroOuZero(const QString& texto) {
    bool ok = false;
    const qint64 n = texto.toLongLong(&ok);
    return ok ? n : 0;
}

} // namespace

RegrasRegistro::RegrasRegistro(DetalheLote& dados, anomalies::HistoricoAnomalia& historico)
    : dados_(&dados), historico_(&historico), gravacao_(dados) {
    Q_SequencialAbate = dados.consulta("Q_SequencialAbate", SequencialAbateSql);
    Q_Desclassificacao = dados.consulta("Q_Desclassificacao", DesclassificacaoSql);
    Q_Destino = dados.consulta("Q_Destino", DestinoSql);
    Q_MotivoDesclassifica = dados.consulta("Q_MotivoDesclassifica", MotivoDesclassificaSql);
    Q_ValidaIdade = dados.consulta("Q_ValidaIdade", ValidaIdadeSql);
    Q_VerificaCronologia = dados.consulta("Q_VerificaCronologia", VerificaCronologiaSql);

    data::RecordSet& rs = dados.cds_Brincos();
    eventos_.push_back(rs.afterInsert.connect(this, &RegrasRegistro::cds_BrincosAfterInsert));
    eventos_.push_back(rs.beforePost.connect(this, &RegrasRegistro::cds_BrincosBeforePost));
    eventos_.push_back(rs.afterPost.connect(this, &RegrasRegistro::cds_BrincosAfterPost));
    eventos_.push_back(rs.beforeDelete.connect(this, &RegrasRegistro::cds_BrincosBeforeDelete));
    eventos_.push_back(rs.afterDelete.connect(this, &RegrasRegistro::cds_BrincosAfterDelete));
    eventos_.push_back(
        rs.onReconcileError.connect(this, &RegrasRegistro::cds_BrincosReconcileError));
}

RegrasRegistro::~RegrasRegistro() = default;

const QStringList& RegrasRegistro::colunasRelevantes() {
    static const QStringList colunas{
        QStringLiteral("NUMERO_DIA"),     QStringLiteral("NUMERO_BRINCO"),
        QStringLiteral("ID_TIPIFICACAO"), QStringLiteral("ID_TIPIFICACAO_B"),
        QStringLiteral("SITUACAO"),       QStringLiteral("SEXO"),
        QStringLiteral("ID_IDADE"),       QStringLiteral("ID_RACA")};
    return colunas;
}

bool RegrasRegistro::HouveAlteracaoRelevante(const data::RecordSet& registro) {
    if (registro.state() == data::RecordState::Insert)
        return true;
    if (registro.state() != data::RecordState::Edit)
        return false;
    for (const QString& coluna : colunasRelevantes()) {
        if (!data::sameValue(registro.value(coluna), registro.oldValue(coluna)))
            return true;
    }
    return false;
}

bool RegrasRegistro::parametroPorBanda() const {
    return dados_->parametroLigado(QStringLiteral("UTILIZA_DESCLASSIFICACAO_BANDA"));
}

bool RegrasRegistro::abateEncerrado() const {
    return dados_->listaLotes()
               .linhaLote()
               .fieldByName(QStringLiteral("ABATE_ENCERRADO"))
               .asInteger() == 1;
}

// ---- the post's transaction

RegrasRegistro::GravacaoRegistro::GravacaoRegistro(DetalheLote& dados) : dados_(&dados) {}

RegrasRegistro::GravacaoRegistro::~GravacaoRegistro() = default;

void RegrasRegistro::GravacaoRegistro::inicia() {
    desiste();
    transacao_ = std::make_unique<TransacaoJanela>(*dados_);
    estado_ = Estado::Verificando;
}

void RegrasRegistro::GravacaoRegistro::grava() {
    if (!transacao_)
        transacao_ = std::make_unique<TransacaoJanela>(*dados_);
    estado_ = Estado::Gravando;
}

void RegrasRegistro::GravacaoRegistro::conclui() {
    transacao_->commit();
    transacao_.reset();
    estado_ = Estado::Parada;
}

void RegrasRegistro::GravacaoRegistro::desiste() noexcept {
    transacao_.reset();
    estado_ = Estado::Parada;
}

void RegrasRegistro::GravacaoRegistro::recusada() noexcept {
    transacao_.reset();
    estado_ = Estado::Recusada;
}

// ---------------------------------------------------------------------------------------------

void RegrasRegistro::recusa(const ui::Prompt& mensagem, const std::function<void()>& depois) {
    gravacao_.desiste();
    ui::prompter().ask(mensagem);
    if (depois)
        depois();
    throw data::SilentAbort();
}

// ---------------------------------------------------------------------------------------------

void RegrasRegistro::cds_BrincosAfterInsert(data::RecordSet& DataSet) {
    DetalheLote& d = *dados_;
    data::RecordSet& lote = d.listaLotes().linhaLote();
    // The next slaughter sequence and badge of the lot's date, counted per company or for all.
    data::Query& q = *Q_SequencialAbate;
    q.close();
    q.paramByName(QStringLiteral("DATA")).setAsDate(d.listaLotes().dataSelecionada());
    q.paramByName(QStringLiteral("CODIGO_EMPRESA"))
        .setValue(d.vTipoSequenciaAbate() == QLatin1String("E") ? EmpresaSessao() : QVariant(0));
    q.open();
    // A record entered by hand takes a key of its own at once, so its anomalies can name it.
    DataSet.fieldByName(QStringLiteral("ID_REGISTRO_ABATE"))
        .setAsFloat(ProximoValorSequencia(QStringLiteral("KORBE_PEC.SQ_REGISTRO_ABATE")));
    // The record belongs to the current lot: its company, lot and slaughter date.
    for (const char* campo : {"CODIGO_EMPRESA", "ID_LOTE_ABATE"}) {
        const QString nome = QString::fromLatin1(campo);
        DataSet.fieldByName(nome).setValue(lote.value(nome));
    }
    DataSet.fieldByName(QStringLiteral("DATA_ABATE")).setValue(lote.value(QStringLiteral("DATA")));
    // It comes after the last record of the date.
    DataSet.fieldByName(QStringLiteral("SEQUENCIA_ABATE"))
        .setValue(q.value(QStringLiteral("SEQUENCIAL_ABATE")));
    DataSet.fieldByName(QStringLiteral("CRACHA")).setValue(q.value(QStringLiteral("CRACHA")));
    q.close();
    // A record entered by hand starts as a male of the first age band.
    DataSet.fieldByName(QStringLiteral("MANUAL")).setAsInteger(1);
    DataSet.fieldByName(QStringLiteral("CODIGO_IDADE")).setAsInteger(1);
    DataSet.fieldByName(QStringLiteral("SEXO")).setAsString(QStringLiteral("M"));
}

void RegrasRegistro::cds_BrincosBeforePost(data::RecordSet& DataSet) {
    DetalheLote& d = *dados_;
    // What an earlier post left (a refusal outside a post) ends here.
    gravacao_.desiste();

    // A save that changes none of the columns the rules follow leaves the history as it is.
    if (!HouveAlteracaoRelevante(DataSet)) {
        d.adiaAtualizacaoHistorico();
        return;
    }
    // The lot row is read again: the lot may have been closed meanwhile. The record names its
    // lot, so a lot list that an earlier reading could not open again (a lost connection) is
    // opened here.
    d.listaLotes().releLote(DataSet.value(QStringLiteral("ID_LOTE_ABATE")));
    data::RecordSet& lote = d.listaLotes().linhaLote();

    gravacao_.inicia();
    try {
        // The checks below judge changes to a stored record; a new one only has its age checked.
        if (DataSet.state() == data::RecordState::Edit) {
            // The record remembers the control point it was last changed at.
            data::Field& ultimoPonto =
                DataSet.fieldByName(QStringLiteral("ULTIMO_PONTO_ATUALIZADO"));
            if (ultimoPonto.asString() != d.vUltimoPontoControle())
                ultimoPonto.setAsString(d.vUltimoPontoControle());
            // The animal document typed by its number is linked by its key; "Sem DIA" unlinks it.
            const QString numeroDia = DataSet.fieldByName(QStringLiteral("NUMERO_DIA")).asString();
            if (numeroDia == QLatin1String("Sem DIA")) {
                DataSet.fieldByName(QStringLiteral("ID_DIA")).clear();
            } else {
                data::Query q(d.connection(), QString::fromUtf8(IdDiaSql));
                q.paramByName(QStringLiteral("NUMERO_DIA")).setAsString(numeroDia);
                q.open();
                if (!q.isEmpty())
                    DataSet.fieldByName(QStringLiteral("ID_DIA"))
                        .setValue(q.value(QStringLiteral("ID_DIA")));
            }
            // The record keeps its lot's slaughter date and company.
            DataSet.fieldByName(QStringLiteral("DATA_ABATE"))
                .setValue(lote.value(QStringLiteral("DATA")));
            DataSet.fieldByName(QStringLiteral("CODIGO_EMPRESA"))
                .setValue(lote.value(QStringLiteral("CODIGO_EMPRESA")));
            // A changed destination of either band brings its own anomalies and weighing.
            verificaDestino(DataSet, false);
            if (parametroPorBanda())
                verificaDestino(DataSet, true);
            // With traceability version 2 the record's identification is checked on every save.
            d.verificaIdentificacao(DataSet);
        }
        // A changed age must be one the species allows.
        verificaIdade(DataSet);
        // The post's own check, while its transaction can still be rolled back.
        DataSet.checkRequired();
    } catch (...) {
        gravacao_.desiste();
        throw;
    }
}

void RegrasRegistro::abreDesclassificacao(const QVariant& idTipificacao) {
    Q_Desclassificacao->close();
    Q_Desclassificacao->paramByName(QStringLiteral("id_tipificacao_gado")).setValue(idTipificacao);
    Q_Desclassificacao->open();
}

void RegrasRegistro::verificaDestino(data::RecordSet& registro, bool bandaB) {
    DetalheLote& d = *dados_;
    const QString coluna =
        bandaB ? QStringLiteral("ID_TIPIFICACAO_B") : QStringLiteral("ID_TIPIFICACAO");
    const QVariant novo = registro.value(coluna);
    const QVariant antigo = registro.oldValue(coluna);
    if (data::sameValue(novo, antigo))
        return;
    const bool porBanda = parametroPorBanda();
    const QVariant idRegistro = registro.value(QStringLiteral("ID_REGISTRO_ABATE"));

    // A closed slaughter keeps its destinations.
    if (abateEncerrado())
        recusa({ui::PromptKind::Warning,
                {},
                QStringLiteral(
                    "Atenção! Não é possível alterar o Destino em Lotes com Abate Encerrado!"),
                ui::PromptIcon::Warning});
    // A destination made inactive since it was chosen is refused, and the edit dropped.
    if (!novo.isNull() &&
        LookupValor(QStringLiteral("KORBE_PEC.TIPIFICACAO_GADO"),
                    QStringLiteral("ID_TIPIFICACAO_GADO"), QStringLiteral("ID_TIPIFICACAO_GADO"),
                    novo, QStringLiteral("ATIVO = 1"))
            .isNull()) {
        const QString texto = bandaB ? QStringLiteral("O Destino Banda B está inativo. Verifique")
                              : porBanda
                                  ? QStringLiteral("O Destino Banda A está inativo. Verifique")
                                  : QStringLiteral("O Destino está inativo. Verifique");
        recusa({ui::PromptKind::SystemBox, ErroCaption, texto, ui::PromptIcon::Error},
               [&registro] { registro.cancel(); });
    }
    // The anomaly of the previous destination goes.
    const QString banda =
        bandaB ? QStringLiteral("B") : (porBanda ? QStringLiteral("A") : QStringLiteral("T"));
    abreDesclassificacao(antigo.isNull() ? novo : antigo);
    const QString motivoAnterior =
        Q_Desclassificacao->fieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).asString();
    historico_->MarcaAnomaliaManual(motivoAnterior, banda, idRegistro);
    historico_->ExcluiAnomalia(motivoAnterior, banda, idRegistro);
    // A condemning destination adds its anomaly where its reason declassifies at the record's
    // final classification.
    abreDesclassificacao(novo);
    if (Q_Desclassificacao->fieldByName(QStringLiteral("CONDENACAO")).asInteger() == 1) {
        const QString motivo =
            Q_Desclassificacao->fieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).asString();
        const QString ponto =
            Q_Desclassificacao->fieldByName(QStringLiteral("PONTO_CONTROLE")).asString();
        Q_Destino->close();
        Q_Destino->paramByName(QStringLiteral("id_destino_abate"))
            .setValue(registro.value(bandaB ? QStringLiteral("PROCEDENCIA_CLASSFINAL_B")
                                            : QStringLiteral("PROCEDENCIA_CLASSFINAL")));
        Q_Destino->open();
        Q_MotivoDesclassifica->close();
        Q_MotivoDesclassifica->paramByName(QStringLiteral("sigla_motivo")).setAsString(motivo);
        Q_MotivoDesclassifica->paramByName(QStringLiteral("sigla_destino"))
            .setAsString(Q_Destino->fieldByName(QStringLiteral("SIGLA")).asString());
        Q_MotivoDesclassifica->open();
        if (Q_MotivoDesclassifica->fieldByName(QStringLiteral("DESCLASSIFICA")).asInteger() == 1) {
            historico_->InsereAnomalia(
                idRegistro, QStringLiteral("NE"), motivo, ponto,
                bandaB ? QStringLiteral("B")
                       : (porBanda ? QStringLiteral("A") : QStringLiteral("AB")));
        }
        Q_MotivoDesclassifica->close();
        Q_Destino->close();
    }
    Q_Desclassificacao->close();
    // The weighing follows (no row changes when the carcass was not weighed).
    data::Query pesagem(d.connection(),
                        QString::fromUtf8(bandaB ? PesagemBandaBSql : PesagemBandaASql));
    pesagem
        .paramByName(bandaB ? QStringLiteral("ID_TIPIFICACAO_GADO_B")
                            : QStringLiteral("ID_TIPIFICACAO_GADO"))
        .setAsInteger(inteiroOuZero(registro.fieldByName(coluna).asString()));
    pesagem.paramByName(QStringLiteral("ID_CARCACA_PESAGEM"))
        .setAsInteger(
            inteiroOuZero(registro.fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).asString()));
    pesagem.execSql();
}

void RegrasRegistro::verificaIdade(data::RecordSet& registro) {
    DetalheLote& d = *dados_;
    const QVariant idade = registro.value(QStringLiteral("ID_IDADE"));
    const QVariant lida = registro.oldValue(QStringLiteral("ID_IDADE"));
    const double atual = idade.isNull() ? 0 : idade.toDouble();
    if (!lida.isNull() && lida.toDouble() == atual)
        return;
    // A closed slaughter whose purchase is settled by age keeps its ages.
    const bool acertoPorIdade = d.Q_ParametrosCompraGado().isActive() &&
                                !d.Q_ParametrosCompraGado().isEmpty() &&
                                d.Q_ParametrosCompraGado()
                                        .fieldByName(QStringLiteral("ACERTO_POR_IDADE_ANIMAL"))
                                        .asInteger() == 1;
    if (abateEncerrado() && acertoPorIdade)
        recusa({ui::PromptKind::Warning,
                {},
                QStringLiteral(
                    "Atenção! Não é possível alterar a Idade em Lotes com Abate Encerrado!"),
                ui::PromptIcon::Warning});
    // The age must be one of the record's species.
    data::Query& q = *Q_ValidaIdade;
    q.close();
    q.paramByName(QStringLiteral("id_especie"))
        .setValue(registro.value(QStringLiteral("ID_ESPECIE")));
    q.paramByName(QStringLiteral("id_idade")).setValue(idade);
    q.open();
    const bool permitida = !q.isEmpty();
    q.close();
    if (!permitida)
        recusa({ui::PromptKind::SystemBox, ErroCaption,
                QStringLiteral("Idade não permitida para o gênero informado"),
                ui::PromptIcon::Error});
}

// ---------------------------------------------------------------------------------------------

void RegrasRegistro::cds_BrincosAfterPost(data::RecordSet& DataSet) {
    DetalheLote& d = *dados_;
    // A save with no relevant change ends here, and the next save is followed in full again.
    if (d.retomaAtualizacaoHistorico())
        return;
    gravacao_.grava();
    const QVariant idRegistro = DataSet.value(QStringLiteral("ID_REGISTRO_ABATE"));
    try {
        // The record is stored in the transaction its before-post handler opened.
        DataSet.applyUpdates();
        // With traceability version 1 the server checks the chronology of a lot that uses it, for a
        // record with an animal document or an exempt ear tag.
        const QString brinco = DataSet.fieldByName(QStringLiteral("NUMERO_BRINCO")).asString();
        const QVariant idDia = DataSet.value(QStringLiteral("ID_DIA"));
        if (d.vVersaoRastreabilidade() == 1 &&
            d.listaLotes()
                    .linhaLote()
                    .fieldByName(QStringLiteral("UTILIZA_CRONOLOGIA"))
                    .asInteger() == 1 &&
            (!idDia.isNull() ||
             TSiglaRastreabilidade::eh(brinco, d.SiglaRastreabilidade().SB_EX))) {
            data::Query& q = *Q_VerificaCronologia;
            q.paramByName(QStringLiteral("DIA")).setValue(idDia.isNull() ? QVariant(0) : idDia);
            q.paramByName(QStringLiteral("NUMERO_BRINCO")).setAsString(brinco);
            q.paramByName(QStringLiteral("ID_LOTE_ABATE"))
                .setValue(DataSet.value(QStringLiteral("ID_LOTE_ABATE")));
            q.execSql();
        }
        // The server's own chronology and pH anomalies follow the stored record.
        historico_->ClassificaCronologia(idRegistro);
        historico_->ClassificaPH(idRegistro);
        gravacao_.conclui();
    } catch (...) {
        const bool jaMostraOGravado = gravacao_.estado() == GravacaoRegistro::Estado::Recusada;
        gravacao_.desiste();
        if (!jaMostraOGravado)
            descartaAlteracoes(DataSet);
        throw;
    }
    // The row shows what the server made of it, unless a label marking is running over the list.
    if (!d.p_MarcouEtiqueta())
        DataSet.refresh();
    // The documents and candidates lists show the record's new links.
    if (d.cds_Dia().isActive())
        d.cds_Dia().refresh();
    d.ReabreCandidatos();
    // An anomaly row left open is stored too before the history is read again.
    if (d.cds_HistoricoAnomalia().isEditing())
        d.cds_HistoricoAnomalia().applyUpdates();
    // The record list and its anomaly history show what is stored now.
    historico_->AtualizaHistoricoAnomalia();
}

void RegrasRegistro::descartaAlteracoes(data::RecordSet& registro) {
    registro.cancelUpdates();
    try {
        registro.refreshRecord();
    } catch (const std::exception&) {
        // The record cannot be read again (the connection is gone): the error being raised
        // says so.
    }
}

void RegrasRegistro::cds_BrincosBeforeDelete(data::RecordSet& DataSet) {
    if (inteiroOuZero(DataSet.fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).asString()) != 0) {
        ui::prompter().warning(
            QStringLiteral("Atenção! Esta etiqueta possui uma pesagem relacionada. Efetue o "
                           "estorno pelo programa de pesagem!"));
        throw data::SilentAbort();
    }
}

void RegrasRegistro::cds_BrincosAfterDelete(data::RecordSet& DataSet) {
    DataSet.applyUpdates();
}

data::ReconcileAction RegrasRegistro::cds_BrincosReconcileError(data::RecordSet& DataSet,
                                                                const data::DbError& E,
                                                                data::UpdateKind) {
    // The post's other statements go with the refused write.
    gravacao_.recusada();
    descartaAlteracoes(DataSet);
    throw data::DbError(E);
}

} // namespace korbe::slaughter
