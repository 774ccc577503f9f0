#include "anomalies/EdicaoAnomalia.h"

#include "anomalies/HistoricoAnomalia.h"
#include "framework/SharedRoutines.h"
#include "lotdata/DetalheLote.h"
#include "lotdata/TransacaoJanela.h"
#include "platform/data/Query.h"

#include <QScopeGuard>

namespace korbe::anomalies {

using slaughter::DetalheLote;

namespace {

const QString Atencao = QStringLiteral("Atenção!");

// A box of the tab: the system message box "Atenção!" with the warning icon and OK.
ui::Prompt caixa(const QString& texto) {
    return {ui::PromptKind::SystemBox, Atencao, texto, ui::PromptIcon::Warning, ui::Answer::Ok};
}

// The platform's warning dialog.
ui::Prompt aviso(const QString& texto) {
    return {ui::PromptKind::Warning, {}, texto, ui::PromptIcon::Warning, ui::Answer::Ok};
}

bool pontoDeUmaBanda(const QString& ponto) {
    return ponto == QLatin1String("CUR") || ponto == QLatin1String("CAL") ||
           ponto == QLatin1String("CRO");
}

// The reason stands in the catalogue and is active (an empty ATIVO counts as active), and,
// when a visibility column is given, is visible there.
const char* const MotivoValidoSql =
    R"(SELECT /*PRG# 7570*/ 1
  FROM KORBE_PEC.MOTIVO_DESCLASSIFICACAO M
 WHERE M.SIGLA = :MOTIVO
   AND COALESCE(M.ATIVO, 1) = 1)";

// The typification whose reason is the given one, if any.
const char* const TipificacaoDoMotivoSql =
    R"(SELECT /*PRG# 7570*/ T.ID_TIPIFICACAO_GADO, T.CONDENACAO
  FROM KORBE_PEC.TIPIFICACAO_GADO T
 WHERE T.MOTIVO_DESCLASSIFICACAO = :MOTIVO
 ORDER BY T.ID_TIPIFICACAO_GADO)";

// The reason was recorded against a transit permit of a receipt whose animals went to the pens
// of the lot (a lot with slaughter records).
const char* const MotivoNaGtaSql =
    R"(SELECT /*PRG# 7570*/ 1
  FROM KORBE_PEC.HISTORICO_ANOMALIA_GTA H
  JOIN KORBE_PEC.MOTIVO_DESCLASSIFICACAO M ON M.SIGLA = H.MOTIVO_DESCLASSIFICACAO
  JOIN KORBE_PEC.GTA G ON G.ID_GTA = H.ID_GTA
  JOIN KORBE_PEC.ITEM_RECEBIMENTO_GADO I ON I.ID_RECEBIMENTO_GADO = G.ID_RECEBIMENTO_GADO
  JOIN KORBE_PEC.LOTE_ABATE_CURRAL LC ON LC.ID_ITEM_RECEBIMENTO_GADO = I.ID_ITEM_RECEBIMENTO_GADO
 WHERE LC.ID_LOTE_ABATE = :ID_LOTE_ABATE
   AND H.MOTIVO_DESCLASSIFICACAO = :MOTIVO
   AND EXISTS (SELECT 1 FROM KORBE_PEC.REGISTRO_ABATE R WHERE R.ID_LOTE_ABATE = LC.ID_LOTE_ABATE)
 LIMIT 1)";

const char* const ExcluiDiaDoMotivoSql =
    R"(DELETE /*PRG# 7570*/ FROM KORBE_PEC.HISTORICO_ANOMALIA_DIA
 WHERE ID_DIA = :ID_DIA
   AND MOTIVO_DESCLASSIFICACAO = :MOTIVO)";

} // namespace

QString EdicaoAnomalia::colunaVisibilidade(const QString& pontoControle) {
    static const QHash<QString, QString> colunas{
        {QStringLiteral("CUR"), QStringLiteral("VISIB_CURRAL")},
        {QStringLiteral("CAL"), QStringLiteral("VISIB_CALHA")},
        {QStringLiteral("CRO"), QStringLiteral("VISIB_CRONOLOGIA")},
        {QStringLiteral("DIF"), QStringLiteral("VISIB_DIF")},
        {QStringLiteral("FIN"), QStringLiteral("VISIB_CLASSFINAL")},
        {QStringLiteral("PH"), QStringLiteral("VISIB_PH")},
        {QStringLiteral("CAM"), QStringLiteral("VISIB_CAMARA")}};
    return colunas.value(pontoControle.trimmed().toUpper());
}

