/*
 * Gives each grid column the cell editor, painting and in-place check-box toggling that its
 * GridColumn settings ask for. createEditor builds a widget for the column's editor kind,
 * setEditorData loads the cell's edit value into it, and setModelData writes the widget's value
 * back through the model only when it differs from what the cell holds, then emits the column's
 * valueChosen. A drop-down choice goes through chosen, which commits and closes the editor at once
 * and then calls postOnChoice. Check-box cells never get an editor and are toggled in editorEvent;
 * paint draws plain one-line text itself, and GridGroupRowDelegate paints group rows with their
 * +/- box.
 */
#include "platform/ui/GridDelegate.h"

#include "platform/data/RecordSet.h"
#include "platform/data/RecordSetModel.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Glyphs.h"
#include "platform/ui/GridGroupModel.h"
#include "platform/ui/Guard.h"
#include "platform/ui/LookupComboBox.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStyleOptionComboBox>

namespace korbe::ui {

namespace {

// The most characters the column's field holds (the size of its varchar or char column), 0 when
// it has no size: a text typed into the cell can be no longer.
int tamanhoDoCampo(const GridColumn& col) {
    // The column must belong to a grid here. A grid with no record set, or a field the record set
    // does not know, gives 0, which callers read as no length limit.
    const data::RecordSet* rs = col.grid()->recordSet();
    const data::Field* campo = rs ? rs->findField(col.fieldName()) : nullptr;
    // Only string fields are limited, by the precision of their definition: a varchar(30) field
    // gives 30, while a numeric or date field gives 0.
    return campo && campo->kind() == data::FieldKind::String ? campo->def().precision : 0;
}

} // namespace

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    // createEditor is const but the lambdas below call chosen, which is not, so they capture a
    // non-const pointer to this delegate.
    auto* self = const_cast<GridDelegate*>(this);
    switch (col_->editor()) {
    case GridColumn::Editor::CheckBox:
        // With no editor, a double-click or edit key opens nothing; the box is toggled in
        // editorEvent instead.
        return nullptr;
    case GridColumn::Editor::Combo: {
        auto* cb = new QComboBox(parent);
        cb->addItems(col_->comboItems());
        cb->setEditable(col_->allowTyping());
        if (cb->isEditable()) {
            // NoInsert keeps a typed text out of the item list; setModelData reads it from
            // currentText.
            cb->setInsertPolicy(QComboBox::NoInsert);
            if (const int tamanho = tamanhoDoCampo(*col_))
                cb->lineEdit()->setMaxLength(tamanho);
        }
        // activated fires only on a user's choice, not when setEditorData sets the index, so
        // loading the editor commits nothing; with cb as the context, the connection ends with the
        // editor.
        QObject::connect(cb, &QComboBox::activated, cb, [self, cb] { self->chosen(cb); });
        return cb;
    }
    case GridColumn::Editor::Lookup: {
        // Emitted before the box is built, so a handler can refresh the lookup list that
        // setListSource reads below.
        Q_EMIT col_->initPopup();
        auto* cb = new LookupComboBox(parent);
        cb->setEditable(col_->allowTyping());
        if (cb->isEditable())
            cb->setInsertPolicy(QComboBox::NoInsert);
        if (!col_->listCaption().isEmpty())
            cb->setListCaption(col_->listCaption());
        cb->setListSource(col_->lookupList(), col_->lookupKey(), col_->lookupDisplay());
        QObject::connect(cb, &QComboBox::activated, cb, [self, cb] { self->chosen(cb); });
        // The box's own drop-down events are forwarded to the column, so initPopup fires both when
        // the editor opens and each time its list is about to show.
        QObject::connect(cb, &LookupComboBox::closeUp, col_, &GridColumn::closeUp);
        QObject::connect(cb, &LookupComboBox::aboutToShowPopup, col_, &GridColumn::initPopup);
        return cb;
    }
    case GridColumn::Editor::Date: {
        auto* de = new DateEdit(parent);
        // A filled background keeps the cell's painted content from showing through the date
        // editor.
        de->setAutoFillBackground(true);
        return de;
    }
    case GridColumn::Editor::Text:
        break;
    }
    // Text columns get the editor the base delegate picks for the value's type; the length limit,
    // upper case and search button apply only when that editor is a QLineEdit.
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* le = qobject_cast<QLineEdit*>(editor)) {
        GridColumn* col = col_;
        if (const int tamanho = tamanhoDoCampo(*col))
            le->setMaxLength(tamanho);
        if (col->upperCase())
            QObject::connect(le, &QLineEdit::textEdited, le, [le](const QString& texto) {
                // Replacing the text would move the cursor to the end, so its position is
                // restored: typing "b" between "a" and "c" gives "ABC" with the cursor after "B".
                // setText does not emit textEdited, so this does not loop.
                const int pos = le->cursorPosition();
                le->setText(texto.toUpper());
                le->setCursorPosition(pos);
            });
        if (col->searchButton()) {
            QAction* busca = le->addAction(searchGlyph(), QLineEdit::TrailingPosition);
            QObject::connect(busca, &QAction::triggered, col, &GridColumn::buttonClicked);
            auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), le);
            // WidgetShortcut makes F3 work only while this line edit has focus.
            f3->setContext(Qt::WidgetShortcut);
            QObject::connect(f3, &QShortcut::activated, col, &GridColumn::buttonClicked);
        }
    }
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QVariant v = index.data(Qt::EditRole);
    switch (col_->editor()) {
    case GridColumn::Editor::Combo: {
        auto* cb = static_cast<QComboBox*>(editor);
        // findText gives -1 for a value not in the items, leaving none selected; an editable box
        // still shows the value as its text.
        cb->setCurrentIndex(cb->findText(v.toString()));
        if (cb->isEditable())
            cb->setEditText(v.toString());
        return;
    }
    case GridColumn::Editor::Lookup:
        static_cast<LookupComboBox*>(editor)->setKeyValue(v);
        return;
    case GridColumn::Editor::Date:
        // A null value gives an invalid QDate, the empty state; otherwise the value is read as a
        // date-time and only its date is kept.
        static_cast<DateEdit*>(editor)->setDate(v.isNull() ? QDate() : v.toDateTime().date());
        return;
    default:
        QStyledItemDelegate::setEditorData(editor, index);
    }
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                const QModelIndex& index) const {
    QVariant v;
    switch (col_->editor()) {
    case GridColumn::Editor::Combo:
        // Combo columns store the shown text, typed or chosen, with no check against the items.
        v = static_cast<QComboBox*>(editor)->currentText();
        break;
    case GridColumn::Editor::Lookup: {
        auto* cb = static_cast<LookupComboBox*>(editor);
        // For an editable lookup the typed text decides the key: empty clears it, a text equal to
        // the current item's keeps that row, and any other text must name a list row through
        // setListText, or the cell is left as it was.
        if (cb->isEditable()) {
            const QString typed = cb->currentText();
            if (typed.isEmpty())
                cb->setKeyValue(QVariant());
            else if (cb->itemText(cb->currentIndex()) != typed && !cb->setListText(typed))
                return; // a text that names no row changes nothing
        }
        v = cb->keyValue();
        // An unchanged key writes nothing, so opening and leaving a lookup cell neither edits the
        // record nor emits valueChosen.
        if (LookupComboBox::sameKey(v, index.data(Qt::EditRole)))
            return;
        break;
    }
    case GridColumn::Editor::Date: {
        const QDate d = static_cast<DateEdit*>(editor)->date();
        v = d.isValid() ? QVariant(d) : QVariant();
        const QVariant old = index.data(Qt::EditRole);
        // Only the date is compared, since setEditorData dropped the time: a stored value with a
        // time of day whose date was left alone writes nothing.
        if ((old.isNull() && v.isNull()) || (!old.isNull() && old.toDateTime().date() == d))
            return;
        break;
    }
    default: {
        // Leaving a text cell untouched does not put the record in edit state.
        QByteArray prop = editor->metaObject()->userProperty().name();
        v = editor->property(prop.constData());
        const QVariant old = index.data(Qt::EditRole);
        // Unchanged means the same text and the same emptiness: an old null with an empty editor
        // returns, while an old empty, non-null string with an empty editor is written back.
        if (v.toString() == old.toString() && old.isNull() == v.toString().isEmpty())
            return;
    }
    }
    // valueChosen is emitted only when guarded returns true for the setData call.
    if (guarded([&] { model->setData(index, v, Qt::EditRole); }))
        Q_EMIT col_->valueChosen();
}

