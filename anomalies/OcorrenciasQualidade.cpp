#include "anomalies/OcorrenciasQualidade.h"

#include "anomalies/AnomaliasEmLote.h"
#include "anomalies/HistoricoAnomalia.h"
#include "framework/SharedRoutines.h"
#include "lotdata/DetalheLote.h"
#include "lotdata/OperacaoEmLote.h"
#include "platform/data/RecordSet.h"
#include "platform/ui/Prompter.h"

#include <QScopeGuard>

namespace korbe::anomalies {

using slaughter::DetalheLote;
using slaughter::OperacaoEmLote;

OcorrenciasQualidade::OcorrenciasQualidade(DetalheLote& dados, HistoricoAnomalia& historico)
    : dados_(&dados), historico_(&historico) {
    data::RecordSet& rs = dados.cds_OcorrenciaQualidade();
    eventos_.push_back(
        rs.afterInsert.connect(this, &OcorrenciasQualidade::cds_OcorrenciaQualidadeAfterInsert));
    eventos_.push_back(
        rs.beforePost.connect(this, &OcorrenciasQualidade::cds_OcorrenciaQualidadeBeforePost));
    eventos_.push_back(
        rs.afterPost.connect(this, &OcorrenciasQualidade::cds_OcorrenciaQualidadeAfterPost));
    eventos_.push_back(
        rs.afterDelete.connect(this, &OcorrenciasQualidade::cds_OcorrenciaQualidadeAfterDelete));
    eventos_.push_back(
        rs.afterCancel.connect(this, &OcorrenciasQualidade::cds_OcorrenciaQualidadeAfterCancel));
}

void OcorrenciasQualidade::btnInserirOcorrenciasClick() {
    dados_->cds_OcorrenciaQualidade().append();
}

void OcorrenciasQualidade::btnSalvarOcorrenciaClick() {
    data::RecordSet& rs = dados_->cds_OcorrenciaQualidade();
    if (rs.isEditing())
        rs.post();
}

void OcorrenciasQualidade::OcorrenciaQualidadeDBTVCODIGOPropertiesEditValueChanged() {
    DetalheLote& d = *dados_;
    data::RecordSet& linha = d.cds_OcorrenciaQualidade();
    if (!linha.isEditing())
        return;
    const QVariant id = linha.value(QStringLiteral("ID_OCORRENCIA_QUALIDADE"));
    data::RecordSet& catalogo = d.cds_Ocorrencia();
    const int codigo = catalogo.fieldIndex(QStringLiteral("CODIGO"));
    const int chave = catalogo.fieldIndex(QStringLiteral("ID_OCORRENCIA_QUALIDADE"));
    QVariant texto;
    for (int r = 0; r < catalogo.recordCount() && texto.isNull(); ++r)
        if (data::sameValue(catalogo.valueAt(r, chave), id))
            texto = catalogo.valueAt(r, codigo);
    linha.fieldByName(QStringLiteral("CODIGO")).setValue(texto);
}

void OcorrenciasQualidade::cds_OcorrenciaQualidadeAfterInsert(data::RecordSet& DataSet) {
    DetalheLote& d = *dados_;
    // A row whose set-up a lost connection interrupts goes again (left open, the new session
    // would store it half made); a key the server refuses leaves it, as for an anomaly row.
    try {
        DataSet.fieldByName(QStringLiteral("ID_REGISTRO_ABATE_OCORRENCIA"))
            .setAsFloat(
                ProximoValorSequencia(QStringLiteral("KORBE_PEC.SQ_REGISTRO_ABATE_OCORRENCIA")));
    } catch (const data::DbError& e) {
        if (e.connectionLost())
            DataSet.cancel();
        throw;
    }
    DataSet.fieldByName(QStringLiteral("ID_REGISTRO_ABATE"))
        .setValue(d.cds_Brincos().value(QStringLiteral("ID_REGISTRO_ABATE")));
    // No copy is pending until the user asks for one below.
    // With several records ticked, a new occurrence goes to all of them or to none.
    vInserindoEmMultiplosRegistrosOcorrencia_ = false;
    if (!d.vInserindoVariasAnomalia() && historico_->VariosRegistrosSelecionados()) {
        if (ui::prompter().confirm(QStringLiteral(
                "Deseja gerar esta ocorrência para todos os resgistros selecionados ?")) !=
            ui::Answer::Yes) {
            DataSet.cancel();
            return;
        }
        vInserindoEmMultiplosRegistrosOcorrencia_ = true;
    }
    // The record grid stays locked while the new occurrence row is open.
    d.vista().habilitaRegistros(false);
}

void OcorrenciasQualidade::cds_OcorrenciaQualidadeBeforePost(data::RecordSet& DataSet) {
    vModoInsert_ = DataSet.state() == data::RecordState::Insert;
}

void OcorrenciasQualidade::cds_OcorrenciaQualidadeAfterPost(data::RecordSet& DataSet) {
    DetalheLote& d = *dados_;
    // The row is stored, and the record grid unlocks whatever the outcome.
    const bool nova = vModoInsert_;
    {
        const auto habilita = qScopeGuard([&d] { d.vista().habilitaRegistros(true); });
        try {
            DataSet.applyUpdates();
        } catch (const data::DbError& e) {
            // A row a lost session may or may not have stored is not kept for a later save,
            // even when the list cannot be read again yet.
            if (e.connectionLost())
                DataSet.cancelUpdates();
            // What is stored is shown; a copy counts the refusal.
            if (!d.vInserindoVariasAnomalia())
                d.AtualizaOcorrenciaQualidade();
            throw;
        }
    }
    // A new occurrence the user asked to copy goes to the other ticked records.
    if (nova && vInserindoEmMultiplosRegistrosOcorrencia_ && !d.vInserindoVariasAnomalia())
        copiaParaSelecionados();
}

void OcorrenciasQualidade::copiaParaSelecionados() {
    DetalheLote& d = *dados_;
    data::RecordSet& linha = d.cds_OcorrenciaQualidade();
    // The copy holds the window's input and shows its progress until it ends.
    OperacaoEmLote operacao(d, QStringLiteral("Gerando Ocorrências"));
    // The source row's values, read before the walk makes other records current.
    const auto fim = qScopeGuard([this] { vInserindoEmMultiplosRegistrosOcorrencia_ = false; });
    const QVariant codigo = linha.value(QStringLiteral("CODIGO"));
    const QVariant banda = linha.value(QStringLiteral("BANDA"));
    const QVariant ocorrencia = linha.value(QStringLiteral("ID_OCORRENCIA_QUALIDADE"));
    d.lembraRegistro(d.cds_Brincos().fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).asFloat());
    int recusados = 0;
    QString primeiraRecusa;
    // Each record's list was read again as it became current.
    operacao.percorre([&](const QVariant& idRegistro) {
        if (linha.locate({QStringLiteral("ID_OCORRENCIA_QUALIDADE"), QStringLiteral("BANDA")},
                         {ocorrencia, banda}))
            return; // the record has it on that band already
        const DetalheLote::CopiaDeLinha copiando(d);
        try {
            // A step that fails drops the row it left open (the next change of record would
            // post it).
            const auto aberta = qScopeGuard([&linha] {
                if (linha.isEditing())
                    linha.cancel();
            });
            linha.append();
            linha.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(idRegistro);
            linha.fieldByName(QStringLiteral("CODIGO")).setValue(codigo);
            linha.fieldByName(QStringLiteral("BANDA")).setValue(banda);
            linha.fieldByName(QStringLiteral("ID_OCORRENCIA_QUALIDADE")).setValue(ocorrencia);
            linha.post();
        } catch (const data::DbError& e) {
            if (e.connectionLost())
                throw;
            if (recusados++ == 0)
                primeiraRecusa = e.message();
        }
        d.AtualizaOcorrenciaQualidade();
    });
    if (recusados > 0)
        ui::prompter().error(
            relatoDeFalhas(QStringLiteral("A ocorrência"), recusados, primeiraRecusa));
}