QString EdicaoAnomalia::pesquisaMotivosSql(const QString& pontoControle, bool rebaixamento) {
    QString sql = QStringLiteral("SELECT /*PRG# 7570*/ SIGLA \"Sigla\", DESCRICAO \"Descrição\"\n"
                                 "  FROM KORBE_PEC.MOTIVO_DESCLASSIFICACAO\n"
                                 " WHERE COALESCE(ATIVO, 1) = 1");
    const QString visibilidade = colunaVisibilidade(pontoControle);
    if (rebaixamento && !visibilidade.isEmpty())
        sql += QStringLiteral("\n   AND COALESCE(%1, 0) = 1").arg(visibilidade);
    return sql;
}

EdicaoAnomalia::EdicaoAnomalia(DetalheLote& dados, HistoricoAnomalia& historico)
    : dados_(&dados), historico_(&historico) {
    data::RecordSet& rs = dados.cds_HistoricoAnomalia();
    eventos_.push_back(
        rs.afterInsert.connect(this, &EdicaoAnomalia::cds_HistoricoAnomaliaAfterInsert));
    eventos_.push_back(
        rs.beforePost.connect(this, &EdicaoAnomalia::cds_HistoricoAnomaliaBeforePost));
    eventos_.push_back(rs.afterPost.connect(this, &EdicaoAnomalia::cds_HistoricoAnomaliaAfterPost));
    eventos_.push_back(
        rs.afterCancel.connect(this, &EdicaoAnomalia::cds_HistoricoAnomaliaAfterCancel));
    eventos_.push_back(
        rs.beforeDelete.connect(this, &EdicaoAnomalia::cds_HistoricoAnomaliaBeforeDelete));
    eventos_.push_back(
        rs.afterDelete.connect(this, &EdicaoAnomalia::cds_HistoricoAnomaliaAfterDelete));
    eventos_.push_back(
        rs.onReconcileError.connect([this](data::RecordSet& ds, const data::DbError& e,
                                           data::UpdateKind) { return reconcilia(ds, e); }));
}

EdicaoAnomalia::~EdicaoAnomalia() = default;

bool EdicaoAnomalia::parametroLigado(const char* coluna) const {
    return dados_->parametroLigado(QString::fromLatin1(coluna));
}

QVariant EdicaoAnomalia::registroAtual(const char* campo) const {
    return dados_->cds_Brincos().value(QString::fromLatin1(campo));
}

void EdicaoAnomalia::recusa(data::RecordSet& linha, const ui::Prompt* mensagem) {
    linha.cancel();
    if (mensagem)
        ui::prompter().ask(*mensagem);
    throw data::SilentAbort();
}

// ---------------------------------------------------------------------------------------------

void EdicaoAnomalia::b_adicionaAnomaliaClick() {
    DetalheLote& d = *dados_;
    if (d.cds_Brincos().isEditing())
        d.cds_Brincos().post();
    if (d.cds_HistoricoAnomalia().isEditing())
        d.cds_HistoricoAnomalia().post();
    d.cds_HistoricoAnomalia().append();
}

void EdicaoAnomalia::SpeedButton1Click() {
    data::RecordSet& rs = dados_->cds_HistoricoAnomalia();
    if (rs.isEditing())
        rs.post();
    rs.close();
    rs.open();
}

