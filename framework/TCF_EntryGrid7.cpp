/*
 * Builds the common list window on top of the base window: the designer parts go into the base's
 * tool bar and a pop-up menu, and a four-link data chain is created whose statement the derived
 * window supplies. Each show first lets the window paint, then reads the user's
 * insert/update/delete restrictions from the server, opens Main_CDS and sets the command states.
 * The states are set again after every open, post and delete of Main_CDS. Menu commands do not act
 * by themselves: each one clicks its tool bar button, so the button's handler, enabled state and
 * visibility decide what happens.
 */
#include "framework/TCF_EntryGrid7.h"

#include "framework/TkbFiltro.h"
#include "platform/data/Connection.h"
#include "platform/data/DataChain.h"
#include "platform/data/Provider.h"
#include "platform/data/Query.h"
#include "platform/data/RecordSetModel.h"
#include "platform/ui/Glyphs.h"
#include "platform/ui/GridPrinter.h"
#include "platform/ui/Guard.h"
#include "platform/ui/ReconcileErrorDialog.h"
#include "ui_TCF_EntryGrid7.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QToolButton>

#include <utility>

namespace korbe::framework {

// COALESCE turns an unset restriction into 0. FormShow compares each value with 1, so only exactly
// 1 restricts; 0, 2 or an unset value leaves the command allowed.
const char* const TCF_EntryGrid7::RestrictionsSql =
    "SELECT COALESCE(pkg_korbe.get_no_insert(),0) NO_INSERT, "
    "COALESCE(pkg_korbe.get_no_update(),0) NO_UPDATE, "
    "COALESCE(pkg_korbe.get_no_delete(),0) NO_DELETE";

TCF_EntryGrid7::TCF_EntryGrid7(data::Connection& connection, QWidget* parent)
    : TCF_Global_Form7(parent), ui_(std::make_unique<Ui::TCF_EntryGrid7>()),
      connection_(&connection) {
    // The window itself already carries the base's form (set up in TCF_Global_Form7's
    // constructor), so this form is built on a hidden holder. Its widgets are then moved out, and
    // only its title is copied.
    auto* parts = new QWidget(this);
    parts->hide();
    ui_->setupUi(parts);
    setWindowTitle(parts->windowTitle());
    // Replaces the 615×335 client size the base constructor set.
    defineTamanhoCliente(587, 356);

    B_Novo = ui_->B_Novo;
    B_Altera = ui_->B_Altera;
    B_Exclui = ui_->B_Exclui;
    Template_Separator2 = ui_->Template_Separator2;
    B_Localiza = ui_->B_Localiza;
    B_Print = ui_->B_Print;
    Template_Separator3 = ui_->Template_Separator3;
    B_Sair = ui_->B_Sair;
    B_Sair->setIcon(ui::exitGlyph());
    // Width 65; the height is estilizaBotaoRapido's default of 26.
    for (QToolButton* b : {B_Novo, B_Altera, B_Exclui, B_Localiza, B_Print, B_Sair})
        estilizaBotaoRapido(b, 65);
    defineCorTexto(B_Sair, QColor(0x00, 0x00, 0x80), true);
    // Moves the holder's buttons into ToolBar1 ahead of its end separator, keeps hidden those
    // hidden in the .ui, and hides the holder.
    adotaItensDaBarra(ui_->ToolBarItems);

    Novo1 = ui_->Novo1;
    Altera1 = ui_->Altera1;
    // Alt+Return/Alt+Enter reach this shortcut because the base's key preview hands Enter to
    // FormKeyPress only when no Ctrl or Alt is held.
    Altera1->setShortcuts(
        {QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)});
    Exclui1 = ui_->Exclui1;
    Localizar = ui_->Localizar;
    LimparFiltro = ui_->LimparFiltro;
    Imprime1 = ui_->Imprime1;
    Sair1 = ui_->Sair1;
    Localizar->setIcon(ui::searchGlyph());
    LimparFiltro->setIcon(ui::clearGlyph());
    Main_PopupMenu = new QMenu(this);
    Main_PopupMenu->setObjectName(QStringLiteral("Main_PopupMenu"));
    auto separator = [this](const char* name) {
        QAction* s = Main_PopupMenu->addSeparator();
        s->setObjectName(QString::fromLatin1(name));
        return s;
    };
    Main_PopupMenu->addActions({Novo1, Altera1, Exclui1});
    N3 = separator("N3");
    Main_PopupMenu->addActions({Localizar, LimparFiltro});
    N1 = separator("N1");
    Main_PopupMenu->addAction(Imprime1);
    N2 = separator("N2");
    Main_PopupMenu->addAction(Sair1);
    // Added to the window as well, so the shortcuts work while the menu is closed.
    addActions({Novo1, Altera1, Exclui1, Localizar, LimparFiltro, Imprime1, Sair1});
    defineMenuContexto(Main_PopupMenu);

