#include "slaughter/detail/SelecaoRegistros.h"

#include "anomalies/HistoricoAnomalia.h"
#include "framework/SharedRoutines.h"
#include "lotdata/ContextoLote.h"
#include "lotdata/DetalheLote.h"
#include "platform/data/Query.h"
#include "platform/data/RecordSet.h"
#include "platform/data/Transaction.h"
#include "platform/ui/Prompter.h"

namespace korbe::slaughter {

const char* const SelecaoRegistros::ExcluiMarcadosSql =
    "delete from korbe_pec.registro_abate r\n"
    " where r.id_registro_abate in (select numero from korbe.clausula_in where chave = 10)";

namespace {

const char* const AdiantaSql = "CALL /*PRG# 7570*/ PKG_REGISTRO_ABATE.ADIANTA_SEQUENCIA("
                               ":ID_REGISTRO_ABATE, :DATA, :CODIGO_EMPRESA, :ID_LOTE_ABATE)";
const char* const RetardaSql = "CALL /*PRG# 7570*/ PKG_REGISTRO_ABATE.RETARDA_SEQUENCIA("
                               ":ID_REGISTRO_ABATE, :DATA, :CODIGO_EMPRESA, :ID_LOTE_ABATE)";

// The work-table key of the records to delete.
constexpr int ChaveExclusao = 10;

} // namespace

SelecaoRegistros::SelecaoRegistros(DetalheLote& dados, anomalies::HistoricoAnomalia& historico)
    : dados_(&dados), historico_(&historico) {
    Q_AdiantaSequencia = dados.consulta("Q_AdiantaSequencia", AdiantaSql);
    Q_RetardaSequencia = dados.consulta("Q_RetardaSequencia", RetardaSql);
}

SelecaoRegistros::~SelecaoRegistros() = default;

// ---------------------------------------------------------------------------------------------

void SelecaoRegistros::b_AdiantaSeqClick() {
    move(*Q_AdiantaSequencia);
}

void SelecaoRegistros::b_RetardaSeqClick() {
    move(*Q_RetardaSequencia);
}

void SelecaoRegistros::move(data::Query& procedimento) {
    DetalheLote& d = *dados_;
    data::RecordSet& rs = d.cds_Brincos();
    // The procedure commits by itself.
    d.lembraRegistro(rs.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).asFloat());
    procedimento.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setAsFloat(d.id_registro_abate());
    procedimento.paramByName(QStringLiteral("DATA")).setAsDate(d.listaLotes().dataSelecionada());
    procedimento.paramByName(QStringLiteral("CODIGO_EMPRESA"))
        .setValue(d.listaLotes().empresaSelecionada());
    procedimento.paramByName(QStringLiteral("ID_LOTE_ABATE"))
        .setAsFloat(rs.fieldByName(QStringLiteral("ID_LOTE_ABATE")).asFloat());
    procedimento.execSql();
    // Marks and unposted edits go with the old reading.
    const double volta = d.id_registro_abate();
    rs.close();
    rs.open();
    rs.locate(QStringLiteral("ID_REGISTRO_ABATE"), volta);
}

// ---------------------------------------------------------------------------------------------

void SelecaoRegistros::cbEtiquetasPropertiesEditValueChanged() {
    data::RecordSet& rs = dados_->cds_Brincos();
    if (rs.isEditing())
        rs.post();
}

QList<int> SelecaoRegistros::registrosDasLinhas(QList<bool>* marcadas) const {
    const data::RecordSet& rs = dados_->cds_Brincos();
    const data::Field& cracha = rs.fieldByName(QStringLiteral("CRACHA"));
    // Each badge to the first record that carries it, once for the whole command.
    QHash<QString, int> porCracha;
    const int n = rs.recordCount();
    porCracha.reserve(n);
    for (int r = n - 1; r >= 0; --r) {
        const QVariant v = rs.valueAt(r, cracha.index());
        if (!v.isNull())
            porCracha.insert(data::displayText(cracha.kind(), v), r);
    }
    QList<int> registros;
    const QList<int> linhas = dados_->vista().ordemExibicao();
    registros.reserve(linhas.size());
    for (int linha : linhas) {
        const QString texto = data::displayText(cracha.kind(), rs.valueAt(linha, cracha.index()));
        registros << porCracha.value(texto, -1);
        if (marcadas)
            *marcadas << dados_->linhaMarcada(linha);
    }
    return registros;
}

