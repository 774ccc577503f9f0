#pragma once

#include "platform/data/DataSet.h"

#include <QDialog>
#include <QList>
#include <QMetaObject>
#include <QStringList>

#include <memory>

class QAction;
class QFrame;
class QHBoxLayout;
class QMenu;
class QToolButton;

namespace Ui {
class TCF_Global_Form7;
}

namespace korbe::framework {

class TkbFiltro;

// The base of every window: the white tool bar strip at the top (`Panel_ToolBar` with its
// margin `Panel_TopToolBar`, the tool bar `ToolBar1` and the bottom line `Bevel_Panel`), a fixed
// dialog frame centred on the screen, the client area `ClientArea` that derived windows fill
// from their own .ui, and the Enter key as a field-to-field key.
//
// Lifecycle: FormCreate() runs once, after the window is fully built (criaJanela<T>() runs it at
// once; otherwise the first show does); FormShow() runs on every show, once the window is on the
// screen; FormCloseQuery() decides whether a close goes ahead. A derived window that overrides
// one of them calls the base first.
// Handlers run guarded: a silent abort shows nothing, any other error the standard error box.
class TCF_Global_Form7 : public QDialog {
    Q_OBJECT
public:
    explicit TCF_Global_Form7(QWidget* parent = nullptr);
    ~TCF_Global_Form7() override;

    // Write-back flags (called from a query's after-open): see korbe::data::setFlagKey and
    // setFlagField.
    static void SetFlagKey(data::DataSet& DataSet, const QStringList& Keys);
    static void SetFlagField(data::DataSet& DataSet, const QStringList& Field,
                             data::ProviderFlags Flags);

    // Runs FormCreate() unless it ran already.
    void garanteCriacao();
    bool criado() const { return criado_; }

    // The client area's size (the frame is fixed: the user cannot resize the window).
    void defineTamanhoCliente(int width, int height);

    // Tool bar: adds an item after the items already there.
    void adicionaNaBarra(QWidget* item);
    // Moves the widgets of a holder (in its layout's order) to the end of the tool bar; a
    // derived window's .ui keeps its tool bar buttons in such a holder (see docs/framework.md).
    void adotaItensDaBarra(QWidget* holder);
    // Lines tool bar items up left to right in this order; items not named follow them.
    void ordenaBarra(const QList<QWidget*>& order);
    // Tool bar items in their order.
    QList<QWidget*> itensDaBarra() const;

    // The window's first filter panel in creation order, or null.
    TkbFiltro* procuraPainelFiltro() const;

    // Components of the form.
    QFrame* Panel_ToolBar;
    QFrame* Panel_TopToolBar;
    QFrame* ToolBar1;
    QWidget* Template_Separator1;
    QFrame* Panel_Separator_1;
    QFrame* Bevel_Panel;
    QWidget* ClientArea;

    void setVisible(bool visible) override;

protected:
    virtual void FormCreate() {}
    virtual void FormShow() {}
    // Key preview: every key press of the window comes here first (Key is a Qt::Key; set it to 0
    // to swallow the key). The base handles Enter: the key goes no further and the focus moves
    // on to the next control as with Tab; in a data grid or its open cell editor the edit is
    // stored first and the focus moves on from the grid (see docs/framework.md).
    virtual void FormKeyPress(QWidget* Sender, int& Key);
    // Asked before the window closes; CanClose = false keeps it open.
    virtual void FormCloseQuery(bool& CanClose);

    // The window's pop-up menu (right click anywhere the control under the mouse has none).
    void defineMenuContexto(QMenu* menu) { menuContexto_ = menu; }
    QMenu* menuContexto() const { return menuContexto_; }

    // Flat speed button of the tool bar (objectName = name).
    static void estilizaBotaoRapido(QToolButton* button, int width, int height = 26);
    static void defineCorTexto(QWidget* widget, const QColor& colour, bool bold);

    // Stores the value of every open cell editor of the window's grids, as leaving the cell
    // does. Runs by itself before any command of the window (a button pressed with the mouse,
    // a shortcut, the window's closing), so a value typed and not yet left is part of it.
    void gravaEditoresAbertos();

    // Lets the window appear and paint (its pending window messages processed) before a
    // handler goes on to ask the server or show a message over it.
    void deixaPintar();

    // The "Localizar" and "Limpar Filtro" commands of the list and single-record windows: wires
    // them to the search and clear buttons of the window's first filter panel (undoing an
    // earlier wiring first); false (nothing wired) when the window has none.
    bool ligaComandosFiltro(QAction* localizar, QAction* limparFiltro);
    // Shows both commands only when a filter panel was wired.
    static void mostraComandosFiltro(QAction* localizar, QAction* limparFiltro, bool found);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QHBoxLayout* layoutDaBarra() const;
    // The event starts a command of this window (see gravaEditoresAbertos).
    bool iniciaComando(QObject* watched, QEvent* event) const;

    std::unique_ptr<Ui::TCF_Global_Form7> ui_;
    QMenu* menuContexto_ = nullptr;
    bool criado_ = false;
    bool centrado_ = false;
    QMetaObject::Connection ligacaoPesquisa_, ligacaoLimpeza_;
};

// Creates a window and runs its FormCreate() at once (as the window's creation does).
template <typename Form, typename... Args> Form* criaJanela(Args&&... args) {
    auto* form = new Form(std::forward<Args>(args)...);
    form->garanteCriacao();
    return form;
}

} // namespace korbe::framework
