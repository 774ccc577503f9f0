/*
 * Builds the single-record window's close button, tool bar items and pop-up menu from the
 * generated form and hands them to the base window. The form is set up on a hidden holder widget,
 * and only the pointers the window needs are taken out of it. FormCreate runs the base creation
 * first, then passes the two filter actions and LocalizaFiltro's result to mostraComandosFiltro.
 * Both ways out, the button and the menu's Sair1, end in B_SairClick.
 */
#include "framework/TCF_Single_Form7.h"

#include "framework/TkbFiltro.h"
#include "platform/ui/Glyphs.h"
#include "platform/ui/Guard.h"
#include "ui_TCF_Single_Form7.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace korbe::framework {

TCF_Single_Form7::TCF_Single_Form7(QWidget* parent)
    : TCF_Global_Form7(parent), ui_(std::make_unique<Ui::TCF_Single_Form7>()) {
    // The holder is a child of the window, so it and any widgets left on it live as long as the
    // window does.
    auto* parts = new QWidget(this);
    parts->hide();
    ui_->setupUi(parts);
    // setupUi gave the title to the holder, not to the window, so it is copied across.
    setWindowTitle(parts->windowTitle());

    B_Sair = ui_->B_Sair;
    B_Sair->setIcon(ui::exitGlyph());
    estilizaBotaoRapido(B_Sair, 65);
    defineCorTexto(B_Sair, QColor(0x00, 0x00, 0x80), true);
    adotaItensDaBarra(ui_->ToolBarItems);

    Localizar = ui_->Localizar;
    LimparFiltro = ui_->LimparFiltro;
    Sair1 = ui_->Sair1;
    Localizar->setIcon(ui::searchGlyph());
    LimparFiltro->setIcon(ui::clearGlyph());
    Main_PopupMenu = new QMenu(this);
    Main_PopupMenu->setObjectName(QStringLiteral("Main_PopupMenu"));
    Main_PopupMenu->addAction(Localizar);
    Main_PopupMenu->addAction(LimparFiltro);
    N2 = Main_PopupMenu->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    Main_PopupMenu->addAction(Sair1);
    // The shortcuts work anywhere in the window.
    addActions({Localizar, LimparFiltro, Sair1});
    defineMenuContexto(Main_PopupMenu);

    connect(B_Sair, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { B_SairClick(); }); });
    connect(Sair1, &QAction::triggered, this, [this] { ui::guarded([this] { Sair1Click(); }); });
}

TCF_Single_Form7::~TCF_Single_Form7() = default;

void TCF_Single_Form7::FormCreate() {
    TCF_Global_Form7::FormCreate();
    // LocalizaFiltro runs before mostraComandosFiltro is entered, so the actions are already wired
    // when it learns whether that worked.
    mostraComandosFiltro(Localizar, LimparFiltro, LocalizaFiltro());
}

bool TCF_Single_Form7::LocalizaFiltro() {
    return ligaComandosFiltro(Localizar, LimparFiltro);
}

void TCF_Single_Form7::B_SairClick() {
    close();
}

void TCF_Single_Form7::Sair1Click() {
    // This goes through the button's click rather than close(), so an override of B_SairClick also
    // handles the menu exit. Qt ignores click() on a disabled button, so the menu exit then does
    // nothing either.
    B_Sair->click();
}

} // namespace korbe::framework
