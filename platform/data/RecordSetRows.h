#pragma once

// What the parts of the record set share, private to them: the rows as fetched with the changes
// laid over them. RecordSet.cpp has the states, moves and edits; RecordSetChanges.cpp the log of
// pending changes and their write-back through the provider; RecordSetSearch.cpp locate and the
// filter's view.

#include "platform/data/RecordFilter.h"
#include "platform/data/RecordSet.h"
#include "platform/data/ResultData.h"

#include <memory>
#include <vector>

namespace korbe::data {

namespace detail {

struct RowSlot {
    int base = -1;    // row of the fetched result, -1 for a row added here
    int overlay = -1; // index of its values in overlays, -1 while it has the fetched values
    UpdateStatus status = UpdateStatus::Unmodified;
    quint32 seq = 0;    // order of the pending change
    int deletedAt = -1; // position in order when deleted (pending delete)
    bool gone = false;  // no longer part of the set (deleted and applied, or cancelled insert)
};

struct Overlay {
    std::vector<QVariant> cur;
    std::vector<QVariant> old;
    bool hasOld = false;
};

[[noreturn]] inline void fail(const RecordSet& rs, const QString& text) {
    throw DataError(rs.who() + text);
}

inline bool isNullValue(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

// The first position whose fields equal the values, as locate() compares them; -1 when none.
int findRow(const RecordSet& rs, const std::vector<int>& fields,
            const std::vector<QVariant>& values, LocateOptions options);

} // namespace detail

struct RecordSet::Impl {
    std::shared_ptr<const ResultData> base;
    std::vector<detail::RowSlot> slots;
    std::vector<int> order; // slots in the set's order (pending deletes excluded)
    std::vector<detail::Overlay> overlays;
    std::vector<QVariant> buffer; // edit buffer of the current row
    int insertedSlot = -1;        // row of an insert not yet posted
    int rowBeforeInsert = 0;      // current row to return to when the insert is cancelled
    quint32 nextSeq = 1;
    RecordFilter filter;
    std::vector<FieldKind> kinds; // of the fields, for the value paths

    QVariant cur(int slot, int field) const {
        const detail::RowSlot& s = slots[size_t(slot)];
        if (s.overlay >= 0)
            return overlays[size_t(s.overlay)].cur[size_t(field)];
        if (s.base >= 0)
            return base->value(s.base, field);
        return QVariant(metaTypeOf(kinds[size_t(field)]));
    }
    QVariant old(int slot, int field) const {
        const detail::RowSlot& s = slots[size_t(slot)];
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

// A signal for item models: none goes out while controls are disabled.
#define KORBE_EMIT(sig)                                                                            \
    do {                                                                                           \
        if (!controlsDisabled())                                                                   \
            Q_EMIT sig;                                                                            \
    } while (0)

} // namespace korbe::data