void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    // The base places the editor over the cell; a combo box may then be widened.
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    auto* box = qobject_cast<QComboBox*>(editor);
    if (!box)
        return;
    // A drop-down editor covers its cell, and reaches further right where its frame and arrow
    // would leave the cell's text too little room.
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = box->isEditable();
    opt.frame = box->hasFrame();
    const QRect field =
        box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
    constexpr int textMargins = 6;
    // need is the cell text's width, plus margins, plus what the frame and arrow take from the
    // box. With text 80 px and a 100 px box whose edit field is 70 px, need is 80 + 6 + 30 = 116,
    // so the box grows to 116.
    const int need = box->fontMetrics().horizontalAdvance(index.data().toString()) + textMargins +
                     box->width() - field.width();
    if (need <= box->width())
        return;
    QRect r = box->geometry();
    r.setWidth(need);
    const QRect area = box->parentWidget()->rect();
    // A box that would pass the parent's right edge is moved left; the intersection with the
    // parent's rect then cuts it only when it is wider than the parent.
    if (r.right() > area.right())
        r.moveRight(area.right());
    box->setGeometry(r & area);
}

void GridDelegate::chosen(QWidget* editor) {
    // commitData comes first so the value is stored while the editor still exists, and the post
    // comes last so it saves that stored value.
    Q_EMIT commitData(editor); // stores the value (and tells valueChosen)
    Q_EMIT closeEditor(editor);
    postOnChoice();
}

