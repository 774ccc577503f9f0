#include "framework/TCF_Global_Form7.h"

#include "framework/TkbFiltro.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guard.h"
#include "ui_TCF_Global_Form7.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QThread>
#include <QToolButton>
#include <QWindow>

namespace korbe::framework {

namespace {

void paintWhite(QWidget* w) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

bool isEnter(const QKeyEvent* e) {
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
        return false;
    const auto mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    return mods == Qt::NoModifier;
}

// The data grid the widget belongs to: the grid itself or one of its cell editors.
ui::DataGrid* gridOf(QWidget* w) {
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
        if (auto* g = qobject_cast<ui::DataGrid*>(p))
            return g;
    }
    return nullptr;
}

} // namespace

TCF_Global_Form7::TCF_Global_Form7(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TCF_Global_Form7>()) {
    ui_->setupUi(this);
    Panel_ToolBar = ui_->Panel_ToolBar;
    Panel_TopToolBar = ui_->Panel_TopToolBar;
    ToolBar1 = ui_->ToolBar1;
    Template_Separator1 = ui_->Template_Separator1;
    Panel_Separator_1 = ui_->Panel_Separator_1;
    Bevel_Panel = ui_->Bevel_Panel;
    ClientArea = ui_->ClientArea;

    for (QWidget* w :
         {static_cast<QWidget*>(Panel_ToolBar), static_cast<QWidget*>(Panel_TopToolBar),
          static_cast<QWidget*>(ToolBar1), static_cast<QWidget*>(Panel_Separator_1)})
        paintWhite(w);
    // Resolved through the module's font substitutions (platform/ui/Fonts.h).
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    f.setStyleStrategy(QFont::PreferNoShaping);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);

    // A fixed dialog frame: caption, system menu and close button; no resizing, no help button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    defineTamanhoCliente(615, 335);

    // The host's event loop never ends because a window of the module closed.
    setAttribute(Qt::WA_QuitOnClose, false);

    // Key preview: the window sees key presses before the focused control.
    qApp->installEventFilter(this);
}

TCF_Global_Form7::~TCF_Global_Form7() = default;

void TCF_Global_Form7::SetFlagKey(data::DataSet& DataSet, const QStringList& Keys) {
    data::setFlagKey(DataSet, Keys);
}

void TCF_Global_Form7::SetFlagField(data::DataSet& DataSet, const QStringList& Field,
                                    data::ProviderFlags Flags) {
    data::setFlagField(DataSet, Field, Flags);
}

void TCF_Global_Form7::garanteCriacao() {
    if (criado_)
        return;
    criado_ = true;
    FormCreate();
}

void TCF_Global_Form7::defineTamanhoCliente(int width, int height) {
    setFixedSize(width, height);
}

QHBoxLayout* TCF_Global_Form7::layoutDaBarra() const {
    return static_cast<QHBoxLayout*>(ToolBar1->layout());
}

void TCF_Global_Form7::adicionaNaBarra(QWidget* item) {
    QHBoxLayout* lay = layoutDaBarra();
    // Items go before the white end separator and the trailing space.
    const int at = lay->indexOf(Panel_Separator_1);
    item->setParent(ToolBar1);
    lay->insertWidget(at < 0 ? lay->count() : at, item, 0, Qt::AlignVCenter);
    item->show();
}

void TCF_Global_Form7::adotaItensDaBarra(QWidget* holder) {
    if (!holder)
        return;
    QList<QWidget*> items;
    if (QLayout* lay = holder->layout()) {
        for (int i = 0; i < lay->count(); ++i) {
            if (QWidget* w = lay->itemAt(i)->widget())
                items.append(w);
        }
    } else {
        items = holder->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    }
    for (QWidget* w : std::as_const(items)) {
        // Hidden in the .ui: stays hidden in the tool bar.
        const bool hidden = w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
        adicionaNaBarra(w);
        w->setHidden(hidden);
    }
    holder->hide();
}

QList<QWidget*> TCF_Global_Form7::itensDaBarra() const {
    QList<QWidget*> out;
    QHBoxLayout* lay = layoutDaBarra();
    for (int i = 0; i < lay->count(); ++i) {
        if (QWidget* w = lay->itemAt(i)->widget())
            out.append(w);
    }
    return out;
}

void TCF_Global_Form7::ordenaBarra(const QList<QWidget*>& order) {
    QHBoxLayout* lay = layoutDaBarra();
    int at = 0;
    for (QWidget* w : order) {
        const int i = lay->indexOf(w);
        if (i < 0)
            continue;
        QLayoutItem* item = lay->takeAt(i);
        delete item;
        lay->insertWidget(at++, w, 0, Qt::AlignVCenter);
    }
}

TkbFiltro* TCF_Global_Form7::procuraPainelFiltro() const {
    TkbFiltro* first = nullptr;
    for (TkbFiltro* f : findChildren<TkbFiltro*>()) {
        if (!first || f->ordemCriacao() < first->ordemCriacao())
            first = f;
    }
    return first;
}

