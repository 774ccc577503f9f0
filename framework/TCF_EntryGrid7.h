#pragma once

#include "framework/TCF_Global_Form7.h"
#include "platform/data/RecordSet.h"

class QAction;

namespace Ui {
class TCF_EntryGrid7;
}

namespace korbe::data {
class Connection;
class Provider;
class Query;
class RecordSetModel;
} // namespace korbe::data

namespace korbe::ui {
class GridPrinter;
}

namespace korbe::framework {

// The base of list windows: the rows of one query in a grid, with new, change, delete, search,
// print and close commands on the tool bar and in the pop-up menu.
//
// Data chain: `Main_QRY` (its statement set by the derived window) -> `Main_DSP` (writes back by
// key only) -> `Main_CDS` -> `Main_DTS` (the model the derived window's grid shows).
// Each show reads the user's restrictions (NO_Insert, NO_Update, NO_Delete) from the server,
// opens Main_CDS and updates the command states; they are updated again after every open,
// post and delete of Main_CDS.
class TCF_EntryGrid7 : public TCF_Global_Form7 {
    Q_OBJECT
public:
    // The restrictions of the current user.
    static const char* const RestrictionsSql;

    explicit TCF_EntryGrid7(data::Connection& connection, QWidget* parent = nullptr);
    ~TCF_EntryGrid7() override;

    data::Connection& connection() const { return *connection_; }

    // Tool bar.
    QToolButton* B_Novo;
    QToolButton* B_Altera;
    QToolButton* B_Exclui;
    QWidget* Template_Separator2;
    QToolButton* B_Localiza;
    QToolButton* B_Print;
    QWidget* Template_Separator3;
    QToolButton* B_Sair;
    // Pop-up menu.
    QMenu* Main_PopupMenu;
    QAction* Novo1;
    QAction* Altera1;
    QAction* Exclui1;
    QAction* N3;
    QAction* Localizar;
    QAction* LimparFiltro;
    QAction* N1;
    QAction* Imprime1;
    QAction* N2;
    QAction* Sair1;
    // Data chain and grid printer (the derived window gives PrintGrid its grid).
    data::Query* Main_QRY;
    data::Provider* Main_DSP;
    data::RecordSet* Main_CDS;
    data::RecordSetModel* Main_DTS;
    ui::GridPrinter* PrintGrid;

    // Restrictions, read on every show.
    bool NO_Insert = false;
    bool NO_Update = false; // for derived windows; the base does not act on it
    bool NO_Delete = false;

    // Wires "Localizar" and "Limpar Filtro" to the first filter panel (see TCF_Single_Form7).
    bool LocalizaFiltro();
    // Enables the commands from the restrictions and the rows of Main_CDS; a menu command is
    // offered only while its button is.
    void AtualizaComandos();

protected:
    void FormCreate() override;
    void FormShow() override;
    // Closes Main_CDS (run when the window is destroyed).
    virtual void FormDestroy();

    virtual void Main_CDSAfterOpen(data::RecordSet& DataSet);
    virtual void Main_CDSAfterPost(data::RecordSet& DataSet);
    virtual void Main_CDSAfterDelete(data::RecordSet& DataSet);
    // A change the database refused: the standard reconcile-error dialog decides.
    virtual data::ReconcileAction Main_CDSReconcileError(data::RecordSet& DataSet,
                                                         const data::DbError& E,
                                                         data::UpdateKind UpdateKind);

    virtual void Novo1Click();
    virtual void Altera1Click();
    virtual void Exclui1Click();
    virtual void Imprime1Click();
    virtual void Sair1Click();
    virtual void B_SairClick();
    virtual void B_PrintClick();

private:
    // A menu command takes its button's path, only while the window offers the button.
    void cliqueOferecido(QToolButton* button);

    std::unique_ptr<Ui::TCF_EntryGrid7> ui_;
    data::Connection* connection_;
    // The hooks of this window's handlers on Main_CDS.
    std::vector<data::EventToken> eventos_;
};

} // namespace korbe::framework
