#pragma once

#include "framework/TCF_Single_Form7.h"

#include <memory>

class QTabWidget;
class QToolButton;

namespace Ui {
class TF_ImpressaoGRF7;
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

namespace korbe::labels {

// "Impressão Etiquetas GRF": the graphics packages, those of the layout under key 99 of the
// id-list table ticked; "&Arquivos" lists the files of the ticked packages in the file window,
// "&Porta" chooses the workstation's port. The ticks live in the window only.
class TF_ImpressaoGRF7 : public framework::TCF_Single_Form7 {
    Q_OBJECT
public:
    explicit TF_ImpressaoGRF7(QWidget* parent = nullptr);
    ~TF_ImpressaoGRF7() override;

    // The window, modally, with the packages of a label layout ticked: key 99 of the id-list
    // table names that layout alone (0: none) while the window is open.
    static void mostraPacotesDoLayout(QWidget* dono, double layout);

    QToolButton* btnConfirmar;
    QToolButton* btnPorta;
    QTabWidget* PageControl1;
    QWidget* tabPacotes;
    ui::DataGrid* grdGRFDBTV;
    QToolButton* b_SelecionarTodos;
    QToolButton* b_DesmarcarTodos;
    QToolButton* b_InverterSelecao;
    QWidget* tabLayoutsUtilizados;
    ui::DataGrid* grdLayout;

    data::Query* Q_Grf;
    data::Provider* dsp_Grf;
    data::RecordSet* cds_Grf;
    data::RecordSetModel* ds_Grf;
    data::Query* Q_Layout;
    data::Provider* dsp_Layout;
    data::RecordSet* cds_Layout;
    data::RecordSetModel* ds_Layout;
    data::Query* Q_ExpGRF;
    // The files of the ticked packages (key 1), shown and sent by the file window.
    data::Query* Q_GrfItem;
    data::Provider* dsp_GrfItem;
    data::RecordSet* cds_GrfItem;
    data::RecordSetModel* ds_GrfItem;

protected:
    void FormShow() override;
    void B_SairClick() override;
    virtual void btnConfirmarClick();
    virtual void btnPortaClick();

private:
    std::unique_ptr<Ui::TF_ImpressaoGRF7> ui_;
};

} // namespace korbe::labels
