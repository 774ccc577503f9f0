/*
 * Holds a client-side set of rows fetched from a Provider, with changes cached until they are
 * applied. Fetched rows stay in a shared ResultData; each row has a RowSlot that reads either them
 * or an Overlay of changed values. Pending inserts, modifications and deletes carry a sequence
 * number. Impl::order lists the live slots in set order, and view_ is that order passed through
 * the optional RecordFilter; cur_ indexes view_. Edits work on a buffer filled by edit() or
 * insertRow() and written back by post(). applyUpdates sends pending changes to the provider in
 * sequence order and asks onReconcileError about failures; cancelUpdates undoes them.
 */
#include "platform/data/RecordSet.h"

#include "platform/data/Provider.h"
#include "platform/data/RecordFilter.h"
#include "platform/data/ResultData.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace korbe::data {

// Returns an empty text for a value outside the four enumerators.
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

namespace {

// A slot's index in Impl::slots stays fixed while the set is open. Slots that are gone are kept
// rather than erased, so view_ and order entries stay valid; only dropInsertedRow removes one,
// always the last.
struct RowSlot {
    int base = -1;    // row of the fetched result, -1 for a row added here
    int overlay = -1; // index of its values in overlays, -1 while it has the fetched values
    UpdateStatus status = UpdateStatus::Unmodified;
    quint32 seq = 0;    // order of the pending change
    int deletedAt = -1; // position in order when deleted (pending delete)
    bool gone = false;  // no longer part of the set (deleted and applied, or cancelled insert)
};

// old holds the values last known to be in the database and is valid only when hasOld is set,
// after an applied change or a reload. Before that, the fetched row stands for the old values.
struct Overlay {
    std::vector<QVariant> cur;
    std::vector<QVariant> old;
    bool hasOld = false;
};

} // namespace

struct RecordSet::Impl {
    std::shared_ptr<const ResultData> base;
    std::vector<RowSlot> slots;
    std::vector<int> order; // slots in the set's order (pending deletes excluded)
    std::vector<Overlay> overlays;
    std::vector<QVariant> buffer; // edit buffer of the current row
    int insertedSlot = -1;        // row of an insert not yet posted
    int rowBeforeInsert = 0;      // current row to return to when the insert is cancelled
    quint32 nextSeq = 1;
    RecordFilter filter;
    std::vector<FieldKind> kinds; // of the fields, for the value paths

    // Reads the overlay first, then the fetched row, and otherwise a null value of the field's
    // type.
    QVariant cur(int slot, int field) const {
        const RowSlot& s = slots[size_t(slot)];
        if (s.overlay >= 0)
            return overlays[size_t(s.overlay)].cur[size_t(field)];
        if (s.base >= 0)
            return base->value(s.base, field);
        return QVariant(metaTypeOf(kinds[size_t(field)]));
    }
    // Unlike cur, this reads the overlay only when it has old values, so a modified fetched row
    // reports its fetched values.
    QVariant old(int slot, int field) const {
        const RowSlot& s = slots[size_t(slot)];
        if (s.overlay >= 0 && overlays[size_t(s.overlay)].hasOld)
            return overlays[size_t(s.overlay)].old[size_t(field)];
        if (s.base >= 0)
            return base->value(s.base, field);
        return QVariant(metaTypeOf(kinds[size_t(field)]));
    }
    std::vector<QVariant> rowValues(int slot, bool oldOnes) const {
        std::vector<QVariant> out(kinds.size());
        for (size_t f = 0; f < kinds.size(); ++f)
            out[f] = oldOnes ? old(slot, int(f)) : cur(slot, int(f));
        return out;
    }
    // Called right after Impl is reset, so the vectors start empty. Slot r reads fetched row r and
    // takes position r in order.
    void load(std::shared_ptr<const ResultData> data, const std::vector<FieldDef>& defs) {
        base = std::move(data);
        kinds.clear();
        for (const FieldDef& f : defs)
            kinds.push_back(f.kind);
        const int n = base->rowCount();
        slots.resize(size_t(n));
        order.resize(size_t(n));
        for (int r = 0; r < n; ++r) {
            slots[size_t(r)].base = r;
            order[size_t(r)] = r;
        }
    }
};