void EdicaoAnomalia::cds_HistoricoAnomaliaAfterInsert(data::RecordSet& DataSet) {
    DetalheLote& d = *dados_;
    // The record grid and its buttons stay locked while the new anomaly row is open.
    d.vista().habilitaRegistros(false);
    // A row whose set-up a lost connection interrupts goes again: left open, it would be
    // posted half made on the new session. A key the server refuses (a missing sequence, a user
    // who may not insert) leaves the row as it is: the server hands the key of a row saved
    // without one, and the save meets the server's own refusal.
    try {
        DataSet.fieldByName(QStringLiteral("ID_HISTORICO_ANOMALIA"))
            .setAsFloat(ProximoValorSequencia(QStringLiteral("korbe_pec.sq_historico_anomalia")));
        DataSet.fieldByName(QStringLiteral("ID_REGISTRO_ABATE"))
            .setValue(registroAtual("ID_REGISTRO_ABATE"));
        DataSet.fieldByName(QStringLiteral("MANUAL")).setAsInteger(1);
        DataSet.fieldByName(QStringLiteral("BANDA")).setAsString(QStringLiteral("AB"));
        if (!parametroLigado("REBAIXAMENTO_PROCEDENCIA")) {
            DataSet.fieldByName(QStringLiteral("PONTO_CONTROLE")).clear();
        } else {
            DataSet.fieldByName(QStringLiteral("PONTO_CONTROLE"))
                .setAsString(d.vUltimoPontoControle());
            if (d.vUltimoPontoControle().toUpper() == QLatin1String("PH")) {
                DataSet.fieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO"))
                    .setAsString(QStringLiteral("PH"));
                historico_->CalculaResultadoAnomalia(
                    registroAtual("NUMERO_BRINCO").toString(), QStringLiteral("PH"),
                    DataSet.fieldByName(QStringLiteral("BANDA")).asString(),
                    registroAtual("ID_LOTE_ABATE"));
            }
        }
    } catch (const data::DbError& e) {
        if (e.connectionLost())
            DataSet.cancel();
        throw;
    }
    // With several records ticked, a new anomaly goes to all of them or to none.
    if (!d.vInserindoVariasAnomalia()) {
        vInserindoEmMultiplosRegistrosAnomalias_ = false;
        if (historico_->VariosRegistrosSelecionados()) {
            if (ui::prompter().confirm(QStringLiteral(
                    "Deseja gerar esta anomalia para todos os resgistros selecionados ?")) ==
                ui::Answer::Yes)
                vInserindoEmMultiplosRegistrosAnomalias_ = true;
            else
                DataSet.cancel();
        }
    }
}

void EdicaoAnomalia::cxGrid1DBTableView1Column1PropertiesButtonClick() {
    DetalheLote& d = *dados_;
    data::RecordSet& linha = d.cds_HistoricoAnomalia();
    const bool rebaixamento = parametroLigado("REBAIXAMENTO_PROCEDENCIA");
    const QString ponto = linha.fieldByName(QStringLiteral("PONTO_CONTROLE")).asString();
    // With downgrading by origin the reasons offered depend on the control point: it comes first.
    if (rebaixamento && ponto.isEmpty()) {
        ui::prompter().warning(QStringLiteral("É Necessário informar o ponto de controle!"));
        return;
    }
    // An existing row enters edit state too; its save is then refused.
    if (!linha.isEditing())
        linha.edit();
    // The lookup answers through kbPesquisa2Click when its dialog closes.
    d.vista().pesquisaMotivo(pesquisaMotivosSql(ponto, rebaixamento));
}

void EdicaoAnomalia::kbPesquisa2Click() {
    DetalheLote& d = *dados_;
    const QString codigo = d.vista().textoEdit1();
    if (codigo == QLatin1String("."))
        return;
    data::RecordSet& linha = d.cds_HistoricoAnomalia();
    linha.fieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).setAsString(codigo);
    historico_->CalculaResultadoAnomalia(registroAtual("NUMERO_BRINCO").toString(), codigo,
                                         linha.fieldByName(QStringLiteral("BANDA")).asString(),
                                         registroAtual("ID_LOTE_ABATE"));
}

void EdicaoAnomalia::cxGrid1DBTableView1PontoControlePropertiesValidate(
    const QString& DisplayValue) {
    if (DisplayValue.toUpper() != QLatin1String("PH"))
        return;
    data::RecordSet& linha = dados_->cds_HistoricoAnomalia();
    linha.setFieldValue(QStringLiteral("MOTIVO_DESCLASSIFICACAO"), QStringLiteral("PH"));
    linha.setFieldValue(QStringLiteral("PONTO_CONTROLE"), QStringLiteral("PH"));
}

