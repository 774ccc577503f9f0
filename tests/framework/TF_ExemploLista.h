#pragma once

// An example list window of the test suite (not part of the product): animals of a demo table
// with a filter panel (breed, slaughter date, badge, sex) and an editable grid.

#include "framework/TCF_EntryGrid7.h"
#include "platform/data/Provider.h"
#include "platform/data/Query.h"

#include <memory>

namespace Ui {
class TF_ExemploLista;
}

namespace korbe::framework {
class TkbFiltro;
}
namespace korbe::ui {
class DataGrid;
class DateEdit;
class LookupComboBox;
} // namespace korbe::ui

class QComboBox;
class QLineEdit;

class TF_ExemploLista : public korbe::framework::TCF_EntryGrid7 {
    Q_OBJECT
public:
    explicit TF_ExemploLista(korbe::data::Connection& connection, QWidget* parent = nullptr);
    ~TF_ExemploLista() override;

    korbe::framework::TkbFiltro* Panel1;
    korbe::ui::LookupComboBox* cbRaca;
    korbe::ui::DateEdit* edDataAbate;
    QLineEdit* edCracha;
    QComboBox* cbSexo;
    korbe::ui::DataGrid* gridAnimais;

    korbe::data::Query* Q_Raca;
    korbe::data::Provider* dsp_Raca;
    korbe::data::RecordSet* cds_Raca;

    int paramCount = 0;
    int afterOpenCount = 0;

protected:
    void FormCreate() override;
    void Main_CDSAfterOpen(korbe::data::RecordSet& DataSet) override;
    void Main_CDSAfterPost(korbe::data::RecordSet& DataSet) override;

private:
    void Panel1Param();
    std::unique_ptr<Ui::TF_ExemploLista> ui_;
    korbe::data::EventToken chaves_; // the write-back flags of Main_QRY
};
