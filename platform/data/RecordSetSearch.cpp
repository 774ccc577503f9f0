/*
 * Finds rows and maintains the filtered view of a record set. locate turns each wanted value into
 * a Wanted once, for its field's kind, and findRow then scans the visible positions in order,
 * testing every field with locateMatch until one row matches them all. The filter is parsed from
 * its text and applied by rebuilding view_ from the slot order between a reset pair of signals.
 * The filter setters restore their previous state when applying throws.
 */
#include "platform/data/RecordSetRows.h"

// Finding rows: locate() and the re-find of refresh() compare values as the field's kind; the
// filter decides which rows the view (the positions) lets through.

namespace korbe::data {

using detail::fail;
using detail::isNullValue;

namespace {

// A value to look for, converted once to the field's kind.
struct Wanted {
    // The field's kind, copied so that locateMatch needs no field lookup for each row.
    FieldKind kind = FieldKind::String;
    bool isNull = false;
    bool impossible = false; // cannot equal any value of the field
    QVariant value;
    QString text;
    double number = 0;
};

Wanted prepareWanted(FieldKind kind, const QVariant& wanted) {
    Wanted w;
    w.kind = kind;
    // An empty string counts as null, so locating "" finds the rows whose value is null.
    w.isNull = isNullValue(wanted) ||
               (wanted.typeId() == QMetaType::QString && wanted.toString().isEmpty());
    if (w.isNull)
        return w;
    // Strings skip conversion; locateMatch compares them as text, in full or as a prefix.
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
    if (isNumeric(kind) && !isNullValue(w.value)) {
        // Compare with the wanted value as given (12.5 never equals an integer field's 13).
        bool ok = false;
        w.number = wanted.toDouble(&ok);
        if (!ok)
            w.number = w.value.toDouble();
    }
    // A conversion that succeeds but yields null also rules out every match.
    w.impossible = isNullValue(w.value);
    return w;
}

bool locateMatch(const QVariant& v, const Wanted& w, LocateOptions opts) {
    if (isNullValue(v))
        return w.isNull;
    if (w.isNull || w.impossible)
        return false;
    const bool ci = opts.testFlag(loCaseInsensitive);
    if (w.kind == FieldKind::String) {
        const QString have = v.toString();
        // The partial-key option applies only to string fields; other kinds always compare whole
        // values.
        if (opts.testFlag(loPartialKey))
            return have.startsWith(w.text, ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return have.compare(w.text, ci ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
    }
    if (isNumeric(w.kind))
        return v.toDouble() == w.number;
    return compareValues(w.kind, v, w.value, ci) == 0;
}

} // namespace

bool RecordSet::locate(const QString& fieldName, const QVariant& v, LocateOptions options) {
    return locate(QStringList{fieldName}, QVariantList{v}, options);
}

bool RecordSet::locate(const QStringList& fieldNames, const QVariantList& values,
                       LocateOptions options) {
    // Only allowed in browse state; a pending edit is not posted for it.
    checkBrowseMode();
    if (values.size() != fieldNames.size())
        fail(*this, QStringLiteral("Locate needs one value per field"));
    std::vector<int> idx;
    for (const QString& name : fieldNames)
        idx.push_back(fieldByName(name).index());
    const int row =
        detail::findRow(*this, idx, std::vector<QVariant>(values.begin(), values.end()), options);
    if (row < 0)
        return false;
    scrollTo(row);
    // A found row is a real position, so neither end flag may stay set.
    bof_ = eof_ = false;
    return true;
}

int detail::findRow(const RecordSet& rs, const std::vector<int>& fields,
                    const std::vector<QVariant>& values, LocateOptions options) {
    std::vector<Wanted> wanted;
    for (size_t k = 0; k < fields.size(); ++k)
        wanted.push_back(prepareWanted(rs.field(fields[k]).kind(), values[k]));
    for (int row = 0; row < rs.recordCount(); ++row) {
        bool all = true;
        for (size_t k = 0; k < fields.size() && all; ++k)
            all = locateMatch(rs.valueAt(row, fields[k]), wanted[k], options);
        if (all)
            return row;
    }
    return -1;
}

// ---------------------------------------------------------------- filter

void RecordSet::rebuildView() {
    view_.clear();
    // With no filter active the view is the whole order, which already leaves out pending deletes.
    if (!d->filter.active()) {
        view_ = d->order;
        return;
    }
    const FieldKind kind = d->kinds[size_t(d->filter.field())];
    view_.reserve(d->order.size());
    for (int slotId : d->order) {
        // The current values, including unposted edits, decide whether a row passes the filter.
        if (d->filter.matches(kind, d->cur(slotId, d->filter.field()), filterCi_))
            view_.push_back(slotId);
    }
}

void RecordSet::applyFilter() {
    if (!isActive())
        return;
    checkBrowseMode();
    // The parse happens before any signal, so a bad expression throws without leaving views in a
    // half-open reset.
    d->filter = filtered_ ? RecordFilter::parse(*this, filterText_, filterCi_) : RecordFilter{};
    KORBE_EMIT(aboutToReset());
    rebuildView();
    // After filtering, the cursor goes to the first position with bof set; eof is set only when no
    // row passes.
    cur_ = 0;
    bof_ = true;
    eof_ = view_.empty();
    KORBE_EMIT(resetDone());
    KORBE_EMIT(currentRowChanged(currentRow()));
    if (!view_.empty())
        afterScroll(*this);
}

void RecordSet::setFilter(const QString& expression) {
    const QString previous = filterText_;
    filterText_ = expression;
    // The text is kept even while the filter is off or the set closed, and applies once either
    // changes.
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
    filtered_ = on;
    try {
        applyFilter();
    } catch (...) {
        filtered_ = !on;
        throw;
    }
}

void RecordSet::setFilterCaseInsensitive(bool on) {
    filterCi_ = on;
    if (filtered_ && isActive())
        applyFilter();
}

} // namespace korbe::data