void EdicaoAnomalia::cxGrid1DBTableView1Column1PropertiesValidate() {
    data::RecordSet& linha = dados_->cds_HistoricoAnomalia();
    if (!linha.isEditing())
        return;
    historico_->CalculaResultadoAnomalia(
        registroAtual("NUMERO_BRINCO").toString(),
        linha.fieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).asString(),
        linha.fieldByName(QStringLiteral("BANDA")).asString(), registroAtual("ID_LOTE_ABATE"));
}

// ---------------------------------------------------------------------------------------------

void EdicaoAnomalia::cds_HistoricoAnomaliaBeforePost(data::RecordSet& DataSet) {
    DetalheLote& d = *dados_;
    const bool rebaixamento = parametroLigado("REBAIXAMENTO_PROCEDENCIA");
    const bool emCopia = d.vInserindoVariasAnomalia();
    // Whether this save adds the row: the checks below and the steps after the save depend on it.
    // Stored rows are removed and added again, never changed.
    vModoInsert_ = DataSet.state() == data::RecordState::Insert;
    if (!vModoInsert_) {
        const ui::Prompt p = aviso(
            QStringLiteral("Opreração não Permitida!\nExclua a Anomalia e Insira Novamente ."));
        recusa(DataSet, &p);
    }
    const QString motivo =
        DataSet.fieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).asString();
    const QString ponto =
        DataSet.fieldByName(QStringLiteral("PONTO_CONTROLE")).asString().trimmed();
    const QString banda = DataSet.fieldByName(QStringLiteral("BANDA")).asString();
    const QVariant idRegistro = registroAtual("ID_REGISTRO_ABATE");
    // The classification result follows the reason as typed, before the checks judge the row.
    if (!motivo.isEmpty())
        historico_->CalculaResultadoAnomalia(registroAtual("NUMERO_BRINCO").toString(), motivo,
                                             banda, registroAtual("ID_LOTE_ABATE"));
    // A row without a reason is not saved.
    if (motivo.isEmpty()) {
        const ui::Prompt p = caixa(QStringLiteral("Informe um Motivo!"));
        recusa(DataSet, &p);
    }
    // The reason must be registered and active, and visible at the row's control point when
    // the downgrading by origin is on. A copy to the other ticked records is refused silently.
    {
        QString sql = QString::fromUtf8(MotivoValidoSql);
        const QString visibilidade = colunaVisibilidade(ponto);
        if (rebaixamento && !visibilidade.isEmpty())
            sql += QStringLiteral("\n   AND COALESCE(M.%1, 0) = 1").arg(visibilidade);
        data::Query q(d.connection(), sql);
        q.paramByName(QStringLiteral("MOTIVO")).setAsString(motivo);
        q.open();
        if (q.isEmpty()) {
            const ui::Prompt p = caixa(QStringLiteral("Motivo não cadastrado ou inativo!"));
            recusa(DataSet, emCopia ? nullptr : &p);
        }
    }
    // A reason is given once per band of a record; a copy skips, silently, a record that has it.
    if (historico_->ExisteAnomalia(motivo, banda, idRegistro)) {
        const ui::Prompt p =
            caixa(QStringLiteral("Este Motivo já foi Informado para esta Sequência de Abate "));
        recusa(DataSet, emCopia ? nullptr : &p);
    }
    if (rebaixamento) {
        // The downgrading by origin judges the reason by its control point, so the point is needed.
        if (ponto.isEmpty()) {
            const ui::Prompt p = caixa(QStringLiteral("É Necessário informar o Ponto de Controle"));
            recusa(DataSet, &p);
        }
        // The reason must be one the point may show: the pen has its own set beside the carcass's.
        const QString condicao = QStringLiteral("ATIVO = 1 AND VISIBILIDADE IN ( ") +
                                 (ponto == QLatin1String("CUR") ? QStringLiteral(" 'A', 'P' ")
                                                                : QStringLiteral("'A', 'B'")) +
                                 QStringLiteral(")");
        if (LookupValor(QStringLiteral("KORBE_PEC.MOTIVO_DESCLASSIFICACAO"),
                        QStringLiteral("SIGLA"), QStringLiteral("SIGLA"), motivo, condicao)
                .isNull()) {
            const ui::Prompt p = caixa(QStringLiteral("É Necessário informar um motivo compativel "
                                                      "com a visibilidade do Ponto de Controle"));
            recusa(DataSet, &p);
        }
    }
    // Pen, chute and chronology judge the whole animal, not one side: their band is both.
    if (pontoDeUmaBanda(ponto) && banda.trimmed() != QLatin1String("AB")) {
        const ui::Prompt p = caixa(QStringLiteral(" Para o Ponto de Controle Curral, Calha ou "
                                                  "Cronologia, é necessário informar a banda "
                                                  "\"AB\" - (Ambas) "));
        recusa(DataSet, &p);
    }
    // Only a company that says it does not classify per band (0, or nothing) gets "AB".
    const QVariant porBanda = d.parametro(QStringLiteral("UTILIZA_DESCLASSIFICACAO_BANDA"));
    if (porBanda.isNull() || porBanda.toDouble() == 0)
        DataSet.fieldByName(QStringLiteral("BANDA")).setAsString(QStringLiteral("AB"));
    // A condemnation comes from the typification only.
    const QVariant tipificacao = registroAtual("ID_TIPIFICACAO");
    if (vModoInsert_ && !tipificacao.isNull() && tipificacao.toDouble() != 0) {
        data::Query q(d.connection(), QString::fromUtf8(TipificacaoDoMotivoSql));
        q.paramByName(QStringLiteral("MOTIVO")).setAsString(motivo);
        q.open();
        bool condena = false;
        for (q.first(); !q.eof(); q.next())
            condena = condena || q.fieldByName(QStringLiteral("CONDENACAO")).asInteger() == 1;
        if (condena) {
            const ui::Prompt p = aviso(
                QStringLiteral("Esta Anomalia não pode ser Inserida!  \n Altere a Tipificação"));
            recusa(DataSet, &p);
        }
    }
}