bool TCF_Global_Form7::ligaComandosFiltro(QAction* localizar, QAction* limparFiltro) {
    disconnect(ligacaoPesquisa_);
    disconnect(ligacaoLimpeza_);
    TkbFiltro* panel = procuraPainelFiltro();
    if (!panel)
        return false;
    QToolButton* search = panel->Button;
    QToolButton* clear = panel->BtnClear;
    ligacaoPesquisa_ =
        connect(localizar, &QAction::triggered, search, [search] { search->click(); });
    ligacaoLimpeza_ =
        connect(limparFiltro, &QAction::triggered, clear, [clear] { clear->click(); });
    return true;
}

void TCF_Global_Form7::mostraComandosFiltro(QAction* localizar, QAction* limparFiltro, bool found) {
    localizar->setVisible(found);
    limparFiltro->setVisible(localizar->isVisible());
}

void TCF_Global_Form7::estilizaBotaoRapido(QToolButton* button, int width, int height) {
    button->setAutoRaise(true);
    button->setFixedSize(width, height);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(button->icon().isNull() ? Qt::ToolButtonTextOnly
                                                       : Qt::ToolButtonTextBesideIcon);
}

void TCF_Global_Form7::defineCorTexto(QWidget* widget, const QColor& colour, bool bold) {
    // Enabled only: a disabled control keeps the desktop's greyed text.
    QPalette p = widget->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::ButtonText, colour);
        p.setColor(group, QPalette::WindowText, colour);
    }
    widget->setPalette(p);
    QFont f = widget->font();
    f.setBold(bold);
    widget->setFont(f);
}

void TCF_Global_Form7::setVisible(bool visible) {
    if (visible && !criado_)
        ui::guarded([this] { garanteCriacao(); });
    if (visible && !centrado_) {
        centrado_ = true;
        QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        if (s) {
            const QRect avail = s->availableGeometry();
            move(avail.center() - QPoint(width() / 2, height() / 2));
        }
    }
    const bool showing = visible && !isVisible();
    QDialog::setVisible(visible);
    // Shown on the screen first, so that the window can paint before its show handler runs.
    if (showing && isVisible())
        ui::guarded([this] { FormShow(); });
}

void TCF_Global_Form7::deixaPintar() {
    QCoreApplication::processEvents();
    QWindow* w = windowHandle();
    QDeadlineTimer deadline(2000);
    while (w && isVisible() && !w->isExposed() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    if (w && w->isExposed())
        repaint();
}

void TCF_Global_Form7::FormCloseQuery(bool& /*CanClose*/) {}

void TCF_Global_Form7::closeEvent(QCloseEvent* event) {
    gravaEditoresAbertos();
    bool canClose = true;
    if (!ui::guarded([&] { FormCloseQuery(canClose); }))
        canClose = false;
    if (!canClose) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TCF_Global_Form7::keyPressEvent(QKeyEvent* event) {
    // Neither Enter nor Escape closes the window (QDialog's default): windows close through
    // their close command, so that their close query runs.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TCF_Global_Form7::contextMenuEvent(QContextMenuEvent* event) {
    if (menuContexto_) {
        menuContexto_->popup(event->globalPos());
        event->accept();
        return;
    }
    QDialog::contextMenuEvent(event);
}

void TCF_Global_Form7::gravaEditoresAbertos() {
    const QList<ui::DataGrid*> grades = findChildren<ui::DataGrid*>();
    for (ui::DataGrid* grade : grades)
        grade->closeCellEditor();
}

bool TCF_Global_Form7::iniciaComando(QObject* watched, QEvent* event) const {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // A tool button takes no focus when clicked: the cell editor is still open. The check
        // box or button of a cell belongs to the grid's own editing.
        auto* botao = qobject_cast<QAbstractButton*>(watched);
        return botao && botao->isEnabled() && botao->window() == this && !gridOf(botao);
    }
    case QEvent::Shortcut:
        // A menu key or a button's Alt+letter: shortcuts act in the active window.
        return isActiveWindow();
    default:
        return false;
    }
}

bool TCF_Global_Form7::eventFilter(QObject* watched, QEvent* event) {
    if (iniciaComando(watched, event))
        ui::guarded([this] { gravaEditoresAbertos(); });
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QDialog::eventFilter(watched, event);
    auto* w = static_cast<QWidget*>(watched);
    // Once per key press: when it reaches the control that has the focus in this window.
    QWidget* focus = QApplication::focusWidget();
    if (w->window() != this || (focus ? w != focus : w != this))
        return QDialog::eventFilter(watched, event);
    auto* ke = static_cast<QKeyEvent*>(event);
    if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && !isEnter(ke))
        return QDialog::eventFilter(watched, event); // Enter with Ctrl/Alt: not the Enter key
    int key = ke->key();
    bool swallowed = false;
    ui::guarded([&] {
        FormKeyPress(w, key);
        swallowed = key == 0;
    });
    return swallowed || QDialog::eventFilter(watched, event);
}

void TCF_Global_Form7::FormKeyPress(QWidget* Sender, int& Key) {
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter)
        return;
    // A grid is one control of the window and its open cell editor part of it: the editor's value
    // is stored (as leaving the cell stores it), then the focus moves on from the grid.
    if (ui::DataGrid* grid = gridOf(Sender))
        grid->closeCellEditor();
    Key = 0;
    focusNextChild();
}

} // namespace korbe::framework