    // The statement is the derived window's.
    data::DataChain(connection, this, {},
                    {QStringLiteral("Main_QRY"), QStringLiteral("Main_DSP"),
                     QStringLiteral("Main_CDS"), QStringLiteral("Main_DTS")},
                    {.updateMode = data::UpdateMode::WhereKeyOnly, .tableName = {}})
        .assignTo(Main_QRY, Main_DSP, Main_CDS, Main_DTS);
    eventos_.push_back(Main_CDS->afterOpen.connect(this, &TCF_EntryGrid7::Main_CDSAfterOpen));
    eventos_.push_back(Main_CDS->afterPost.connect(this, &TCF_EntryGrid7::Main_CDSAfterPost));
    eventos_.push_back(Main_CDS->afterDelete.connect(this, &TCF_EntryGrid7::Main_CDSAfterDelete));
    eventos_.push_back(
        Main_CDS->onReconcileError.connect(this, &TCF_EntryGrid7::Main_CDSReconcileError));
    PrintGrid = new ui::GridPrinter(this);
    PrintGrid->setObjectName(QStringLiteral("PrintGrid"));

    // Every handler runs through ui::guarded, so an error shows the standard box instead of
    // leaving the Qt slot. Calling through the member pointer keeps virtual dispatch, so derived
    // overrides run.
    auto on = [this](auto* sender, auto signal, void (TCF_EntryGrid7::*handler)()) {
        connect(sender, signal, this,
                [this, handler] { ui::guarded([&] { (this->*handler)(); }); });
    };
    on(Novo1, &QAction::triggered, &TCF_EntryGrid7::Novo1Click);
    on(Altera1, &QAction::triggered, &TCF_EntryGrid7::Altera1Click);
    on(Exclui1, &QAction::triggered, &TCF_EntryGrid7::Exclui1Click);
    on(Imprime1, &QAction::triggered, &TCF_EntryGrid7::Imprime1Click);
    on(Sair1, &QAction::triggered, &TCF_EntryGrid7::Sair1Click);
    on(B_Sair, &QToolButton::clicked, &TCF_EntryGrid7::B_SairClick);
    on(B_Print, &QToolButton::clicked, &TCF_EntryGrid7::B_PrintClick);
}

TCF_EntryGrid7::~TCF_EntryGrid7() {
    // Derived windows are gone by now, and so are the hooks they held: the set closes without
    // their handlers (this window's own handle no close event).
    ui::guarded([this] { TCF_EntryGrid7::FormDestroy(); });
}

void TCF_EntryGrid7::FormCreate() {
    TCF_Global_Form7::FormCreate();
    // Runs after the derived window is fully built, so its filter panels already exist. Both
    // filter commands are shown only when one was wired.
    mostraComandosFiltro(Localizar, LimparFiltro, LocalizaFiltro());
}

bool TCF_EntryGrid7::LocalizaFiltro() {
    return ligaComandosFiltro(Localizar, LimparFiltro);
}

