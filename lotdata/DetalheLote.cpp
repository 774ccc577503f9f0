#include "lotdata/DetalheLote.h"

#include "framework/SharedRoutines.h"
#include "lotdata/ConsultasDetalhe.h"
#include "lotdata/ContextoLote.h"
#include "platform/data/DataChain.h"
#include "platform/ui/Guard.h"

#include <QScopeGuard>
#include <QVariantList>

#include <algorithm>
#include <iterator>
#include <utility>

namespace korbe::slaughter {

namespace {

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

namespace {

// A chain of the window: its links' names, its statement, and the table it writes back (none
// for a chain that is only read, or whose provider names it itself). An empty model name: the
// chain has no model (the reference lists are only looked up).
struct DescricaoCadeia {
    const char* consulta;
    const char* provedor;
    const char* registros;
    const char* modelo;
    QString sql;
    const char* tabela;
};

} // namespace

void DetalheLote::montaCadeias() {
    using namespace consultas;
    const auto texto = [](const char* sql) { return QString::fromUtf8(sql); };
    // In the order of Cadeia.
    const DescricaoCadeia tabela[] = {
        {"Q_Brincos", "dsp_Brincos", "cds_Brincos", "ds_Brincos", texto(BrincosSql), nullptr},
        {"Q_HistoricoAnomalia", "Dsp_HistoricoAnomalia", "cds_HistoricoAnomalia",
         "ds_HistoricoAnomalia", historicoAnomaliaSql(), "KORBE_PEC.HISTORICO_ANOMALIA"},
        {"Q_OcorrenciaQualidade", "dsp_OcorrenciaQualidade", "cds_OcorrenciaQualidade",
         "ds_OcorrenciaQualidade", texto(OcorrenciaQualidadeSql),
         "KORBE_PEC.REGISTRO_ABATE_OCORRENCIA"},
        {"Q_Ocorrencia", "dsp_Ocorrencia", "cds_Ocorrencia", "ds_Ocorrencia", texto(OcorrenciaSql),
         nullptr},
        {"Q_Dia", "dsp_Dia", "cds_Dia", "ds_Dia", texto(DiaSql), nullptr},
        {"Q_NumeroBrinco", "Dsp_NumeroBrinco", "cds_NumeroBrinco", "ds_NumeroBrinco",
         texto(NumeroBrincoSql), nullptr},
        {"Q_Idade", "dsp_Idade", "cdsIdade", nullptr, texto(IdadeSql), nullptr},
        {"Q_Raca", "dsp_Raca", "CDS_Raca", nullptr, texto(RacaSql), nullptr},
        {"Q_Tipificacao", "dsp_Tipificacao", "CDS_Tipificacao", nullptr, texto(TipificacaoSql),
         nullptr},
        {"Q_TipificacaoB", "dsp_TipificacaoB", "CDS_TipificacaoB", nullptr, texto(TipificacaoSql),
         nullptr},
        {"Q_PontoControle", "dspPontoControle", "cdsPontoControle", nullptr,
         texto(PontoControleSql), nullptr},
    };
    cadeias_.reserve(std::size(tabela));
    for (const DescricaoCadeia& c : tabela) {
        // Every chain of the window writes back by key only.
        cadeias_.emplace_back(
            *conn_, this, c.sql,
            data::DataChainNames{QString::fromLatin1(c.consulta), QString::fromLatin1(c.provedor),
                                 QString::fromLatin1(c.registros),
                                 c.modelo ? QString::fromLatin1(c.modelo) : QString()},
            data::DataChainOptions{.updateMode = data::UpdateMode::WhereKeyOnly,
                                   .tableName =
                                       c.tabela ? QString::fromLatin1(c.tabela) : QString()});
    }
}

DetalheLote::DetalheLote(data::Connection& connection, ContextoLote& listaLotes, QObject* parent)
    : QObject(parent), conn_(&connection), listaLotes_(&listaLotes) {
    montaCadeias();
    eventos_.push_back(Q_Brincos().afterOpen.connect(this, &DetalheLote::Q_BrincosAfterOpen));
    eventos_.push_back(
        dsp_Brincos().getTableName.connect(this, &DetalheLote::dsp_BrincosGetTableName));
    eventos_.push_back(
        cds_Brincos().afterScroll.connect(this, &DetalheLote::cds_BrincosAfterScroll));
    eventos_.push_back(
        cds_Brincos().beforeClose.connect(this, &DetalheLote::cds_BrincosBeforeClose));
    eventos_.push_back(
        Q_HistoricoAnomalia().afterOpen.connect(this, &DetalheLote::Q_HistoricoAnomaliaAfterOpen));
    eventos_.push_back(Q_OcorrenciaQualidade().afterOpen.connect(
        this, &DetalheLote::Q_OcorrenciaQualidadeAfterOpen));

    Q_Parametros_ = consulta(QStringLiteral("Q_Parametros"), consultas::ParametrosSql);
    Q_ParametrosCompraGado_ =
        consulta(QStringLiteral("Q_ParametrosCompraGado"), consultas::ParametrosCompraGadoSql);
    Q_SiglaRastreabilidade_ =
        consulta(QStringLiteral("Q_SiglaRastreabilidade"), consultas::SiglaRastreabilidadeSql);

    // The ear-tag list sent ahead at the opening opens as soon as its answer is here (unless
    // the list was read again meanwhile). Its failure ends the opening as any other step's does,
    // though the window is on the screen by then.
    data::Query& numeroBrinco = *elos(Cadeia::NumeroBrinco).query;
    connect(&numeroBrinco, &data::Query::answerArrived, this, [this, &numeroBrinco] {
        if (numeroBrinco.hasAnswer() && !cds_NumeroBrinco().isActive() &&
            !ui::guarded([this] { cds_NumeroBrinco().open(); }) && vista_)
            vista_->aberturaInterrompida();
    });
}

// The record sets, children of this object, go after it: its hooks (eventos_) are gone by then.
DetalheLote::~DetalheLote() = default;

// ---- the state commands share

bool DetalheLote::retomaAtualizacaoHistorico() {
    const bool adiada = !vAtualizarHistoricoAnomalia_;
    vAtualizarHistoricoAnomalia_ = true;
    return adiada;
}

void DetalheLote::verificaIdentificacao(data::RecordSet& registro) {
    if (vVersaoRastreabilidade_ == 2 && verificaIdentificacao_)
        verificaIdentificacao_(registro);
}

void DetalheLote::registraEstado(const void* dono, RetratoEstado retrato) {
    estados_.emplace_back(dono, std::move(retrato));
}

void DetalheLote::removeEstado(const void* dono) {
    std::erase_if(estados_, [dono](const auto& parte) { return parte.first == dono; });
}

std::function<void()> DetalheLote::retratoEstado() {
    std::vector<std::function<void()>> partes;
    for (const auto& parte : estados_)
        partes.push_back(parte.second());
    // The record being posted: the values the user gave it, before the rules add theirs.
    data::RecordSet& rs = cds_Brincos();
    QVariant registro;
    QVariantList valores;
    if (rs.isEditing()) {
        registro = rs.value(QStringLiteral("ID_REGISTRO_ABATE"));
        for (int f = 0; f < rs.fieldCount(); ++f)
            valores << rs.value(f);
    }
    return [this, ponto = vUltimoPontoControle_, partes = std::move(partes), registro,
            valores = std::move(valores)] {
        vUltimoPontoControle_ = ponto;
        for (const std::function<void()>& restaura : partes)
            restaura();
        data::RecordSet& r = cds_Brincos();
        if (valores.isEmpty() || !r.isEditing() ||
            !data::sameValue(r.value(QStringLiteral("ID_REGISTRO_ABATE")), registro))
            return;
        for (int f = 0; f < int(valores.size()) && f < r.fieldCount(); ++f)
            if (!data::sameValue(r.value(f), valores.at(f)))
                r.setValue(f, valores.at(f));
    };
}

// ---------------------------------------------------------------------------------------------

void DetalheLote::FormShow(VistaDetalhe& vista) {
    // The lookup's return field is typed into only while its dialog is up.
    vista.desabilitaEdit1();
    p_MarcouEtiqueta_ = false;
    // The server's configuration picks the traceability version and how the sequence is counted.
    vVersaoRastreabilidade_ =
        configuracaoInteira(LeConfiguracao(QStringLiteral("Versao_Rastreabilidade")));
    vTipoSequenciaAbate_ =
        configuracaoTexto(LeConfiguracao(QStringLiteral("TIPO_SEQUENCIA_ABATE")));
    // No anomaly or occurrence copy is left running from an earlier opening.
    vInserindoVariasAnomalia_ = false;
    // A failure of the record query is not reported here: the anomaly list below stops on it.
    {
        const LeituraSemHistorico semHistorico(*this);
        try {
            cds_Brincos().close();
            cds_Brincos().open();
        } catch (const std::exception&) {
        }
    }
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
        reabre(cds_Ocorrencia());
    }
    // The DIA list; the ear-tag list, the slower to compute, is asked for last (below).
    preparaCandidatos(cds_Dia());
    cds_Dia().open();
    // The lists the record grid's drop-downs offer.
    for (data::RecordSet* rs : {&cdsIdade(), &CDS_Raca(), &CDS_Tipificacao(), &CDS_TipificacaoB()})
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
    reabre(cdsPontoControle());
    // The company's choice of classifying per band shapes the destination columns.
    vista.mostraBandas(parametroLigado(QStringLiteral("UTILIZA_DESCLASSIFICACAO_BANDA")));
    // The row stays at the session's company until another command reopens it.
    AbreParametros(EmpresaSessao());
    // The lot company's purchase parameters, which the age rules read.
    Q_ParametrosCompraGado_->close();
    Q_ParametrosCompraGado_->paramByName(QStringLiteral("CODIGO_EMPRESA"))
        .setValue(listaLotes_->empresaSelecionada());
    Q_ParametrosCompraGado_->open();
    // The ear-tag list: nothing above depends on it and it serves only its drop-down, so it
    // is sent last and read while the window draws itself.
    preparaCandidatos(cds_NumeroBrinco());
    elos(Cadeia::NumeroBrinco).query->sendAhead();
}

void DetalheLote::CarregaSiglasRastreabilidade(const QVariant& idDestinoAbate) {
    Q_SiglaRastreabilidade_->close();
    Q_SiglaRastreabilidade_->paramByName(QStringLiteral("ID_DESTINO_ABATE"))
        .setValue(idDestinoAbate);
    Q_SiglaRastreabilidade_->open();
    if (Q_SiglaRastreabilidade_->isEmpty()) {
        SiglaRastreabilidade_.NR = QStringLiteral("NR");
        SiglaRastreabilidade_.SB = QStringLiteral("SB");
        SiglaRastreabilidade_.SB_EX = QStringLiteral("SB-EX");
    } else {
        for (Q_SiglaRastreabilidade_->first(); !Q_SiglaRastreabilidade_->eof();
             Q_SiglaRastreabilidade_->next()) {
            const QString sigla =
                Q_SiglaRastreabilidade_->fieldByName(QStringLiteral("SIGLA")).asString();
            const QString texto =
                Q_SiglaRastreabilidade_->fieldByName(QStringLiteral("IDENTIFICACAO_SIGLA"))
                    .asString();
            if (sigla == QLatin1String("NR"))
                SiglaRastreabilidade_.NR = texto;
            else if (sigla == QLatin1String("SB"))
                SiglaRastreabilidade_.SB = texto;
            else if (sigla == QLatin1String("SB-EX"))
                SiglaRastreabilidade_.SB_EX = texto;
        }
    }
    Q_SiglaRastreabilidade_->close();
}

bool DetalheLote::linhaMarcada(int linha) const {
    const data::Field& etiqueta = cds_Brincos().fieldByName(QStringLiteral("ETIQUETA"));
    return data::displayText(etiqueta.kind(), cds_Brincos().valueAt(linha, etiqueta.index())) ==
           QLatin1String("1");
}

QVariant DetalheLote::parametro(const QString& coluna) const {
    if (!Q_Parametros_->isActive() || Q_Parametros_->isEmpty())
        return QVariant();
    return Q_Parametros_->fieldByName(coluna).value();
}

bool DetalheLote::parametroLigado(const QString& coluna) const {
    const QVariant v = parametro(coluna);
    return !v.isNull() && v.toDouble() == 1;
}

void DetalheLote::AbreParametros(const QVariant& empresa) {
    Q_Parametros_->close();
    Q_Parametros_->paramByName(QStringLiteral("EMPRESA")).setValue(empresa);
    Q_Parametros_->open();
}

void DetalheLote::ReabreHistoricoAnomalia() {
    cds_HistoricoAnomalia().close();
    Q_HistoricoAnomalia()
        .paramByName(QStringLiteral("id_registro_abate"))
        .setValue(cds_Brincos().fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value());
    cds_HistoricoAnomalia().open();
}

void DetalheLote::voltaAoRegistro(const QVariant& idRegistro) {
    data::RecordSet& rs = cds_Brincos();
    const int antes = rs.currentRow();
    // Moving to another record reloads its lists (cds_BrincosAfterScroll).
    if (rs.locate(QStringLiteral("ID_REGISTRO_ABATE"), idRegistro) && rs.currentRow() != antes)
        return;
    cds_BrincosAfterScroll(rs);
}

void DetalheLote::marcaSemRecarga(const std::function<void()>& marcas) {
    data::RecordSet& rs = cds_Brincos();
    const QVariant inicial = rs.value(QStringLiteral("ID_REGISTRO_ABATE"));
    // The return to the first record is made while the marking is still on (it reloads
    // nothing): the guard is declared first, so it ends last.
    const MarcacaoEtiquetas marcando(*this);
    const auto fim = qScopeGuard([&rs, &inicial] {
        try {
            rs.locate(QStringLiteral("ID_REGISTRO_ABATE"), inicial);
        } catch (const std::exception&) {
            // A failed post of the last mark: its error is the one the user sees.
        }
    });
    marcas();
}

void DetalheLote::reabreOcorrencias() {
    cds_OcorrenciaQualidade().close();
    Q_OcorrenciaQualidade()
        .paramByName(QStringLiteral("ID_REGISTRO_ABATE"))
        .setValue(cds_Brincos().fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value());
    cds_OcorrenciaQualidade().open();
}

void DetalheLote::AtualizaOcorrenciaQualidade() {
    reabreOcorrencias();
    reabre(cds_Ocorrencia());
}

void DetalheLote::ReabreCandidatos() {
    for (data::RecordSet* lista : {&cds_Dia(), &cds_NumeroBrinco()}) {
        preparaCandidatos(*lista);
        lista->open();
    }
}

void DetalheLote::preparaCandidatos(data::RecordSet& lista) {
    lista.close();
    data::Query& q = lista.provider()->query();
    q.paramByName(QStringLiteral("LOTE"))
        .setValue(cds_Brincos().fieldByName(QStringLiteral("ID_LOTE_ABATE")).value());
    q.paramByName(QStringLiteral("EMPRESA")).setValue(listaLotes_->empresaSelecionada());
    q.paramByName(QStringLiteral("DATA")).setAsDate(listaLotes_->dataSelecionada());
    q.paramByName(QStringLiteral("ID_REGISTRO_ABATE"))
        .setValue(cds_Brincos().fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value());
}

void DetalheLote::OcorrenciasAtivadas() {
    reabre(cds_Ocorrencia());
    reabre(cds_OcorrenciaQualidade());
}

void DetalheLote::PostaPendentes() {
    postaSeEditando(cds_HistoricoAnomalia());
    postaSeEditando(cds_Brincos());
    postaSeEditando(cds_OcorrenciaQualidade());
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
    if (!vAtualizarHistoricoAnomalia_ || p_MarcouEtiqueta_)
        return;
    postaSeEditando(cds_HistoricoAnomalia());
    ReabreHistoricoAnomalia();
    postaSeEditando(cds_OcorrenciaQualidade());
    AtualizaOcorrenciaQualidade();
    vUltimoPontoControle_ =
        dataSet.fieldByName(QStringLiteral("ULTIMO_PONTO_ATUALIZADO")).asString();
}

void DetalheLote::cds_BrincosBeforeClose(data::RecordSet& dataSet) {
    id_registro_abate_ = dataSet.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).asFloat();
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