namespace {

[[noreturn]] void fail(const RecordSet& rs, const QString& text) {
    throw DataError(rs.who() + text);
}

bool isNullValue(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

// A value to look for, converted once to the field's kind.
struct Wanted {
    FieldKind kind = FieldKind::String;
    bool isNull = false;
    bool impossible = false; // cannot equal any value of the field
    QVariant value;
    QString text;
    double number = 0;
};

// A null value or an empty QString means looking for null. A String field keeps the text
// unconverted. For other kinds a conversion that throws, or that gives null, marks the value as
// impossible, so it matches nothing.
Wanted prepareWanted(FieldKind kind, const QVariant& wanted) {
    Wanted w;
    w.kind = kind;
    w.isNull = isNullValue(wanted) ||
               (wanted.typeId() == QMetaType::QString && wanted.toString().isEmpty());
    if (w.isNull)
        return w;
    if (kind == FieldKind::String) {
        w.text = wanted.toString();
        return w;
    }
    try {
        w.value = convertTo(kind, wanted);
    } catch (const DataError&) {
        w.impossible = true;
        return w;
    }
    // For example, 12.5 converted for an integer field may give 13, but number stays 12.5, so no
    // integer row matches. A wanted value with no double reading falls back to the converted one.
    if (isNumeric(kind) && !isNullValue(w.value)) {
        // Compare with the wanted value as given (12.5 never equals an integer field's 13).
        bool ok = false;
        w.number = wanted.toDouble(&ok);
        if (!ok)
            w.number = w.value.toDouble();
    }
    w.impossible = isNullValue(w.value);
    return w;
}

// A null field value matches only a null wanted value, and a null or impossible wanted value
// matches no non-null field value. loPartialKey turns a text comparison into a prefix test.
bool locateMatch(const QVariant& v, const Wanted& w, LocateOptions opts) {
    if (isNullValue(v))
        return w.isNull;
    if (w.isNull || w.impossible)
        return false;
    const bool ci = opts.testFlag(loCaseInsensitive);
    if (w.kind == FieldKind::String) {
        const QString have = v.toString();
        if (opts.testFlag(loPartialKey))
            return have.startsWith(w.text, ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return have.compare(w.text, ci ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
    }
    if (isNumeric(w.kind))
        return v.toDouble() == w.number;
    return compareValues(w.kind, v, w.value, ci) == 0;
}

} // namespace

// ---------------------------------------------------------------- basics

RecordSet::RecordSet(QObject* parent) : DataSet(parent), d(std::make_unique<Impl>()) {}

// Defined here, where Impl is complete, as the std::unique_ptr member requires.
RecordSet::~RecordSet() = default;

// Emits only while controls are enabled; the do/while(0) makes the macro one statement, so it also
// works inside an unbraced if/else.
#define KORBE_EMIT(sig)                                                                            \
    do {                                                                                           \
        if (!controlsDisabled())                                                                   \
            Q_EMIT sig;                                                                            \
    } while (0)

// Nothing was emitted while controls were disabled, so reaching zero sends a full reset and the
// current row. A call when already enabled does nothing.
void RecordSet::enableControls() {
    if (controlsDisabled_ > 0 && --controlsDisabled_ == 0) {
        Q_EMIT aboutToReset();
        Q_EMIT resetDone();
        Q_EMIT currentRowChanged(currentRow());
    }
}

// Counts pending deletes, which are out of view, too. A row that is being inserted but not yet
// posted still has the Unmodified status and is not counted.
int RecordSet::changeCount() const {
    int n = 0;
    for (const RowSlot& s : d->slots) {
        if (!s.gone && s.status != UpdateStatus::Unmodified)
            ++n;
    }
    return n;
}

// In Insert state this reports Inserted before post(), although the slot's status is still
// Unmodified.
UpdateStatus RecordSet::updateStatus() const {
    if (view_.empty() || state_ == RecordState::Inactive)
        return UpdateStatus::Unmodified;
    if (state_ == RecordState::Insert)
        return UpdateStatus::Inserted;
    return d->slots[size_t(view_[size_t(cur_)])].status;
}

// While editing, the buffer is shown. An out-of-range index gives an invalid QVariant; an empty or
// closed set gives a null value of the field's type.
QVariant RecordSet::value(int fieldIndex) const {
    if (fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    if (isEditing())
        return d->buffer[size_t(fieldIndex)];
    if (view_.empty() || state_ == RecordState::Inactive)
        return QVariant(field(fieldIndex).dataType());
    return d->cur(view_[size_t(cur_)], fieldIndex);
}

// row indexes view_, not slots. The current row shows the edit buffer while editing.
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

// Values typed into the buffer do not change these; a row in Insert state has no old values.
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
    // beforeOpen runs before the fetch, and both may throw while the set is still closed and
    // unchanged.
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
    // The filter is parsed only after the fields are set, since parse resolves the field name
    // through this set. A bad filter leaves the set closed, and resetDone pairs with the earlier
    // aboutToReset.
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

// beforeClose may throw and stop the close. Pending changes are dropped without being applied.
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

// checkBrowseMode posts any edit first, so a posted edit also blocks the refresh through
// changeCount. The current row's values in the fields flagged pfInKey are kept to find the row
// again afterwards.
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
    // Starts at the old position, clamped: position 7 with 5 rows left becomes 4. The first row
    // whose key values all equal the kept ones then replaces it.
    cur_ = qBound(0, oldPos, qMax(0, int(view_.size()) - 1));
    if (!keyFields.empty() && keyFields.back() < fieldCount()) {
        for (int row = 0; row < int(view_.size()); ++row) {
            bool all = true;
            for (size_t k = 0; k < keyFields.size() && all; ++k)
                all = locateMatch(valueAt(row, keyFields[k]),
                                  prepareWanted(field(keyFields[k]).kind(), key[k]), {});
            if (all) {
                cur_ = row;
                break;
            }
        }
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

// Posting here means navigation commits the buffer, and post's errors, such as a missing required
// value, come out of the navigation call.
void RecordSet::checkBrowseMode() {
    requireActive();
    if (isEditing())
        post();
}

// Clamps the row into the view. The same row raises no events, and a throwing beforeScroll leaves
// cur_ unchanged.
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

// On the last row this sets eof without moving; otherwise it clears both flags.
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

// bof and eof stay false unless the set is empty, even after moving to row 0.
void RecordSet::moveTo(int row) {
    checkBrowseMode();
    scrollTo(row);
    bof_ = view_.empty();
    eof_ = view_.empty();
}

bool RecordSet::locate(const QString& fieldName, const QVariant& v, LocateOptions options) {
    return locate(QStringList{fieldName}, QVariantList{v}, options);
}

// An unknown field name throws from fieldByName. The scan runs in view order from row 0, and the
// first row where every field matches becomes current. When nothing matches, the position does not
// change.
bool RecordSet::locate(const QStringList& fieldNames, const QVariantList& values,
                       LocateOptions options) {
    checkBrowseMode();
    if (values.size() != fieldNames.size())
        fail(*this, QStringLiteral("Locate needs one value per field"));
    std::vector<int> idx;
    std::vector<Wanted> wanted;
    for (qsizetype k = 0; k < fieldNames.size(); ++k) {
        const Field& f = fieldByName(fieldNames[k]);
        idx.push_back(f.index());
        wanted.push_back(prepareWanted(f.kind(), values[k]));
    }
    for (int row = 0; row < int(view_.size()); ++row) {
        bool all = true;
        for (size_t k = 0; k < idx.size() && all; ++k)
            all = locateMatch(valueAt(row, idx[k]), wanted[k], options);
        if (all) {
            scrollTo(row);
            bof_ = eof_ = false;
            return true;
        }
    }
    return false;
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
    // convertTo may throw; the buffer then keeps its previous value.
    d->buffer[size_t(fieldIndex)] = convertTo(f.kind(), v);
    KORBE_EMIT(rowChanged(cur_));
}

void RecordSet::setFieldValue(const QString& fieldName, const QVariant& v) {
    // The name is resolved first, so an unknown name throws before an edit starts. Editing starts
    // on demand, and on an empty set that means appending.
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
    // The buffer copies the row's current values, from its overlay or from the fetched row.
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
    // The new slot gets an overlay of nulls typed per field, and its status stays Unmodified until
    // post().
    slot.overlay = int(d->overlays.size());
    Overlay ov;
    ov.cur.resize(defs.size());
    for (size_t f = 0; f < defs.size(); ++f)
        ov.cur[f] = QVariant(metaTypeOf(defs[f].kind));
    d->buffer = ov.cur;
    d->overlays.push_back(std::move(ov));
    const int slotId = int(d->slots.size());
    d->slots.push_back(slot);
    // An empty set always appends. The place in order is found through the slot at pos, because
    // the view may skip slots the filter hides. For example, with cur_ 3, an insert at 3 makes the
    // old row 4, while an append at 5 leaves it at 3.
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

// The unposted insert's slot and overlay are always the last ones, because a second insert posts
// first, so pop_back removes them. rowBeforeInsert counted the new row, so with rowBeforeInsert 4
// and pos 3 the row to return to is 3.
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
    // beforePost may call cancel(); post then returns without storing anything.
    if (!isEditing()) // the handler cancelled the edit
        return;
    // A missing required value throws here, leaving the set in edit or insert state with the
    // buffer intact.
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
        // A sequence number is taken only on the first change, so later edits keep the row's place
        // in the apply order. A posted insert that is edited again stays Inserted.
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
    // Cancelling an insert removes its row. Cancelling an edit only drops the buffer, and the
    // overlay stays as it was.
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
    // An edit in progress is discarded, not posted.
    if (state_ == RecordState::Edit) {
        d->buffer.clear();
        state_ = RecordState::Browse;
        KORBE_EMIT(stateChanged(state_));
    }
    const int pos = cur_;
    const int slotId = view_[size_t(pos)];
    RowSlot& s = d->slots[size_t(slotId)];
    const auto orderIt = std::find(d->order.begin(), d->order.end(), slotId);
    // The position in order is kept so that revertSlot can put a deleted row back where it was.
    const int orderPos = int(orderIt - d->order.begin());
    d->order.erase(orderIt);
    // A posted insert that was never applied becomes gone. Any other row becomes a pending delete
    // with a new sequence number, and a delete is applied with the row's old values.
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
    // The same index now shows the next row, or the last row when the deleted one was last.
    cur_ = qBound(0, cur_, qMax(0, int(view_.size()) - 1));
    bof_ = eof_ = view_.empty();
    KORBE_EMIT(rowRemoved(pos));
    KORBE_EMIT(currentRowChanged(currentRow()));
    afterDelete(*this);
    if (!view_.empty())
        afterScroll(*this);
}

// ---------------------------------------------------------------- pending changes

void RecordSet::revertSlot(int slotId) {
    RowSlot& s = d->slots[size_t(slotId)];
    switch (s.status) {
    case UpdateStatus::Unmodified:
        return;
    // Without applied values to return to, the slot goes back to the fetched row; the overlay
    // entry stays unused in overlays.
    case UpdateStatus::Modified: {
        Overlay& ov = d->overlays[size_t(s.overlay)];
        if (ov.hasOld)
            ov.cur = ov.old;
        else
            s.overlay = -1; // back to the fetched values
        break;
    }
    case UpdateStatus::Inserted:
        s.gone = true;
        d->order.erase(std::find(d->order.begin(), d->order.end(), slotId));
        break;
    case UpdateStatus::Deleted:
        // The saved position is clamped, since order may have shrunk: deletedAt 5 in an order of 3
        // appends at 3. view_ is not touched; callers rebuild it through resetView.
        d->order.insert(d->order.begin() + qMin(s.deletedAt, int(d->order.size())), slotId);
        s.deletedAt = -1;
        break;
    }
    s.status = UpdateStatus::Unmodified;
    s.seq = 0;
}

// Runs once the database has taken the change: a delete becomes gone, and otherwise the current
// values become the old ones for later updates and reverts.
void RecordSet::acceptSlot(int slotId) {
    RowSlot& s = d->slots[size_t(slotId)];
    if (s.status == UpdateStatus::Deleted) {
        s.gone = true;
    } else if (s.overlay >= 0) {
        Overlay& ov = d->overlays[size_t(s.overlay)];
        ov.old = ov.cur;
        ov.hasOld = true;
    }
    s.status = UpdateStatus::Unmodified;
    s.seq = 0;
}

// Keeps keepSlot current when it is still in the view; otherwise, or for -1, the previous index is
// clamped.
void RecordSet::resetView(int keepSlot) {
    KORBE_EMIT(aboutToReset());
    rebuildView();
    cur_ = qBound(0, cur_, qMax(0, int(view_.size()) - 1));
    if (keepSlot >= 0) {
        const auto it = std::find(view_.begin(), view_.end(), keepSlot);
        if (it != view_.end())
            cur_ = int(it - view_.begin());
    }
    bof_ = eof_ = view_.empty();
    KORBE_EMIT(resetDone());
    KORBE_EMIT(currentRowChanged(currentRow()));
}

void RecordSet::cancelUpdates() {
    if (!isActive())
        return;
    if (isEditing())
        cancel();
    // Remembers the current slot so it stays current after the reverts, when it is still visible.
    const int keep = view_.empty() ? -1 : view_[size_t(cur_)];
    for (int i = 0; i < int(d->slots.size()); ++i) {
        if (!d->slots[size_t(i)].gone)
            revertSlot(i);
    }
    resetView(keep);
}

int RecordSet::applyUpdates(int maxErrors) {
    checkBrowseMode();
    if (!provider_)
        fail(*this, QStringLiteral("Missing data provider or data packet"));
    std::vector<std::pair<quint32, int>> pending;
    for (int i = 0; i < int(d->slots.size()); ++i) {
        const RowSlot& s = d->slots[size_t(i)];
        if (!s.gone && s.status != UpdateStatus::Unmodified)
            pending.emplace_back(s.seq, i);
    }
    // Sorting by sequence number sends changes in the order they were made: modify A (1), insert B
    // (2), delete C (3) go out as A, B, C.
    std::sort(pending.begin(), pending.end());
    int errors = 0;
    // Set once a change has altered order or slots (an applied delete, a merge, a cancel or a
    // refresh), so the view is rebuilt before returning.
    bool reverted = false;
    const int keep = view_.empty() ? -1 : view_[size_t(cur_)];
    for (const auto& entry : pending) {
        // Plain names: the lambdas below capture the slot (clang 14, used for the fuzz build,
        // cannot capture a structured binding).
        const auto seq = entry.first;
        const auto slotId = entry.second;
        const RowSlot& s = d->slots[size_t(slotId)];
        if (s.gone || s.seq != seq || s.status == UpdateStatus::Unmodified)
            continue; // undone meanwhile (by a reconcile handler)
        const auto defs = fieldDefs();
        const UpdateKind kind = s.status == UpdateStatus::Modified   ? UpdateKind::Modify
                                : s.status == UpdateStatus::Inserted ? UpdateKind::Insert
                                                                     : UpdateKind::Delete;
        // A modify sends the old and new values, an insert the new ones and a delete the old ones.
        // No affected row is raised as a DbError, so it takes the same reconcile path as a server
        // error.
        auto attempt = [&]() {
            int affected = 0;
            switch (kind) {
            case UpdateKind::Modify: {
                const auto oldV = d->rowValues(slotId, true);
                const auto newV = d->rowValues(slotId, false);
                affected = provider_->applyUpdate(defs, oldV, newV);
                break;
            }
            case UpdateKind::Insert:
                affected = provider_->applyInsert(defs, d->rowValues(slotId, false));
                break;
            case UpdateKind::Delete:
                affected = provider_->applyDelete(defs, d->rowValues(slotId, true));
                break;
            }
            if (affected == 0)
                throw DbError(QStringLiteral("Record not found or changed by another user"),
                              QStringLiteral("02000"));
        };
        bool done = false;
        // Correct allows one more try. When that try fails and Correct is given again, the change
        // is left pending.
        for (int tries = 0; !done; ++tries) {
            try {
                attempt();
                acceptSlot(slotId);
                reverted = reverted || kind == UpdateKind::Delete;
                done = true;
            } catch (const DbError& e) {
                // With the connection lost, or no handler hooked, the error propagates. Earlier
                // changes stay accepted, while this one and all later ones stay pending.
                if (e.connectionLost() || !onReconcileError.hooked()) {
                    if (reverted)
                        resetView(keep);
                    throw;
                }
                ++errors;
                const ReconcileAction action = onReconcileError(*this, e, kind);
                if (d->slots.size() <= size_t(slotId) || d->slots[size_t(slotId)].seq != seq)
                    break; // the handler undid the change itself
                switch (action) {
                // Skip leaves the change pending, and Abort leaves it and every later change
                // pending. Merge treats it as applied, Cancel reverts it, and Refresh reverts it
                // and reloads the row from the provider.
                case ReconcileAction::Skip:
                    done = true;
                    break;
                case ReconcileAction::Abort:
                    if (reverted)
                        resetView(keep);
                    return errors;
                case ReconcileAction::Merge:
                    acceptSlot(slotId);
                    reverted = true;
                    done = true;
                    break;
                case ReconcileAction::Correct:
                    if (tries > 0)
                        done = true; // tried again once already
                    break;
                case ReconcileAction::Cancel:
                    revertSlot(slotId);
                    reverted = true;
                    done = true;
                    break;
                case ReconcileAction::Refresh:
                    revertSlot(slotId);
                    reloadSlot(slotId);
                    reverted = true;
                    done = true;
                    break;
                }
                // A negative maxErrors means no limit; with 0, the first error stops the run.
                if (maxErrors >= 0 && errors > maxErrors) {
                    if (reverted)
                        resetView(keep);
                    return errors;
                }
            }
        }
    }
    if (reverted)
        resetView(keep);
    return errors;
}

bool RecordSet::reloadSlot(int slotId) {
    const auto defs = fieldDefs();
    // Only the key fields get values, taken from the old values, which are what the database
    // holds. The other entries stay invalid.
    std::vector<QVariant> key(defs.size());
    bool anyKey = false;
    for (size_t f = 0; f < defs.size(); ++f) {
        if (defs[f].flags.testFlag(pfInKey)) {
            key[f] = d->old(slotId, int(f));
            anyKey = true;
        }
    }
    if (!anyKey)
        fail(*this, QStringLiteral("Unable to find record. No key specified"));
    auto row = provider_->fetchRow(defs, key);
    RowSlot& s = d->slots[size_t(slotId)];
    // A row the provider no longer finds becomes gone and leaves order; the caller rebuilds the
    // view.
    if (row->rowCount() == 0) {
        s.gone = true;
        d->order.erase(std::find(d->order.begin(), d->order.end(), slotId));
        return false;
    }
    Overlay ov;
    ov.cur.resize(defs.size());
    // The fetched values, converted to the field kinds, become both the current and the old
    // values. Columns the row lacks stay invalid.
    for (size_t f = 0; f < defs.size() && int(f) < row->columnCount(); ++f)
        ov.cur[f] = convertTo(defs[f].kind, row->value(0, int(f)));
    ov.old = ov.cur;
    ov.hasOld = true;
    if (s.overlay >= 0)
        d->overlays[size_t(s.overlay)] = std::move(ov);
    else {
        s.overlay = int(d->overlays.size());
        d->overlays.push_back(std::move(ov));
    }
    return true;
}

void RecordSet::refreshRecord() {
    requireActive();
    if (isEditing())
        fail(*this, QStringLiteral("Dataset not in browse mode"));
    if (view_.empty())
        fail(*this, QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (!provider_)
        fail(*this, QStringLiteral("Missing data provider or data packet"));
    const int slotId = view_[size_t(cur_)];
    // Only a row with no pending change can be reloaded, so nothing unapplied is overwritten.
    if (d->slots[size_t(slotId)].status != UpdateStatus::Unmodified)
        fail(*this, QStringLiteral("Must apply updates before refreshing data"));
    if (reloadSlot(slotId)) {
        // A row the filter no longer lets through leaves the view.
        if (d->filter.active() && !d->filter.matches(field(d->filter.field()).kind(),
                                                     d->cur(slotId, d->filter.field()), filterCi_))
            resetView(-1);
        else
            KORBE_EMIT(rowChanged(cur_));
    } else {
        resetView(-1);
    }
}

// ---------------------------------------------------------------- filter

void RecordSet::rebuildView() {
    view_.clear();
    // Pending deletes are not in order, so they never reach the view. A filter tests each slot's
    // current values and keeps order's sequence.
    if (!d->filter.active()) {
        view_ = d->order;
        return;
    }
    const FieldKind kind = d->kinds[size_t(d->filter.field())];
    view_.reserve(d->order.size());
    for (int slotId : d->order) {
        if (d->filter.matches(kind, d->cur(slotId, d->filter.field()), filterCi_))
            view_.push_back(slotId);
    }
}

// A closed set does nothing here; open() parses the filter itself. A parse error throws before the
// view changes, and the position goes back to the first row.
void RecordSet::applyFilter() {
    if (!isActive())
        return;
    checkBrowseMode();
    d->filter = filtered_ ? RecordFilter::parse(*this, filterText_, filterCi_) : RecordFilter{};
    KORBE_EMIT(aboutToReset());
    rebuildView();
    cur_ = 0;
    bof_ = true;
    eof_ = view_.empty();
    KORBE_EMIT(resetDone());
    KORBE_EMIT(currentRowChanged(currentRow()));
    if (!view_.empty())
        afterScroll(*this);
}

// The text is only stored while filtering is off or the set is closed. When applying fails, the
// previous text comes back before the rethrow.
void RecordSet::setFilter(const QString& expression) {
    const QString previous = filterText_;
    filterText_ = expression;
    if (!filtered_ || !isActive())
        return;
    try {
        applyFilter();
    } catch (...) {
        filterText_ = previous;
        throw;
    }
}

void RecordSet::setFiltered(bool on) {
    if (filtered_ == on)
        return;
    // On a closed set applyFilter returns at once, so only the flag changes. A failed apply
    // restores it.
    filtered_ = on;
    try {
        applyFilter();
    } catch (...) {
        filtered_ = !on;
        throw;
    }
}

void RecordSet::setFilterCaseInsensitive(bool on) {
    // Also changes how LIKE patterns are built, since parse uses this flag; filtering is
    // re-applied only when it is on and the set is open.
    filterCi_ = on;
    if (filtered_ && isActive())
        applyFilter();
}

} // namespace korbe::data