void TCF_EntryGrid7::FormShow() {
    TCF_Global_Form7::FormShow();
    // Lets the window appear before the server round trip below.
    deixaPintar();
    {
        // The block releases this query before Main_CDS opens.
        data::Query restrictions(*connection_, QString::fromLatin1(RestrictionsSql));
        restrictions.open();
        NO_Insert = restrictions.value(QStringLiteral("NO_INSERT")).toDouble() == 1;
        NO_Update = restrictions.value(QStringLiteral("NO_UPDATE")).toDouble() == 1;
        NO_Delete = restrictions.value(QStringLiteral("NO_DELETE")).toDouble() == 1;
    }
    Main_CDS->open();
    AtualizaComandos();
}

void TCF_EntryGrid7::FormDestroy() {
    Main_CDS->close();
}

// NO_Update is not consulted. B_Novo follows NO_Insert even while hidden. The other buttons change
// only while shown, so a hidden button keeps whatever state it had. Example: rows present and
// NO_Delete true gives B_Altera enabled and B_Exclui disabled.
void TCF_EntryGrid7::AtualizaComandos() {
    auto shown = [this](QWidget* w) { return w->isVisibleTo(this); };
    B_Novo->setEnabled(!NO_Insert);
    const bool rows = Main_CDS->isActive() && !Main_CDS->isEmpty();
    if (rows) {
        if (shown(B_Altera))
            B_Altera->setEnabled(true);
        if (shown(B_Print))
            B_Print->setEnabled(true);
        if (shown(B_Exclui))
            B_Exclui->setEnabled(!NO_Delete);
    } else {
        for (QToolButton* b : {B_Altera, B_Exclui, B_Print}) {
            if (shown(b))
                b->setEnabled(false);
        }
    }
    // A command whose button the window hides is not offered in the menu either (nor its
    // shortcut).
    for (const auto& [button, item] :
         {std::pair{B_Novo, Novo1}, std::pair{B_Altera, Altera1}, std::pair{B_Exclui, Exclui1},
          std::pair{B_Print, Imprime1}}) {
        // The menu item copies its button, so a disabled button also disables its shortcut.
        item->setEnabled(button->isEnabled());
        item->setVisible(shown(button));
    }
}

// A hidden button is not clicked, even when its menu shortcut fires.
void TCF_EntryGrid7::cliqueOferecido(QToolButton* button) {
    if (button->isVisibleTo(this))
        button->click();
}

void TCF_EntryGrid7::Main_CDSAfterOpen(data::RecordSet& /*DataSet*/) {
    AtualizaComandos();
}

void TCF_EntryGrid7::Main_CDSAfterPost(data::RecordSet& /*DataSet*/) {
    AtualizaComandos();
}

void TCF_EntryGrid7::Main_CDSAfterDelete(data::RecordSet& /*DataSet*/) {
    AtualizaComandos();
}

data::ReconcileAction TCF_EntryGrid7::Main_CDSReconcileError(data::RecordSet& /*DataSet*/,
                                                             const data::DbError& E,
                                                             data::UpdateKind UpdateKind) {
    // Whatever the dialog returns decides how Main_CDS treats the refused change.
    return ui::ReconcileErrorDialog::ask(E, UpdateKind, this);
}

void TCF_EntryGrid7::Novo1Click() {
    cliqueOferecido(B_Novo);
}

void TCF_EntryGrid7::Altera1Click() {
    cliqueOferecido(B_Altera);
}

void TCF_EntryGrid7::Exclui1Click() {
    cliqueOferecido(B_Exclui);
}

void TCF_EntryGrid7::Imprime1Click() {
    cliqueOferecido(B_Print);
}

void TCF_EntryGrid7::Sair1Click() {
    // Clicks even a hidden B_Sair, so closing is always possible. The close then goes through
    // closeEvent, where FormCloseQuery can refuse it.
    B_Sair->click();
}

void TCF_EntryGrid7::B_SairClick() {
    close();
}

void TCF_EntryGrid7::B_PrintClick() {
    // Nothing happens until the derived window has given PrintGrid something to print.
    if (PrintGrid->hasReport())
        PrintGrid->preview(this);
}

} // namespace korbe::framework