void GridDelegate::postOnChoice() const {
    DataGrid* grid = col_->grid();
    data::RecordSet* rs = grid ? grid->recordSet() : nullptr;
    // Nothing is posted unless the record set is in edit state, so a choice that left no edit
    // pending posts nothing.
    if (col_->postOnChoice() && rs && rs->isEditing())
        guarded([rs] { rs->post(); });
}

namespace {

// A plain text cell, drawn the way the style draws an item-view item (background, text inside
// the focus-frame margins, elided on the right, focus frame), but measured and laid out once:
// the style's own item painter lays the text out three times per cell.
void paintText(QPainter* painter, const QStyleOptionViewItem& opt, const QStyle* style) {
    const QWidget* w = opt.widget;
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, w);
    if (!opt.text.isEmpty()) {
        // The text is inset horizontally by the focus-frame margin plus one pixel.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
        const QRect r = opt.rect.adjusted(margin, 0, -margin, 0);
        // Disabled takes precedence over activity; an enabled cell in an inactive window uses the
        // Inactive colours.
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active)
                                               ? QPalette::Normal
                                               : QPalette::Inactive;
        const bool selected = opt.state & QStyle::State_Selected;
        painter->save();
        painter->setPen(
            opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(opt.font);
        // One line, placed as the style places it: its size rounded to whole pixels, aligned in
        // the rectangle, the text drawn from the line's top on its baseline.
        const QFontMetricsF fm(opt.font);
        QString text = opt.text;
        qreal width = fm.horizontalAdvance(text);
        // Eliding is done only when the text overflows; the shortened text is then measured again
        // so it can be placed.
        if (width > r.width()) {
            text = QFontMetrics(opt.font).elidedText(text, opt.textElideMode, r.width());
            width = fm.horizontalAdvance(text);
        }
        // ascent + descent is the line height; a width of 52.4 and a height of 15.6 round to 52×16
        // before alignment.
        const QSize size = QSizeF(width, fm.ascent() + fm.descent()).toSize();
        const QPoint at =
            QStyle::alignedRect(opt.direction, opt.displayAlignment, size, r).topLeft();
        // drawText at a point takes the baseline, so the aligned top is moved down by the ascent.
        painter->drawText(QPointF(at.x(), at.y() + fm.ascent()), text);
        painter->restore();
    }
    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies the shared option fields (state, palette, direction, rect) before the rect is
        // narrowed to the focus area.
        focus.QStyleOption::operator=(opt);
        focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, w);
        // KeyboardFocusChange is set so styles that draw the focus frame only after keyboard
        // navigation draw it here as well.
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        const QPalette::ColorGroup group =
            (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        focus.backgroundColor = opt.palette.color(
            group, (opt.state & QStyle::State_Selected) ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, w);
    }
}

} // namespace

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget* w = opt.widget;
    // Without a view widget, the application's style is used.
    QStyle* style = w ? w->style() : QApplication::style();
    if (col_->editor() != GridColumn::Editor::CheckBox) {
        // Trailing blanks (a text padded to its column's size) take no room: a blank text shows
        // nothing rather than a "…".
        while (!opt.text.isEmpty() && opt.text.back().isSpace())
            opt.text.chop(1);
        // Icons, check marks, the cell under an editor and text on several lines are left to
        // the style.
        constexpr auto others = QStyleOptionViewItem::HasDecoration |
                                QStyleOptionViewItem::HasCheckIndicator |
                                QStyleOptionViewItem::WrapText;
        // Any of these cases goes to the style's full item painter; only undecorated single-line
        // text takes paintText.
        if ((opt.features & others) || (opt.state & QStyle::State_Editing) ||
            opt.text.contains(QLatin1Char('\n')))
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        else
            paintText(painter, opt, style);
        return;
    }
    // The check state is read first; then the text and the style's own indicator are cleared so
    // that only the background is drawn, and a box is drawn centred over it.
    const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    opt.text.clear();
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);

    QStyleOptionButton box;
    // The box is drawn enabled whatever the cell's state.
    box.state = QStyle::State_Enabled | (on ? QStyle::State_On : QStyle::State_Off);
    const QRect ind = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, w);
    // Centres the indicator in the cell: a 13×13 indicator in a cell centred at (50,10) gets its
    // top-left at (44,4).
    box.rect = QRect(opt.rect.center() - QPoint(ind.width() / 2, ind.height() / 2), ind.size());
    box.palette = opt.palette;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, w);
}

