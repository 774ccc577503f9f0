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
    rs.afterInsert = [this](data::RecordSet& ds) { cds_HistoricoAnomaliaAfterInsert(ds); };
    rs.beforePost = [this](data::RecordSet& ds) { cds_HistoricoAnomaliaBeforePost(ds); };
    rs.afterPost = [this](data::RecordSet& ds) { cds_HistoricoAnomaliaAfterPost(ds); };
    rs.afterCancel = [this](data::RecordSet& ds) { cds_HistoricoAnomaliaAfterCancel(ds); };
    rs.beforeDelete = [this](data::RecordSet& ds) { cds_HistoricoAnomaliaBeforeDelete(ds); };
    rs.afterDelete = [this](data::RecordSet& ds) { cds_HistoricoAnomaliaAfterDelete(ds); };
    rs.onReconcileError = [this](data::RecordSet& ds, const data::DbError& e, data::UpdateKind) {
        return reconcilia(ds, e);
    };
}

EdicaoAnomalia::~EdicaoAnomalia() {
    data::RecordSet& rs = dados_->cds_HistoricoAnomalia();
    rs.afterInsert = nullptr;
    rs.beforePost = nullptr;
    rs.afterPost = nullptr;
    rs.afterCancel = nullptr;
    rs.beforeDelete = nullptr;
    rs.afterDelete = nullptr;
    rs.onReconcileError = nullptr;
}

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
    // 1.
    d.vista().habilitaRegistros(false);
    // 2., 3. A row whose set-up a lost connection interrupts goes again: left open, it would be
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
    // 4. With several records ticked, a new anomaly goes to all of them or to none.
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
    // 1., 2.
    if (rebaixamento && ponto.isEmpty()) {
        ui::prompter().warning(QStringLiteral("É Necessário informar o ponto de controle!"));
        return;
    }
    // 3. An existing row enters edit state too; its save is then refused.
    if (!linha.isEditing())
        linha.edit();
    // 4. The lookup answers through kbPesquisa2Click when its dialog closes.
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
    // 0.
    vModoInsert_ = DataSet.state() == data::RecordState::Insert;
    // 1. Stored rows are removed and added again, never changed.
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
    // 2.
    if (!motivo.isEmpty())
        historico_->CalculaResultadoAnomalia(registroAtual("NUMERO_BRINCO").toString(), motivo,
                                             banda, registroAtual("ID_LOTE_ABATE"));
    // 3.
    if (motivo.isEmpty()) {
        const ui::Prompt p = caixa(QStringLiteral("Informe um Motivo!"));
        recusa(DataSet, &p);
    }
    // 4.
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
    // 5.
    if (historico_->ExisteAnomalia(motivo, banda, idRegistro)) {
        const ui::Prompt p =
            caixa(QStringLiteral("Este Motivo já foi Informado para esta Sequência de Abate "));
        recusa(DataSet, emCopia ? nullptr : &p);
    }
    if (rebaixamento) {
        // 6.
        if (ponto.isEmpty()) {
            const ui::Prompt p = caixa(QStringLiteral("É Necessário informar o Ponto de Controle"));
            recusa(DataSet, &p);
        }
        // 7.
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
    // 8.
    if (pontoDeUmaBanda(ponto) && banda.trimmed() != QLatin1String("AB")) {
        const ui::Prompt p = caixa(QStringLiteral(" Para o Ponto de Controle Curral, Calha ou "
                                                  "Cronologia, é necessário informar a banda "
                                                  "\"AB\" - (Ambas) "));
        recusa(DataSet, &p);
    }
    // 9. Only a company that says it does not classify per band (0, or nothing) gets "AB".
    const QVariant porBanda = d.parametro(QStringLiteral("UTILIZA_DESCLASSIFICACAO_BANDA"));
    if (porBanda.isNull() || porBanda.toDouble() == 0)
        DataSet.fieldByName(QStringLiteral("BANDA")).setAsString(QStringLiteral("AB"));
    // 10. A condemnation comes from the typification only.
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
    // 1.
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
        // 2.
        DataSet.applyUpdates();
        // 3.
        if (!registro.isEditing())
            registro.edit();
        // 4.
        d.verificaIdentificacao(registro);
        // 5.
        const QString principal = historico_->MotivoPrincipal(idRegistro);
        // 6.
        if (registro.isEditing())
            registro.post();
        // 7.
        historico_->GravaDesclassificacaoRegistro(principal, idRegistro);
        // 8. The animal-level entry of a pen anomaly.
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
    // 8. The copies to the other selected records, each saved on its own.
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
    // 1.
    if (d.cds_Brincos().isEditing())
        d.cds_Brincos().post();
    // 2.
    if (historico_->VariosRegistrosSelecionados()) {
        if (excluiDosSelecionados)
            excluiDosSelecionados();
        return;
    }
    // 3.
    if (ui::prompter().confirm(QStringLiteral("Deseja excluir esta Anomalia?")) !=
        ui::Answer::Yes) {
        d.lembraRegistro(0);
        return;
    }
    // 4., 5.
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
    // 12.
    d.lembraRegistro(registroAtual("ID_REGISTRO_ABATE").toDouble());
    historico_->AtualizaHistoricoAnomalia();
    d.lembraRegistro(0);
}

bool EdicaoAnomalia::ExcluiLinhaAtual(bool reclassificaCronologia) {
    DetalheLote& d = *dados_;
    data::RecordSet& linha = d.cds_HistoricoAnomalia();
    // 6.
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
        // 7.
        if (ponto == QLatin1String("CUR"))
            historico_->ExcluiAnomaliaDIA(registroAtual("ID_DIA"), motivo);
        // 8.
        const bool classificaPh =
            ponto.toUpper() == QLatin1String("CAM") || ponto.toUpper() == QLatin1String("PH");
        // 9.
        if (todasAsBandas) {
            historico_->MarcaAnomaliaManual(motivo, QStringLiteral("T"), idRegistro);
            historico_->ExcluiAnomalia(motivo, QStringLiteral("T"), idRegistro);
        } else {
            historico_->MarcaAnomaliaManual(motivo, banda, idRegistro);
            linha.remove();
        }
        exclusaoVerificada_ = false;
        // 10.
        if (classificaPh)
            historico_->ClassificaPH(idRegistro, banda);
        // 11.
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
    // 1. A reason of the record's typification goes with the typification.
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
    // 2. A reason the lot's transit permit carries goes with the permit.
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
    // 3.
    data::Query dia(d.connection(), QString::fromUtf8(ExcluiDiaDoMotivoSql));
    dia.paramByName(QStringLiteral("ID_DIA")).setValue(idDia);
    dia.paramByName(QStringLiteral("MOTIVO")).setAsString(motivo);
    dia.execSql();
    // 5.
    if (ponto == QLatin1String("CUR"))
        historico_->ExcluiAnomaliaDIA(idDia, motivo);
    // 6.
    DataSet.applyUpdates();
    // 7.
    d.vista().habilitaRegistros(true, false);
}

} // namespace korbe::anomalies