void SelecaoRegistros::b_SelecionarTodosClick() {
    marca(Marca::Todos);
}

void SelecaoRegistros::b_DesmarcarTodosClick() {
    marca(Marca::Nenhum);
}

void SelecaoRegistros::b_InverterSelecaoClick() {
    marca(Marca::Inverte);
}

void SelecaoRegistros::marca(Marca como) {
    DetalheLote& d = *dados_;
    data::RecordSet& rs = d.cds_Brincos();
    // Moving from record to record reloads nothing while the marks change; the command
    // ends back on the record it started on.
    d.marcaSemRecarga([&] {
        // Every group is expanded, so the marks reach the records of collapsed groups too.
        d.vista().focaGrade(true);
        // Each record shown takes its label mark, set, cleared or swapped.
        const int etiqueta = rs.fieldIndex(QStringLiteral("ETIQUETA"));
        for (int registro : registrosDasLinhas()) {
            if (registro < 0)
                continue;
            rs.moveTo(registro);
            rs.edit();
            const bool marcado = rs.value(etiqueta).toInt() == 1;
            const int valor = como == Marca::Todos    ? 1
                              : como == Marca::Nenhum ? 0
                                                      : (marcado ? 0 : 1);
            rs.setValue(etiqueta, valor);
            rs.post();
        }
    });
}

// ---------------------------------------------------------------------------------------------

void SelecaoRegistros::b_ExcluiClick() {
    DetalheLote& d = *dados_;
    data::RecordSet& rs = d.cds_Brincos();
    // Nothing is deleted unless the user confirms.
    if (ui::prompter().confirm(QStringLiteral("Deseja excluir o(s) registro(s) selecionado(s)?")) !=
        ui::Answer::Yes)
        return;

    QList<bool> marcadas;
    const QList<int> registros = registrosDasLinhas(&marcadas);
    QList<double> ids;
    QStringList pesados;
    int contados = 0;
    for (int i = 0; i < registros.size(); ++i) {
        if (!marcadas.at(i))
            continue;
        ++contados;
        const int r = registros.at(i);
        if (r < 0)
            continue;
        ids << rs.valueAt(r, rs.fieldIndex(QStringLiteral("ID_REGISTRO_ABATE"))).toDouble();
        const QVariant pesagem = rs.valueAt(r, rs.fieldIndex(QStringLiteral("ID_CARCACA_PESAGEM")));
        if (!pesagem.isNull() && pesagem.toDouble() != 0)
            pesados << rs.valueAt(r, rs.fieldIndex(QStringLiteral("CRACHA"))).toString();
    }
    // A weighed carcass is not deleted here either: nothing is, and the badges are named.
    if (!pesados.isEmpty()) {
        ui::prompter().warning(
            QStringLiteral("Atenção! Esta etiqueta possui uma pesagem relacionada. Efetue o "
                           "estorno pelo programa de pesagem!\n") +
            pesados.join(QStringLiteral(", ")));
        return;
    }

    data::Transaction transacao(d.connection());
    // The ticked records' keys go to the server's key list, which the deletion reads.
    LimpaClausulaIn(ChaveExclusao);
    for (double id : ids)
        InsereClausulaIn(ChaveExclusao, id);
    // A command with no ticked record asks for one and deletes nothing.
    if (contados == 0) {
        transacao.commit();
        ui::prompter().error(
            QStringLiteral("É necessário selecionar o(s) registro(s) que deseja excluir"));
        d.vista().focaGrade(false);
        return;
    }
    // The listed records go together, in the transaction that wrote the list.
    data::Query exclui(d.connection(), QString::fromUtf8(ExcluiMarcadosSql));
    exclui.execSql();
    transacao.commit();
    // The record list and its anomaly history show what is left.
    historico_->AtualizaHistoricoAnomalia();
}

} // namespace korbe::slaughter
