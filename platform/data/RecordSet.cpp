#include "platform/data/RecordSet.h"

#include "platform/data/Provider.h"
#include "platform/data/RecordSetRows.h"

#include <algorithm>

namespace korbe::data {

using detail::fail;
using detail::isNullValue;
using detail::Overlay;
using detail::RowSlot;

const char* stateName(RecordState state) {
    switch (state) {
    case RecordState::Inactive:
        return "Inactive";
    case RecordState::Browse:
        return "Browse";
    case RecordState::Edit:
        return "Edit";
    case RecordState::Insert:
        return "Insert";
    }
    return "";
}

// ---------------------------------------------------------------- basics

RecordSet::RecordSet(QObject* parent) : DataSet(parent), d(std::make_unique<Impl>()) {}

RecordSet::~RecordSet() = default;

void RecordSet::enableControls() {
    if (controlsDisabled_ > 0 && --controlsDisabled_ == 0) {
        Q_EMIT aboutToReset();
        Q_EMIT resetDone();
        Q_EMIT currentRowChanged(currentRow());
    }
}

UpdateStatus RecordSet::updateStatus() const {
    if (view_.empty() || state_ == RecordState::Inactive)
        return UpdateStatus::Unmodified;
    if (state_ == RecordState::Insert)
        return UpdateStatus::Inserted;
    return d->slots[size_t(view_[size_t(cur_)])].status;
}

QVariant RecordSet::value(int fieldIndex) const {
    if (fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    if (isEditing())
        return d->buffer[size_t(fieldIndex)];
    if (view_.empty() || state_ == RecordState::Inactive)
        return QVariant(field(fieldIndex).dataType());
    return d->cur(view_[size_t(cur_)], fieldIndex);
}

QVariant RecordSet::valueAt(int row, int fieldIndex) const {
    if (fieldIndex < 0 || fieldIndex >= fieldCount() || row < 0 || row >= int(view_.size()))
        return {};
    if (isEditing() && row == cur_)
        return d->buffer[size_t(fieldIndex)];
    const RowSlot& s = d->slots[size_t(view_[size_t(row)])];
    if (s.overlay >= 0)
        return d->overlays[size_t(s.overlay)].cur[size_t(fieldIndex)];
    if (s.base >= 0)
        return d->base->value(s.base, fieldIndex);
    return QVariant(field(fieldIndex).dataType());
}

QVariant RecordSet::oldValue(int fieldIndex) const {
    if (fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    if (view_.empty() || state_ == RecordState::Inactive || state_ == RecordState::Insert)
        return QVariant(field(fieldIndex).dataType());
    const RowSlot& s = d->slots[size_t(view_[size_t(cur_)])];
    if (s.overlay >= 0 && d->overlays[size_t(s.overlay)].hasOld)
        return d->overlays[size_t(s.overlay)].old[size_t(fieldIndex)];
    if (s.base >= 0)
        return d->base->value(s.base, fieldIndex);
    return QVariant(field(fieldIndex).dataType());
}

// ---------------------------------------------------------------- open / close

void RecordSet::open() {
    if (isActive())
        return;
    if (!provider_)
        fail(*this, QStringLiteral("Missing data provider or data packet"));
    beforeOpen(*this);
    std::vector<FieldDef> defs;
    auto data = provider_->fetch(&defs);
    KORBE_EMIT(aboutToReset());
    *d = Impl{};
    setFieldDefs(defs);
    d->load(std::move(data), defs);
    state_ = RecordState::Browse;
    cur_ = 0;
    try {
        if (filtered_)
            d->filter = RecordFilter::parse(*this, filterText_, filterCi_);
    } catch (...) {
        state_ = RecordState::Inactive;
        *d = Impl{};
        clearFields();
        view_.clear();
        KORBE_EMIT(resetDone());
        throw;
    }
    rebuildView();
    bof_ = true;
    eof_ = view_.empty();
    KORBE_EMIT(resetDone());
    KORBE_EMIT(stateChanged(state_));
    KORBE_EMIT(currentRowChanged(currentRow()));
    afterOpen(*this);
    if (!view_.empty())
        afterScroll(*this);
}

void RecordSet::close() {
    if (!isActive())
        return;
    beforeClose(*this);
    KORBE_EMIT(aboutToReset());
    *d = Impl{};
    view_.clear();
    clearFields();
    state_ = RecordState::Inactive;
    cur_ = 0;
    bof_ = eof_ = true;
    KORBE_EMIT(resetDone());
    KORBE_EMIT(stateChanged(state_));
    afterClose(*this);
}

void RecordSet::refresh() {
    requireActive();
    checkBrowseMode();
    if (changeCount() > 0)
        fail(*this, QStringLiteral("Must apply updates before refreshing data"));
    if (!provider_)
        fail(*this, QStringLiteral("Missing data provider or data packet"));
    beforeRefresh(*this);
    // Remember the current row by its key (or its position).
    const std::vector<FieldDef> oldDefs = fieldDefs();
    std::vector<QVariant> key;
    std::vector<int> keyFields;
    if (!view_.empty()) {
        for (size_t f = 0; f < oldDefs.size(); ++f) {
            if (oldDefs[f].flags.testFlag(pfInKey)) {
                keyFields.push_back(int(f));
                key.push_back(value(int(f)));
            }
        }
    }
    const int oldPos = cur_;
    std::vector<FieldDef> defs;
    auto data = provider_->fetch(&defs);
    KORBE_EMIT(aboutToReset());
    *d = Impl{};
    setFieldDefs(defs);
    d->load(std::move(data), defs);
    if (filtered_)
        d->filter = RecordFilter::parse(*this, filterText_, filterCi_);
    rebuildView();
    cur_ = qBound(0, oldPos, qMax(0, int(view_.size()) - 1));
    if (!keyFields.empty() && keyFields.back() < fieldCount()) {
        const int row = detail::findRow(*this, keyFields, key, {});
        if (row >= 0)
            cur_ = row;
    }
    bof_ = cur_ == 0;
    eof_ = view_.empty();
    KORBE_EMIT(resetDone());
    KORBE_EMIT(currentRowChanged(currentRow()));
    afterRefresh(*this);
    if (!view_.empty())
        afterScroll(*this);
}

// ---------------------------------------------------------------- navigation

void RecordSet::requireActive() const {
    if (!isActive())
        fail(*this, QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void RecordSet::checkBrowseMode() {
    requireActive();
    if (isEditing())
        post();
}

void RecordSet::scrollTo(int row) {
    if (view_.empty())
        return;
    row = qBound(0, row, int(view_.size()) - 1);
    if (row == cur_)
        return;
    beforeScroll(*this);
    cur_ = row;
    KORBE_EMIT(currentRowChanged(cur_));
    afterScroll(*this);
}

void RecordSet::first() {
    checkBrowseMode();
    scrollTo(0);
    bof_ = true;
    eof_ = view_.empty();
}

void RecordSet::last() {
    checkBrowseMode();
    scrollTo(int(view_.size()) - 1);
    eof_ = true;
    bof_ = view_.empty();
}

void RecordSet::next() {
    checkBrowseMode();
    if (cur_ + 1 < int(view_.size())) {
        scrollTo(cur_ + 1);
        bof_ = false;
        eof_ = false;
    } else {
        eof_ = true;
    }
}

void RecordSet::prior() {
    checkBrowseMode();
    if (cur_ > 0) {
        scrollTo(cur_ - 1);
        bof_ = false;
        eof_ = false;
    } else {
        bof_ = true;
    }
}

void RecordSet::moveTo(int row) {
    checkBrowseMode();
    scrollTo(row);
    bof_ = view_.empty();
    eof_ = view_.empty();
}

// ---------------------------------------------------------------- editing

void RecordSet::setValue(int fieldIndex, const QVariant& v) {
    requireActive();
    if (fieldIndex < 0 || fieldIndex >= fieldCount())
        fail(*this, QStringLiteral("Field index out of range"));
    if (!isEditing())
        fail(*this, QStringLiteral("Dataset not in edit or insert mode"));
    const Field& f = field(fieldIndex);
    if (f.readOnly())
        fail(*this, QStringLiteral("Field '%1' cannot be modified").arg(f.name()));
    d->buffer[size_t(fieldIndex)] = convertTo(f.kind(), v);
    KORBE_EMIT(rowChanged(cur_));
}

void RecordSet::setFieldValue(const QString& fieldName, const QVariant& v) {
    const int idx = fieldByName(fieldName).index();
    if (!isEditing())
        edit();
    setValue(idx, v);
}

void RecordSet::edit() {
    requireActive();
    if (isEditing())
        return;
    if (view_.empty()) {
        append();
        return;
    }
    beforeEdit(*this);
    d->buffer = d->rowValues(view_[size_t(cur_)], false);
    state_ = RecordState::Edit;
    KORBE_EMIT(stateChanged(state_));
    afterEdit(*this);
}

void RecordSet::insertRow(bool atEnd) {
    checkBrowseMode();
    beforeInsert(*this);
    if (!view_.empty())
        beforeScroll(*this);
    const auto defs = fieldDefs();
    // New slot with null values, placed before the current row (or at the end).
    RowSlot slot;
    slot.overlay = int(d->overlays.size());
    Overlay ov;
    ov.cur.resize(defs.size());
    for (size_t f = 0; f < defs.size(); ++f)
        ov.cur[f] = QVariant(metaTypeOf(defs[f].kind));
    d->buffer = ov.cur;
    d->overlays.push_back(std::move(ov));
    const int slotId = int(d->slots.size());
    d->slots.push_back(slot);
    int pos = atEnd || view_.empty() ? int(view_.size()) : cur_;
    // Position in order: before the slot currently at pos, or at the end.
    auto orderIt = pos < int(view_.size())
                       ? std::find(d->order.begin(), d->order.end(), view_[size_t(pos)])
                       : d->order.end();
    d->order.insert(orderIt, slotId);
    KORBE_EMIT(aboutToInsertRow(pos));
    view_.insert(view_.begin() + pos, slotId);
    d->insertedSlot = slotId;
    d->rowBeforeInsert = cur_ >= pos ? cur_ + 1 : cur_; // index of that row after the insert
    cur_ = pos;
    state_ = RecordState::Insert;
    bof_ = eof_ = false;
    KORBE_EMIT(rowInserted(pos));
    KORBE_EMIT(stateChanged(state_));
    KORBE_EMIT(currentRowChanged(cur_));
    afterInsert(*this);
    afterScroll(*this);
}

void RecordSet::insert() {
    insertRow(false);
}

void RecordSet::append() {
    insertRow(true);
}

void RecordSet::dropInsertedRow() {
    const int slotId = d->insertedSlot;
    d->insertedSlot = -1;
    const auto it = std::find(view_.begin(), view_.end(), slotId);
    const int pos = int(it - view_.begin());
    KORBE_EMIT(aboutToRemoveRow(pos));
    view_.erase(it);
    d->order.erase(std::find(d->order.begin(), d->order.end(), slotId));
    d->slots.pop_back();
    d->overlays.pop_back();
    // Back to the row that was current before the insert.
    int back = d->rowBeforeInsert;
    if (back > pos)
        --back;
    cur_ = qBound(0, back, qMax(0, int(view_.size()) - 1));
    KORBE_EMIT(rowRemoved(pos));
}

void RecordSet::post() {
    requireActive();
    if (!isEditing())
        fail(*this, QStringLiteral("Dataset not in edit or insert mode"));
    beforePost(*this);
    if (!isEditing()) // the handler cancelled the edit
        return;
    checkRequired();
    const int slotId = view_[size_t(cur_)];
    RowSlot& s = d->slots[size_t(slotId)];
    if (state_ == RecordState::Insert) {
        d->overlays[size_t(s.overlay)].cur = d->buffer;
        s.status = UpdateStatus::Inserted;
        s.seq = d->nextSeq++;
        d->insertedSlot = -1;
    } else {
        if (s.overlay < 0) {
            s.overlay = int(d->overlays.size());
            d->overlays.push_back(Overlay{});
        }
        d->overlays[size_t(s.overlay)].cur = d->buffer;
        if (s.status == UpdateStatus::Unmodified) {
            s.status = UpdateStatus::Modified;
            s.seq = d->nextSeq++;
        }
    }
    d->buffer.clear();
    state_ = RecordState::Browse;
    KORBE_EMIT(rowChanged(cur_));
    KORBE_EMIT(stateChanged(state_));
    // A posted row that the filter no longer lets through leaves the view.
    if (d->filter.active() && !d->filter.matches(field(d->filter.field()).kind(),
                                                 d->cur(slotId, d->filter.field()), filterCi_)) {
        KORBE_EMIT(aboutToRemoveRow(cur_));
        view_.erase(view_.begin() + cur_);
        const int removed = cur_;
        cur_ = qBound(0, cur_, qMax(0, int(view_.size()) - 1));
        KORBE_EMIT(rowRemoved(removed));
        KORBE_EMIT(currentRowChanged(currentRow()));
    }
    afterPost(*this);
}

void RecordSet::checkRequired() const {
    if (!isEditing())
        return;
    for (int f = 0; f < fieldCount(); ++f) {
        if (field(f).required() && isNullValue(d->buffer[size_t(f)]))
            fail(*this, QStringLiteral("Field '%1' must have a value").arg(field(f).name()));
    }
}

void RecordSet::cancel() {
    if (!isEditing())
        return;
    beforeCancel(*this);
    const bool wasInsert = state_ == RecordState::Insert;
    d->buffer.clear();
    state_ = RecordState::Browse;
    if (wasInsert) {
        dropInsertedRow();
        eof_ = bof_ = view_.empty();
        KORBE_EMIT(currentRowChanged(currentRow()));
    } else {
        KORBE_EMIT(rowChanged(cur_));
    }
    KORBE_EMIT(stateChanged(state_));
    afterCancel(*this);
}

void RecordSet::remove() {
    requireActive();
    if (state_ == RecordState::Insert) {
        cancel();
        return;
    }
    if (view_.empty())
        fail(*this, QStringLiteral("Cannot perform this operation on an empty dataset"));
    beforeDelete(*this);
    beforeScroll(*this);
    if (state_ == RecordState::Edit) {
        d->buffer.clear();
        state_ = RecordState::Browse;
        KORBE_EMIT(stateChanged(state_));
    }
    const int pos = cur_;
    const int slotId = view_[size_t(pos)];
    RowSlot& s = d->slots[size_t(slotId)];
    const auto orderIt = std::find(d->order.begin(), d->order.end(), slotId);
    const int orderPos = int(orderIt - d->order.begin());
    d->order.erase(orderIt);
    if (s.status == UpdateStatus::Inserted) {
        s.gone = true; // never reached the database: nothing to apply
        s.status = UpdateStatus::Unmodified;
        s.seq = 0;
    } else {
        s.status = UpdateStatus::Deleted;
        s.seq = d->nextSeq++;
        s.deletedAt = orderPos;
    }
    KORBE_EMIT(aboutToRemoveRow(pos));
    view_.erase(view_.begin() + pos);
    cur_ = qBound(0, cur_, qMax(0, int(view_.size()) - 1));
    bof_ = eof_ = view_.empty();
    KORBE_EMIT(rowRemoved(pos));
    KORBE_EMIT(currentRowChanged(currentRow()));
    afterDelete(*this);
    if (!view_.empty())
        afterScroll(*this);
}

} // namespace korbe::data
