/*
 * Builds the filter panel: a frame of fixed height 50 whose right strip, LarguraFaixa wide, holds
 * the search and clear buttons, kept in place by resizeEvent. Each panel takes a number from a
 * process-wide counter as it is created. Its Tvaltorna options hold the main table and the
 * messages, and they call back into the panel so that the clear button is shown only while a main
 * table is set. Param calls OnParam and reopens the table; Clear closes it and resets the panel's
 * direct child controls. Both throw std::runtime_error when there is no main table.
 */
#include "framework/TkbFiltro.h"

#include "platform/data/RecordSet.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Glyphs.h"
#include "platform/ui/Guard.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <atomic>
#include <stdexcept>

namespace korbe::framework {

namespace {

// The post-increment gives the first panel 0, the next 1, and so on; because it is atomic, no two
// panels share a number.
std::atomic<quint64> panelsCreated{0};

[[noreturn]] void fail(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

// The buttons take no focus, so clicking them leaves focus in the filter control where it was.
QToolButton* stripButton(QWidget* parent, const char* name, const QIcon& glyph) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    b->setIcon(glyph);
    b->setIconSize(QSize(16, 16));
    b->setFixedSize(25, 22);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

void Tvaltorna::setMainTable(data::RecordSet* table) {
    mainTable_ = table;
    // The clear button is shown or hidden as soon as the table changes.
    dono_->atualizaLimpeza();
}

void Tvaltorna::setHintButton(const QString& hint) {
    hintButton_ = hint;
    dono_->Button->setToolTip(hint);
    dono_->BtnClear->setToolTip(QStringLiteral("Limpar Filtro"));
}

// opcoes_ only stores the pointer here, so giving it this before the buttons exist is fine.
TkbFiltro::TkbFiltro(QWidget* parent) : QFrame(parent), opcoes_(this), ordem_(panelsCreated++) {
    setFixedHeight(50);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The window's own layout on the panel keeps clear of the strip.
    setContentsMargins(0, 0, LarguraFaixa, 0);

    Panel = new QFrame(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setFrameShape(QFrame::Box);
    Panel->setFrameShadow(QFrame::Raised);
    Panel->setLineWidth(1);
    auto* lay = new QVBoxLayout(Panel);
    lay->setContentsMargins(1, 1, 1, 1);
    lay->setSpacing(0);
    lay->addStretch(1);
    Button = stripButton(Panel, "Button", ui::searchGlyph());
    BtnClear = stripButton(Panel, "BtnClear", ui::clearGlyph());
    lay->addWidget(Button, 0, Qt::AlignHCenter);
    lay->addWidget(BtnClear, 0, Qt::AlignHCenter);

    connect(Button, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { Param(Button); }); });
    connect(BtnClear, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { Clear(BtnClear); }); });
    // There is no main table yet, so the clear button starts disabled and hidden.
    atualizaLimpeza();
}

TkbFiltro::~TkbFiltro() = default;

void TkbFiltro::atualizaLimpeza() {
    const bool offered = opcoes_.MainTable() != nullptr;
    BtnClear->setEnabled(offered);
    BtnClear->setVisible(offered);
}

void TkbFiltro::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // The strip is pinned to the right edge at full height. For example, a panel 400 wide puts it
    // at x 371, 29 wide and 50 high. raise keeps it above the window's own controls.
    Panel->setGeometry(width() - LarguraFaixa, 0, LarguraFaixa, height());
    Panel->raise();
}

void TkbFiltro::Param(QObject* /*Sender*/) {
    data::RecordSet* table = opcoes_.MainTable();
    if (!table)
        fail(QStringLiteral("Propriedade MainTable não Informada"));
    // OnParam runs before the table is touched, so if it throws, the table is left as it was.
    if (OnParam)
        OnParam(*this);
    table->close();
    table->open();
    // The empty-result error is thrown after the reopen, so the table stays open with no rows.
    if (table->isEmpty() && opcoes_.ShowMessage())
        fail(opcoes_.MsgNotFound());
}

void TkbFiltro::Clear(QObject* /*Sender*/) {
    data::RecordSet* table = opcoes_.MainTable();
    if (!table)
        fail(QStringLiteral("Propriedade MainTable não Informada"));
    table->close();
    // By exact class: controls derived from these (lookup combo boxes...) keep their values.
    const auto controls = window()->findChildren<QWidget*>();
    for (QWidget* w : controls) {
        if (w->parentWidget() != this)
            continue;
        const QMetaObject* mo = w->metaObject();
        if (mo == &QLineEdit::staticMetaObject)
            static_cast<QLineEdit*>(w)->clear();
        else if (mo == &ui::DateEdit::staticMetaObject)
            static_cast<ui::DateEdit*>(w)->clear();
        else if (mo == &QComboBox::staticMetaObject)
            static_cast<QComboBox*>(w)->setCurrentIndex(0);
    }
}

} // namespace korbe::framework
