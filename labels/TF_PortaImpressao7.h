#pragma once

#include "framework/TCF_Single_Form7.h"

#include <memory>

class QComboBox;
class QGroupBox;
class QToolButton;

namespace Ui {
class TF_PortaImpressao7;
}

namespace korbe::labels {

// "Porta Impressão": the workstation's port for the graphics upload, chosen from the list or
// typed, kept in PORT.INI.
class TF_PortaImpressao7 : public framework::TCF_Single_Form7 {
    Q_OBJECT
public:
    explicit TF_PortaImpressao7(QWidget* parent = nullptr);
    ~TF_PortaImpressao7() override;

    QToolButton* B_OK;
    QGroupBox* GroupBox1;
    QComboBox* ComboBox1;

protected:
    void FormShow() override;
    virtual void B_OKClick();

private:
    std::unique_ptr<Ui::TF_PortaImpressao7> ui_;
};

} // namespace korbe::labels