bool GridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                               const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (col_->editor() != GridColumn::Editor::CheckBox)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // A cell the model does not mark user-checkable consumes no event here.
    if (!(index.flags() & Qt::ItemIsUserCheckable))
        return false;
    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        // Only a left-button release inside the cell toggles; the press is not consumed, so the
        // view still handles it.
        toggle = me->button() == Qt::LeftButton && option.rect.contains(me->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        return true; // no editor for a check box
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Space and Select toggle; other keys return false and go on to the view.
        toggle = key == Qt::Key_Space || key == Qt::Key_Select;
    }
    if (!toggle)
        return false;
    const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    if (guarded(
            [&] { model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole); })) {
        Q_EMIT col_->valueChosen();
        postOnChoice();
    }
    // The event is consumed even when the store did not succeed.
    return true;
}

// ---------------------------------------------------------------------------------------------

QRect GridGroupRowDelegate::toggleRect(const QRect& row, int level) {
    // The box is 9 px square, vertically centred, 4 px from the row's left and moved right by
    // Indent for each level above 1, with level 0 treated as 1: level 3 in a row at x=0 that is 20
    // high gives (36, 5, 9, 9).
    constexpr int side = 9;
    return {row.left() + 4 + (qMax(1, level) - 1) * Indent, row.top() + (row.height() - side) / 2,
            side, side};
}

void GridGroupRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const bool selected = option.state & QStyle::State_Selected;
    // A selected row takes the palette's highlight colours for the active or inactive group; other
    // rows take the group style's colours.
    const QPalette::ColorGroup group =
        (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    const QColor background =
        selected ? option.palette.color(group, QPalette::Highlight) : style_.background;
    const QColor text =
        selected ? option.palette.color(group, QPalette::HighlightedText) : style_.text;
    painter->save();
    painter->fillRect(option.rect, background);
    const QRect box = toggleRect(option.rect, index.data(GridGroupModel::GroupLevelRole).toInt());
    painter->setPen(text);
    // The outline is shrunk by one pixel to fit the 9 px box; the horizontal bar is always drawn
    // and the vertical bar only for a collapsed group, giving "-" or "+".
    painter->drawRect(box.adjusted(0, 0, -1, -1));
    const int mid = box.top() + box.height() / 2;
    painter->drawLine(box.left() + 2, mid, box.right() - 2, mid);
    if (!index.data(GridGroupModel::ExpandedRole).toBool()) {
        const int centre = box.left() + box.width() / 2;
        painter->drawLine(centre, box.top() + 2, centre, box.bottom() - 2);
    }
    // The text starts 5 px past the box and stops 2 px before the row's right edge.
    const QRect r = option.rect.adjusted(box.right() + 5 - option.rect.left(), 0, -2, 0);
    painter->setFont(style_.font);
    const QFontMetrics fm(style_.font);
    painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      fm.elidedText(index.data().toString(), Qt::ElideRight, r.width()));
    painter->restore();
}

} // namespace korbe::ui
