#pragma once

#include "framework/TCF_Global_Form7.h"

class QAction;

namespace Ui {
class TCF_Single_Form7;
}

namespace korbe::framework {

// The base of single-record windows: the close button `B_Sair` and the pop-up menu
// `Main_PopupMenu` with "Localizar" (F9) and "Limpar Filtro" (F10), wired to the window's
// first filter panel and shown only when there is one, and "&Sair" (Ctrl+F4).
class TCF_Single_Form7 : public TCF_Global_Form7 {
    Q_OBJECT
public:
    explicit TCF_Single_Form7(QWidget* parent = nullptr);
    ~TCF_Single_Form7() override;

    QToolButton* B_Sair;
    QMenu* Main_PopupMenu;
    QAction* Localizar;
    QAction* LimparFiltro;
    QAction* N2;
    QAction* Sair1;

    // Wires "Localizar" to the search button and "Limpar Filtro" to the clear button of the
    // window's first filter panel; false (nothing wired) when the window has none.
    bool LocalizaFiltro();

protected:
    void FormCreate() override;
    virtual void B_SairClick();
    virtual void Sair1Click();

private:
    std::unique_ptr<Ui::TCF_Single_Form7> ui_;
};

} // namespace korbe::framework
