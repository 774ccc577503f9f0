/*
 * Fills a combo box from a record set, one item per row, with the list field's display text as the
 * item text and the key field's value as item data. It keeps the key apart from the current index.
 * Each change of the record set reloads the items, and every reload ends in selectKey, which picks
 * the item whose data matches the kept key or clears the selection. loading_ is set around
 * clearing, filling and selecting, so those index changes neither overwrite the key nor emit
 * keyValueChanged; only index changes made outside them move the key.
 */
#include "platform/ui/LookupComboBox.h"

#include "platform/data/RecordSet.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeView>

namespace korbe::ui {

LookupComboBox::LookupComboBox(QWidget* parent) : QComboBox(parent) {
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1, as after clearing or when no item matches, never changes the key.
        if (loading_ || index < 0)
            return;
        const QVariant k = itemData(index);
        if (!sameKey(k, key_) || k.isNull() != key_.isNull()) {
            key_ = k;
            Q_EMIT keyValueChanged(key_);
        }
    });
}

// Null or invalid keys equal only each other. Two values that both convert to double compare as
// numbers, so 12 and "12.0" match; anything else compares as text.
bool LookupComboBox::sameKey(const QVariant& a, const QVariant& b) {
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an && bn;
    bool okA = false, okB = false;
    const double da = a.toDouble(&okA);
    const double db = b.toDouble(&okB);
    if (okA && okB)
        return da == db;
    return a.toString() == b.toString();
}

void LookupComboBox::setListSource(data::RecordSet* list, const QString& keyField,
                                   const QString& listField) {
    // Signals from the previous record set are dropped, so it no longer reloads this box.
    if (list_)
        disconnect(list_, nullptr, this, nullptr);
    list_ = list;
    keyField_ = keyField;
    listField_ = listField;
    if (list_) {
        auto re = [this] { reload(); };
        connect(list_, &data::RecordSet::resetDone, this, re);
        connect(list_, &data::RecordSet::rowInserted, this, re);
        connect(list_, &data::RecordSet::rowRemoved, this, re);
        connect(list_, &data::RecordSet::rowChanged, this, re);
    }
    // Reloads at once, even when the new source is null, which empties the list.
    reload();
}

void LookupComboBox::setListCaption(const QString& caption) {
    caption_ = caption;
    // Replaces the popup view with a tree view so the list can show a column title. The label only
    // appears when the model is a QStandardItemModel, which is the combo box's default.
    auto* lista = new QTreeView(this);
    lista->setRootIsDecorated(false);
    lista->setItemsExpandable(false);
    lista->setUniformRowHeights(true);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->header()->setStretchLastSection(true);
    setView(lista);
    if (auto* m = qobject_cast<QStandardItemModel*>(model()))
        m->setHorizontalHeaderLabels({caption_});
}

void LookupComboBox::reload() {
    loading_ = true;
    clear();
    // An inactive record set, or a missing key or list field, leaves the list empty while the key
    // is still kept.
    if (list_ && list_->isActive()) {
        const data::Field* k = list_->findField(keyField_);
        const data::Field* t = list_->findField(listField_);
        if (k && t) {
            const int n = list_->recordCount();
            for (int r = 0; r < n; ++r)
                addItem(data::displayText(t->kind(), list_->valueAt(r, t->index())),
                        list_->valueAt(r, k->index()));
        }
    }
    loading_ = false;
    selectKey();
}

void LookupComboBox::selectKey() {
    loading_ = true;
    int found = -1;
    // A null key searches nothing, so the index becomes -1.
    if (key_.isValid() && !key_.isNull()) {
        for (int i = 0; i < count(); ++i) {
            if (sameKey(itemData(i), key_)) {
                found = i;
                break;
            }
        }
    }
    setCurrentIndex(found);
    // Editable boxes also clear their text, since a -1 index alone leaves the typed text in place.
    if (found < 0 && isEditable())
        setEditText(QString());
    // The chosen text shows from its start, also when the box is narrower than it.
    if (QLineEdit* line = lineEdit())
        line->setCursorPosition(0);
    loading_ = false;
}

void LookupComboBox::setKeyValue(const QVariant& key) {
    // changed is measured before key_ is replaced. A null key is stored as an invalid QVariant.
    const bool changed = !sameKey(key, key_);
    key_ = key.isNull() ? QVariant() : key;
    selectKey();
    // Emitted even when no item matches the new key.
    if (changed)
        Q_EMIT keyValueChanged(key_);
}

bool LookupComboBox::setListText(const QString& text) {
    // MatchFixedString compares case-insensitively. The index change then sets the key through the
    // currentIndexChanged handler.
    const int i = findText(text, Qt::MatchFixedString);
    if (i < 0)
        return false;
    setCurrentIndex(i);
    return true;
}

void LookupComboBox::showPopup() {
    // Emitted before the width is measured, so a listener may reload the items and the width below
    // still fits them.
    Q_EMIT aboutToShowPopup();
    // The list is as wide as its longest text, not only as wide as the box it opens from.
    QAbstractItemView* list = view();
    // For example, a longest text of 120, a frame of 1 and a scroll bar extent of 16 give a
    // minimum width of 138.
    list->setMinimumWidth(list->sizeHintForColumn(modelColumn()) + 2 * list->frameWidth() +
                          style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    QComboBox::showPopup();
}

void LookupComboBox::hidePopup() {
    // open is read before hiding, so closeUp fires only when a visible list actually closed.
    const bool open = view() && view()->isVisible();
    QComboBox::hidePopup();
    if (open)
        Q_EMIT closeUp();
}

} // namespace korbe::ui