void OcorrenciasQualidade::btnExcluirOcorrenciasClick() {
    DetalheLote& d = *dados_;
    data::RecordSet& linha = d.cds_OcorrenciaQualidade();
    if (historico_->VariosRegistrosSelecionados()) {
        if (ui::prompter().confirm(QStringLiteral(
                "Deseja excluir esta Ocorrência para todos os resgistros selecionados?")) ==
            ui::Answer::Yes)
            excluiDosSelecionados();
        return;
    }
    if (ui::prompter().confirm(QStringLiteral("Deseja excluir esta Ocorrência Qualidade?")) !=
        ui::Answer::Yes)
        return;
    if (linha.isEditing())
        linha.post();
    if (linha.isEmpty())
        return;
    linha.remove();
    d.AtualizaOcorrenciaQualidade();
}

void OcorrenciasQualidade::excluiDosSelecionados() {
    DetalheLote& d = *dados_;
    data::RecordSet& linha = d.cds_OcorrenciaQualidade();
    // The removal holds the window's input and shows its progress until it ends.
    OperacaoEmLote operacao(d, QStringLiteral("Apagando Ocorrências"));
    // The occurrence to remove, read before the walk makes other records current.
    const QVariant codigo = linha.value(QStringLiteral("CODIGO"));
    const QVariant banda = linha.value(QStringLiteral("BANDA"));
    // Each ticked record that has it on that band loses it.
    operacao.percorre([&](const QVariant&) {
        if (!linha.locate({QStringLiteral("CODIGO"), QStringLiteral("BANDA")}, {codigo, banda}))
            return;
        linha.remove();
        d.AtualizaOcorrenciaQualidade();
    });
}

void OcorrenciasQualidade::cds_OcorrenciaQualidadeAfterDelete(data::RecordSet& DataSet) {
    DetalheLote& d = *dados_;
    const auto habilita = qScopeGuard([&d] { d.vista().habilitaRegistros(true); });
    try {
        DataSet.applyUpdates();
    } catch (const data::DbError&) {
        d.AtualizaOcorrenciaQualidade();
        throw;
    }
}

void OcorrenciasQualidade::cds_OcorrenciaQualidadeAfterCancel(data::RecordSet&) {
    dados_->vista().habilitaRegistros(true);
}

} // namespace korbe::anomalies