void EdicaoAnomalia::cds_HistoricoAnomaliaAfterPost(data::RecordSet& DataSet) {
    DetalheLote& d = *dados_;
    data::RecordSet& registro = d.cds_Brincos();
    // The record grid unlocks again, unless a quality occurrence is still being edited.
    if (!d.cds_OcorrenciaQualidade().isEditing())
        d.vista().habilitaRegistros(true);
    const bool nova = vModoInsert_;
    const QString motivo =
        DataSet.fieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).asString();
    const QString resultado =
        DataSet.fieldByName(QStringLiteral("RESULTADO_CLASSIFICACAO")).asString();
    const QString ponto = DataSet.fieldByName(QStringLiteral("PONTO_CONTROLE")).asString();
    const QVariant idRegistro = registroAtual("ID_REGISTRO_ABATE");
    const bool registroJaEditando = registro.isEditing();

    transacao_ = std::make_unique<slaughter::TransacaoJanela>(d);
    try {
        // The anomaly row is stored first, in the same transaction as the record's new downgrade.
        DataSet.applyUpdates();
        // The record is opened for the identification check and the save that follow.
        if (!registro.isEditing())
            registro.edit();
        // With traceability version 2 the record's identification is checked again before its save.
        d.verificaIdentificacao(registro);
        // The main reason among the record's anomalies, the new one included, is its downgrade.
        const QString principal = historico_->MotivoPrincipal(idRegistro);
        // The record's pending changes are saved with the anomaly, before its downgrade is written.
        if (registro.isEditing())
            registro.post();
        // The record takes the main reason as its downgrade.
        historico_->GravaDesclassificacaoRegistro(principal, idRegistro);
        // The animal-level entry of a pen anomaly.
        const QVariant idDia = registroAtual("ID_DIA");
        if (nova && !d.vInserindoVariasAnomalia() && ponto == QLatin1String("CUR") &&
            !idDia.isNull() && idDia.toDouble() > 0)
            historico_->InsereAnomaliaDIA(idDia, motivo, resultado);
        transacao_->commit();
        transacao_.reset();
    } catch (...) {
        transacao_.reset();
        if (!registroJaEditando && registro.isEditing())
            registro.cancel();
        // What is stored is shown.
        d.ReabreHistoricoAnomalia();
        throw;
    }
    // The copies to the other selected records, each saved on its own.
    if (nova && !d.vInserindoVariasAnomalia() && vInserindoEmMultiplosRegistrosAnomalias_ &&
        copiaParaSelecionados) {
        const auto fim = qScopeGuard([this] { vInserindoEmMultiplosRegistrosAnomalias_ = false; });
        copiaParaSelecionados();
    }
}

