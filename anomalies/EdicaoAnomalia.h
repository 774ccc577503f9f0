#pragma once

#include "platform/data/RecordSet.h"
#include "platform/ui/Prompter.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace korbe::data {
class DbError;
} // namespace korbe::data

namespace korbe::slaughter {
class DetalheLote;
class TransacaoJanela;
} // namespace korbe::slaughter

namespace korbe::anomalies {

class HistoricoAnomalia;

// Adding and removing the anomalies of the current slaughter record, one row at a time: the new
// row's defaults, the reason lookup, the checks before a row is saved with their messages, the
// save (the row, the identification checks, the record's main reason, the animal-level entry)
// and the removal (its typification and transit-permit checks, the animal-level entry, the
// reclassifications).
//
// A save is one transaction, and so is a removal: a refusal of the database, or a lost
// connection, leaves the record, its anomalies and its document as they were, shows the
// server's message, and the list shows what is stored.
class EdicaoAnomalia {
public:
    EdicaoAnomalia(slaughter::DetalheLote& dados, HistoricoAnomalia& historico);
    ~EdicaoAnomalia();
    EdicaoAnomalia(const EdicaoAnomalia&) = delete;
    EdicaoAnomalia& operator=(const EdicaoAnomalia&) = delete;

    // Copies a saved new row to the other selected records, and removes the current row's
    // reason from the selected records (the commands over several records hook in here).
    std::function<void()> copiaParaSelecionados;
    std::function<void()> excluiDosSelecionados;

    // Commands of the tab.
    void b_adicionaAnomaliaClick();
    void SpeedButton1Click();
    void b_ExcluiAnomaliaClick();
    // Removes the current row of the list from the record (on every band for a pen, calha or
    // chronology anomaly with band use on), with the pH and, when asked, the chronology
    // reclassification, in one transaction. False when a check refused it (its warning shown);
    // nothing changed then.
    bool ExcluiLinhaAtual(bool reclassificaCronologia);

    // The reason cell's search button (or F3), and the lookup's answer.
    void cxGrid1DBTableView1Column1PropertiesButtonClick();
    void kbPesquisa2Click();
    // A control point was chosen / a reason was typed in the current row.
    void cxGrid1DBTableView1PontoControlePropertiesValidate(const QString& DisplayValue);
    void cxGrid1DBTableView1Column1PropertiesValidate();

    // A new row is for every ticked record (the user said so): its save copies it to them.
    bool vInserindoEmMultiplosRegistrosAnomalias() const {
        return vInserindoEmMultiplosRegistrosAnomalias_;
    }

    // Record set events of the anomaly list.
    void cds_HistoricoAnomaliaAfterInsert(data::RecordSet& DataSet);
    void cds_HistoricoAnomaliaBeforePost(data::RecordSet& DataSet);
    void cds_HistoricoAnomaliaAfterPost(data::RecordSet& DataSet);
    void cds_HistoricoAnomaliaAfterCancel(data::RecordSet& DataSet);
    void cds_HistoricoAnomaliaBeforeDelete(data::RecordSet& DataSet);
    void cds_HistoricoAnomaliaAfterDelete(data::RecordSet& DataSet);

    // The statement of the reason lookup: the active reasons, and with downgrade per control
    // point those visible at the point (empty when no point is given: see the command).
    static QString pesquisaMotivosSql(const QString& pontoControle, bool rebaixamento);
    // The reason-visibility flag column of a control point; empty for a point outside the seven.
    static QString colunaVisibilidade(const QString& pontoControle);

private:
    // Drops the row's changes (a new row goes), shows the message when there is one, and stops
    // the save silently.
    [[noreturn]] void recusa(data::RecordSet& linha, const ui::Prompt* mensagem);
    // The typification and transit-permit checks of a row removal; false when refused (the
    // warning has been shown).
    bool podeExcluir(const QString& motivo);
    data::ReconcileAction reconcilia(data::RecordSet& DataSet, const data::DbError& E);
    bool parametroLigado(const char* coluna) const;
    QVariant registroAtual(const char* campo) const;

    slaughter::DetalheLote* dados_;
    HistoricoAnomalia* historico_;
    std::unique_ptr<slaughter::TransacaoJanela> transacao_;
    bool exclusaoVerificada_ = false;
    bool vModoInsert_ = false; // the row being saved is a new one
    bool vInserindoEmMultiplosRegistrosAnomalias_ = false;
    struct {
        QString motivo;
        QString ponto;
    } removido_; // the row a removal takes away
    // The hooks of the handlers above on cds_HistoricoAnomalia; they go first.
    std::vector<data::EventToken> eventos_;
};

} // namespace korbe::anomalies
