#pragma once

#include "framework/TCF_Single_Form7.h"

#include <memory>

class QFrame;
class QLabel;
class QTabBar;

namespace Ui {
class TF_ManutencaoBrincoHistoricoSequencia;
}

namespace korbe::data {
class Query;
class Provider;
class RecordSet;
class RecordSetModel;
} // namespace korbe::data

namespace korbe::ui {
class DataGrid;
}

namespace korbe::slaughter {

class TF_ManutencaoBrincos;

// "Histórico de Reorganização da Sequência de Abate": the sequence changes of the lot list's
// date and company, those of day-wide reorganizations (tab 0, "Sequência Organizada em Lote")
// or those made one record at a time (tab 1, "Sequência Organizada Individualmente"). It reads
// the lot list's date selector and the row of its selected company at each use; with no company
// selected it names none and lists nothing.
class TF_ManutencaoBrincoHistoricoSequencia : public framework::TCF_Single_Form7 {
    Q_OBJECT
public:
    // The history rows of a date (DATA_ABATE), company (CODIGO_EMPRESA) and kind
    // (REORGANIZAR_SEQUENCIA: 1 day-wide, 0 single record).
    static const char* const RegistroAbateSql;

    TF_ManutencaoBrincoHistoricoSequencia(TF_ManutencaoBrincos& listaLotes,
                                          QWidget* parent = nullptr);
    ~TF_ManutencaoBrincoHistoricoSequencia() override;

    // Components.
    QFrame* Panel1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* txtSeqAbate = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* txtDataAbate = nullptr;
    QTabBar* tabSequencia = nullptr;
    QFrame* cxGrid1 = nullptr;
    ui::DataGrid* grdHistorico = nullptr;
    data::Query* Q_RegistroAbate = nullptr;
    data::Provider* dsp_RegistroAbate = nullptr;
    data::RecordSet* cds_RegistroAbate = nullptr;
    data::RecordSetModel* dsRegistroAbate = nullptr;

protected:
    void FormCreate() override;
    void FormShow() override;
    // Reloads the history for the tab shown.
    virtual void tabSequenciaChange();

private:
    // The data-bound texts of the header.
    void MostraCabecalho();

    std::unique_ptr<Ui::TF_ManutencaoBrincoHistoricoSequencia> ui;
    TF_ManutencaoBrincos* listaLotes_;
};

// The history window while it is shown (null otherwise).
extern TF_ManutencaoBrincoHistoricoSequencia* F_ManutencaoBrincoHistoricoSequencia;

} // namespace korbe::slaughter
