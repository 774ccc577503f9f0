/*
 * Keeps, for each row slot, its pending change (status, sequence number, value overlay and the
 * position a deleted row held) and the work done on it. revertSlot() and acceptSlot() move a slot
 * back to Unmodified, either undone or taken as the new baseline. Neither touches view_, so
 * callers rebuild it with resetView(). applyUpdates() and refreshRecord() both read rows back
 * through reloadSlot(), which reads d->slots, d->overlays and d->order, the same state that
 * cancelUpdates() reverts.
 */
#include "platform/data/Provider.h"
#include "platform/data/RecordSetRows.h"

#include <algorithm>

// The log of pending changes and their write-back: each row slot knows whether it was changed,
// inserted or deleted and in which order; applyUpdates() writes them through the provider, and
// a change the database refuses goes to the reconcile handler.

namespace korbe::data {

using detail::fail;
using detail::Overlay;
using detail::RowSlot;

// Gone slots are skipped because an undone insert or an applied delete stays in the slot list,
// only flagged.
int RecordSet::changeCount() const {
    int n = 0;
    for (const RowSlot& s : d->slots) {
        if (!s.gone && s.status != UpdateStatus::Unmodified)
            ++n;
    }
    return n;
}

// Undoes one slot by its status and clears its sequence number; the view is left stale until the
// caller runs resetView().
void RecordSet::revertSlot(int slotId) {
    RowSlot& s = d->slots[size_t(slotId)];
    switch (s.status) {
    case UpdateStatus::Unmodified:
        return;
    case UpdateStatus::Modified: {
        Overlay& ov = d->overlays[size_t(s.overlay)];
        // hasOld means the row was applied or re-read before, so its old values are the baseline;
        // without it, dropping the overlay shows the fetched values again.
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
        // The row goes back where it was, clamped: deletedAt 5 with three rows left in order puts
        // it at the end, position 3.
        d->order.insert(d->order.begin() + qMin(s.deletedAt, int(d->order.size())), slotId);
        s.deletedAt = -1;
        break;
    }
    s.status = UpdateStatus::Unmodified;
    s.seq = 0;
}

// Makes the applied state the baseline: a deleted row becomes gone, and otherwise the current
// values become the old ones, so oldValue() and the next write start from what was applied.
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

// Rebuilds the view, then keeps the current position clamped unless keepSlot is still visible.
// Example: cur_ 9 with 7 rows left becomes 6, but if keepSlot sits at position 2, cur_ becomes 2.
void RecordSet::resetView(int keepSlot) {
    KORBE_EMIT(aboutToReset());
    rebuildView();
    cur_ = qBound(0, cur_, qMax(0, int(view_.size()) - 1));
    if (keepSlot >= 0) {
        const auto it = std::find(view_.begin(), view_.end(), keepSlot);
        if (it != view_.end())
            cur_ = int(it - view_.begin());
    }
    // Both flags are true only on an empty view and false otherwise.
    bof_ = eof_ = view_.empty();
    KORBE_EMIT(resetDone());
    KORBE_EMIT(currentRowChanged(currentRow()));
}

// An open edit is cancelled first, so an unposted inserted row is dropped before the slots are
// reverted.
void RecordSet::cancelUpdates() {
    if (!isActive())
        return;
    if (isEditing())
        cancel();
    // The current row is remembered by slot id, because reverted inserts and deletes shift
    // positions.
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
    // Sorting (seq, slot) pairs writes the changes in the order they were made.
    std::vector<std::pair<quint32, int>> pending;
    for (int i = 0; i < int(d->slots.size()); ++i) {
        const RowSlot& s = d->slots[size_t(i)];
        if (!s.gone && s.status != UpdateStatus::Unmodified)
            pending.emplace_back(s.seq, i);
    }
    std::sort(pending.begin(), pending.end());
    int errors = 0;
    bool reverted = false;
    const int keep = view_.empty() ? -1 : view_[size_t(cur_)];
    for (const auto& entry : pending) {
        // Plain names: the lambdas below capture the slot (clang 14, used for the fuzz build,
        // cannot capture a structured binding).
        const auto seq = entry.first;
        const auto slotId = entry.second;
        const RowSlot& s = d->slots[size_t(slotId)];
        // A handler for an earlier change may have reverted or re-read this slot, which clears or
        // renumbers its sequence.
        if (s.gone || s.seq != seq || s.status == UpdateStatus::Unmodified)
            continue; // undone meanwhile (by a reconcile handler)
        const auto defs = fieldDefs();
        const UpdateKind kind = s.status == UpdateStatus::Modified   ? UpdateKind::Modify
                                : s.status == UpdateStatus::Inserted ? UpdateKind::Insert
                                                                     : UpdateKind::Delete;
        // Values are read on each call, so a Correct retry writes the row as it stands after the
        // handler.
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
            // A write that touched no row goes through the same reconcile path as a refused one.
            if (affected == 0)
                throw DbError(QStringLiteral("Record not found or changed by another user"),
                              QStringLiteral("02000"));
        };
        bool done = false;
        for (int tries = 0; !done; ++tries) {
            try {
                attempt();
                acceptSlot(slotId);
                // An applied delete makes the slot gone, so the view must be rebuilt before
                // returning.
                reverted = reverted || kind == UpdateKind::Delete;
                done = true;
            } catch (const DbError& e) {
                // The change stays pending; the view is rebuilt first when earlier changes already
                // altered rows.
                if (e.connectionLost() || !onReconcileError.hooked()) {
                    if (reverted)
                        resetView(keep);
                    throw;
                }
                ++errors;
                const ReconcileAction action = onReconcileError(*this, e, kind);
                // If the slot vanished or its sequence changed, the change was handled inside the
                // handler and nothing more is done for it.
                if (d->slots.size() <= size_t(slotId) || d->slots[size_t(slotId)].seq != seq)
                    break; // the handler undid the change itself
                switch (action) {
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
                // The first Correct (tries 0) loops to write again; a second failure answered with
                // Correct leaves the change pending, like Skip.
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
                // Each failure counts, retries included. With maxErrors 0, the first refusal ends
                // applying and returns 1.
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

// Looks the row up by the old values of its key fields, leaving the other positions null. A row
// the database no longer has is removed from the order. Otherwise the fetched values replace the
// overlay, reusing its index, as both current and old values; the slot's status is not changed.
bool RecordSet::reloadSlot(int slotId) {
    const auto defs = fieldDefs();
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
    if (row->rowCount() == 0) {
        s.gone = true;
        d->order.erase(std::find(d->order.begin(), d->order.end(), slotId));
        return false;
    }
    Overlay ov;
    ov.cur.resize(defs.size());
    // Fields beyond the fetched columns stay null.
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

// Checks run in order: active, browse mode, a current row, a provider, then no pending change, so
// that reloading cannot overwrite an unsaved change.
void RecordSet::refreshRecord() {
    requireActive();
    if (isEditing())
        fail(*this, QStringLiteral("Dataset not in browse mode"));
    if (view_.empty())
        fail(*this, QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (!provider_)
        fail(*this, QStringLiteral("Missing data provider or data packet"));
    const int slotId = view_[size_t(cur_)];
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
        // The row is gone; resetView(-1) keeps the same position, clamped to the shorter view.
        resetView(-1);
    }
}

} // namespace korbe::data