void EdicaoAnomalia::cds_HistoricoAnomaliaAfterCancel(data::RecordSet&) {
    dados_->vista().habilitaRegistros(true);
}

data::ReconcileAction EdicaoAnomalia::reconcilia(data::RecordSet&, const data::DbError& E) {
    // The command's other statements go with the refused row; the caller shows the list as
    // stored.
    transacao_.reset();
    throw data::DbError(E);
}

// ---------------------------------------------------------------------------------------------

void EdicaoAnomalia::b_ExcluiAnomaliaClick() {
    DetalheLote& d = *dados_;
    data::RecordSet& linha = d.cds_HistoricoAnomalia();
    // A pending edit of the record is saved before its anomalies change.
    if (d.cds_Brincos().isEditing())
        d.cds_Brincos().post();
    // With several records ticked, the removal runs over all of them instead.
    if (historico_->VariosRegistrosSelecionados()) {
        if (excluiDosSelecionados)
            excluiDosSelecionados();
        return;
    }
    // Nothing is removed unless the user confirms; a refusal leaves everything as it was.
    if (ui::prompter().confirm(QStringLiteral("Deseja excluir esta Anomalia?")) !=
        ui::Answer::Yes) {
        d.lembraRegistro(0);
        return;
    }
    // Only a stored row is removed: an open row is saved first, or dropped if it has no reason.
    if (linha.isEditing()) {
        if (linha.fieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).asString().isEmpty()) {
            linha.cancel();
            return;
        }
        linha.post();
    }
    if (linha.isEmpty())
        return;
    if (!ExcluiLinhaAtual(true))
        return;
    // The record list and the history show what is stored now, on the same record.
    d.lembraRegistro(registroAtual("ID_REGISTRO_ABATE").toDouble());
    historico_->AtualizaHistoricoAnomalia();
    d.lembraRegistro(0);
}

bool EdicaoAnomalia::ExcluiLinhaAtual(bool reclassificaCronologia) {
    DetalheLote& d = *dados_;
    data::RecordSet& linha = d.cds_HistoricoAnomalia();
    // The row's keys are read before the row goes.
    const QVariant idRegistro = linha.value(QStringLiteral("ID_REGISTRO_ABATE"));
    const QString ponto = linha.fieldByName(QStringLiteral("PONTO_CONTROLE")).asString();
    const QString banda = linha.fieldByName(QStringLiteral("BANDA")).asString();
    const QString motivo = linha.fieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).asString();
    const bool todasAsBandas = parametroLigado("UTILIZA_DESCLASSIFICACAO_BANDA") &&
                               (ponto == QLatin1String("CUR") || ponto == QLatin1String("CRO") ||
                                ponto == QLatin1String("CAL"));
    // The row removal's own checks run before anything changes: a refused removal changes
    // nothing.
    if (!todasAsBandas) {
        if (!podeExcluir(motivo))
            return false;
        exclusaoVerificada_ = true;
    }

    transacao_ = std::make_unique<slaughter::TransacaoJanela>(d);
    try {
        // A pen anomaly takes its animal-level entry with it.
        if (ponto == QLatin1String("CUR"))
            historico_->ExcluiAnomaliaDIA(registroAtual("ID_DIA"), motivo);
        // Carcass and pH points' reasons bear on the pH class, worked out again below.
        const bool classificaPh =
            ponto.toUpper() == QLatin1String("CAM") || ponto.toUpper() == QLatin1String("PH");
        // A reason given for every band goes from all of them, else only this row goes; the rows
        // are flagged as entered by hand first: the server's own classification leaves those alone.
        if (todasAsBandas) {
            historico_->MarcaAnomaliaManual(motivo, QStringLiteral("T"), idRegistro);
            historico_->ExcluiAnomalia(motivo, QStringLiteral("T"), idRegistro);
        } else {
            historico_->MarcaAnomaliaManual(motivo, banda, idRegistro);
            linha.remove();
        }
        exclusaoVerificada_ = false;
        // The pH class is worked out again without the removed reason.
        if (classificaPh)
            historico_->ClassificaPH(idRegistro, banda);
        // So is the chronology, unless the caller does it once after many rows.
        if (reclassificaCronologia)
            historico_->ClassificaCronologia(idRegistro);
        transacao_->commit();
        transacao_.reset();
    } catch (...) {
        exclusaoVerificada_ = false;
        transacao_.reset();
        d.ReabreHistoricoAnomalia();
        throw;
    }
    return true;
}

