#pragma once

#include "framework/TCF_Single_Form7.h"

#include <memory>

class QPlainTextEdit;
class QToolButton;

namespace Ui {
class TF_ImpressaoGRF7_Enviar;
}

namespace korbe::data {
class Query;
}

namespace korbe::ui {
class DataGrid;
}

namespace korbe::labels {

class TF_ImpressaoGRF7;

// "Selecionar Arquivos": the files of the package window's ticked packages (its Q_GrfItem), all
// ticked; "&Enviar" sends the ticked ones to sPorta, one line per file in Memo1.
class TF_ImpressaoGRF7_Enviar : public framework::TCF_Single_Form7 {
    Q_OBJECT
public:
    explicit TF_ImpressaoGRF7_Enviar(TF_ImpressaoGRF7& pacotes);
    ~TF_ImpressaoGRF7_Enviar() override;

    // The port the files go to.
    QString sPorta;

    QToolButton* btnConfirmar;
    ui::DataGrid* grdArquivos;
    QPlainTextEdit* Memo1;
    data::Query* Q_ArqGRF;

protected:
    virtual void btnConfirmarClick();

private:
    std::unique_ptr<Ui::TF_ImpressaoGRF7_Enviar> ui_;
    TF_ImpressaoGRF7* pacotes_;
};

} // namespace korbe::labels
