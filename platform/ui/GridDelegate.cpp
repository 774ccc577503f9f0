#include "platform/ui/GridDelegate.h"

#include "platform/data/RecordSet.h"
#include "platform/data/RecordSetModel.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Glyphs.h"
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

namespace korbe::ui {

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    auto* self = const_cast<GridDelegate*>(this);
    switch (col_->editor()) {
    case GridColumn::Editor::CheckBox:
        return nullptr;
    case GridColumn::Editor::Combo: {
        auto* cb = new QComboBox(parent);
        cb->addItems(col_->comboItems());
        cb->setEditable(col_->allowTyping());
        if (cb->isEditable())
            cb->setInsertPolicy(QComboBox::NoInsert);
        QObject::connect(cb, &QComboBox::activated, cb, [self, cb] { self->chosen(cb); });
        return cb;
    }
    case GridColumn::Editor::Lookup: {
        Q_EMIT col_->initPopup();
        auto* cb = new LookupComboBox(parent);
        cb->setEditable(col_->allowTyping());
        if (cb->isEditable())
            cb->setInsertPolicy(QComboBox::NoInsert);
        if (!col_->listCaption().isEmpty())
            cb->setListCaption(col_->listCaption());
        cb->setListSource(col_->lookupList(), col_->lookupKey(), col_->lookupDisplay());
        QObject::connect(cb, &QComboBox::activated, cb, [self, cb] { self->chosen(cb); });
        QObject::connect(cb, &LookupComboBox::closeUp, col_, &GridColumn::closeUp);
        QObject::connect(cb, &LookupComboBox::aboutToShowPopup, col_, &GridColumn::initPopup);
        return cb;
    }
    case GridColumn::Editor::Date: {
        auto* de = new DateEdit(parent);
        de->setAutoFillBackground(true);
        return de;
    }
    case GridColumn::Editor::Text:
        break;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* le = qobject_cast<QLineEdit*>(editor)) {
        GridColumn* col = col_;
        if (col->upperCase())
            QObject::connect(le, &QLineEdit::textEdited, le, [le](const QString& texto) {
                const int pos = le->cursorPosition();
                le->setText(texto.toUpper());
                le->setCursorPosition(pos);
            });
        if (col->searchButton()) {
            QAction* busca = le->addAction(searchGlyph(), QLineEdit::TrailingPosition);
            QObject::connect(busca, &QAction::triggered, col, &GridColumn::buttonClicked);
            auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), le);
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
        cb->setCurrentIndex(cb->findText(v.toString()));
        if (cb->isEditable())
            cb->setEditText(v.toString());
        return;
    }
    case GridColumn::Editor::Lookup:
        static_cast<LookupComboBox*>(editor)->setKeyValue(v);
        return;
    case GridColumn::Editor::Date:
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
        v = static_cast<QComboBox*>(editor)->currentText();
        break;
    case GridColumn::Editor::Lookup: {
        auto* cb = static_cast<LookupComboBox*>(editor);
        if (cb->isEditable()) {
            const QString typed = cb->currentText();
            if (typed.isEmpty())
                cb->setKeyValue(QVariant());
            else if (cb->itemText(cb->currentIndex()) != typed && !cb->setListText(typed))
                return; // a text that names no row changes nothing
        }
        v = cb->keyValue();
        if (LookupComboBox::sameKey(v, index.data(Qt::EditRole)))
            return;
        break;
    }
    case GridColumn::Editor::Date: {
        const QDate d = static_cast<DateEdit*>(editor)->date();
        v = d.isValid() ? QVariant(d) : QVariant();
        const QVariant old = index.data(Qt::EditRole);
        if ((old.isNull() && v.isNull()) || (!old.isNull() && old.toDateTime().date() == d))
            return;
        break;
    }
    default: {
        // Leaving a text cell untouched does not put the record in edit state.
        QByteArray prop = editor->metaObject()->userProperty().name();
        v = editor->property(prop.constData());
        const QVariant old = index.data(Qt::EditRole);
        if (v.toString() == old.toString() && old.isNull() == v.toString().isEmpty())
            return;
    }
    }
    if (guarded([&] { model->setData(index, v, Qt::EditRole); }))
        Q_EMIT col_->valueChosen();
}

void GridDelegate::chosen(QWidget* editor) {
    Q_EMIT commitData(editor); // stores the value (and tells valueChosen)
    Q_EMIT closeEditor(editor);
    postOnChoice();
}

void GridDelegate::postOnChoice() const {
    DataGrid* grid = col_->grid();
    data::RecordSet* rs = grid ? grid->recordSet() : nullptr;
    if (col_->postOnChoice() && rs && rs->isEditing())
        guarded([rs] { rs->post(); });
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    if (col_->editor() != GridColumn::Editor::CheckBox) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    opt.text.clear();
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    const QWidget* w = opt.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);

    QStyleOptionButton box;
    box.state = QStyle::State_Enabled | (on ? QStyle::State_On : QStyle::State_Off);
    const QRect ind = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, w);
    box.rect = QRect(opt.rect.center() - QPoint(ind.width() / 2, ind.height() / 2), ind.size());
    box.palette = opt.palette;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, w);
}

bool GridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                               const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (col_->editor() != GridColumn::Editor::CheckBox)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (!(index.flags() & Qt::ItemIsUserCheckable))
        return false;
    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        toggle = me->button() == Qt::LeftButton && option.rect.contains(me->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        return true; // no editor for a check box
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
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
    return true;
}

} // namespace korbe::ui