bool EdicaoAnomalia::podeExcluir(const QString& motivo) {
    DetalheLote& d = *dados_;
    // A reason of the record's typification goes with the typification.
    const QVariant tipificacao = registroAtual("ID_TIPIFICACAO");
    if (!tipificacao.isNull() && tipificacao.toDouble() != 0) {
        data::Query q(d.connection(), QString::fromUtf8(TipificacaoDoMotivoSql));
        q.paramByName(QStringLiteral("MOTIVO")).setAsString(motivo);
        q.open();
        const double doMotivo =
            q.isEmpty() ? 0 : q.fieldByName(QStringLiteral("ID_TIPIFICACAO_GADO")).asFloat();
        const QVariant tipificacaoB = registroAtual("ID_TIPIFICACAO_B");
        const double b = tipificacaoB.isNull() ? 0 : tipificacaoB.toDouble();
        if (doMotivo == tipificacao.toDouble() || (b != 0 && doMotivo == b)) {
            ui::prompter().warning(
                QStringLiteral("Esta Anomalia não pode ser Excluida!  \n Altere a Tipificação"));
            return false;
        }
    }
    // A reason the lot's transit permit carries goes with the permit.
    data::Query gta(d.connection(), QString::fromUtf8(MotivoNaGtaSql));
    gta.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(registroAtual("ID_LOTE_ABATE"));
    gta.paramByName(QStringLiteral("MOTIVO")).setAsString(motivo);
    gta.open();
    if (!gta.isEmpty()) {
        ui::prompter().warning(
            QStringLiteral("Esta Anomalia não pode ser Excluida, pois foi desclassificada o lote "
                           "na GTA!  \n Altere a GTA."));
        return false;
    }
    return true;
}

void EdicaoAnomalia::cds_HistoricoAnomaliaBeforeDelete(data::RecordSet& DataSet) {
    removido_.motivo = DataSet.fieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).asString();
    removido_.ponto = DataSet.fieldByName(QStringLiteral("PONTO_CONTROLE")).asString();
    if (!exclusaoVerificada_ && !podeExcluir(removido_.motivo))
        throw data::SilentAbort();
}

void EdicaoAnomalia::cds_HistoricoAnomaliaAfterDelete(data::RecordSet& DataSet) {
    DetalheLote& d = *dados_;
    // The row is gone from the list: its reason and control point were kept before.
    const QString motivo = removido_.motivo;
    const QString ponto = removido_.ponto;
    const QVariant idDia = registroAtual("ID_DIA");
    // The animal-level entries of the reason go with it.
    data::Query dia(d.connection(), QString::fromUtf8(ExcluiDiaDoMotivoSql));
    dia.paramByName(QStringLiteral("ID_DIA")).setValue(idDia);
    dia.paramByName(QStringLiteral("MOTIVO")).setAsString(motivo);
    dia.execSql();
    // A pen reason also leaves the history of the animal's pen anomalies.
    if (ponto == QLatin1String("CUR"))
        historico_->ExcluiAnomaliaDIA(idDia, motivo);
    // The removal is stored.
    DataSet.applyUpdates();
    // The record grid unlocks; the buttons keep their state.
    d.vista().habilitaRegistros(true, false);
}

} // namespace korbe::anomalies
