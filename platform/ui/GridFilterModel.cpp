/*
 * Sorts and filters the grid's rows above a RecordSetModel. Per-column filters are held under the
 * upper-cased field name as sets of accepted display texts; each change calls invalidateFilter,
 * and filterAcceptsRow keeps a row only when every filtered column the model knows shows one of
 * its accepted texts. Sorting reads the model's SortRole and orders values with valueLess, and
 * distinctValues gives the texts a filter can choose from.
 */
#include "platform/ui/GridFilterModel.h"

#include "platform/data/RecordSetModel.h"

#include <algorithm>

namespace korbe::ui {

GridFilterModel::GridFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {
    // Sorting uses the model's SortRole rather than the shown text; the dynamic setting re-sorts
    // and re-filters as the source changes.
    setSortRole(data::RecordSetModel::SortRole);
    setDynamicSortFilter(true);
}

void GridFilterModel::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const {
    // Forwards the whole span of roles in one call; an index that maps to no source cell gets
    // every role cleared.
    const QModelIndex source = mapToSource(index);
    if (source.isValid() && sourceModel()) {
        sourceModel()->multiData(source, roleDataSpan);
        return;
    }
    for (QModelRoleData& d : roleDataSpan)
        d.clearData();
}

void GridFilterModel::setColumnFilter(const QString& fieldName, const QStringList& shownValues) {
    // Replaces any filter on the field; an empty list hides every row, because no text is
    // accepted.
    filters_.insert(fieldName.toUpper(), QSet<QString>(shownValues.begin(), shownValues.end()));
    invalidateFilter();
}

void GridFilterModel::clearColumnFilter(const QString& fieldName) {
    // The rows are filtered again only when a filter was actually removed.
    if (filters_.remove(fieldName.toUpper()))
        invalidateFilter();
}

void GridFilterModel::clearFilters() {
    if (filters_.isEmpty())
        return;
    filters_.clear();
    invalidateFilter();
}

QStringList GridFilterModel::distinctValues(int sourceColumn) const {
    QStringList out;
    const QAbstractItemModel* source = sourceModel();
    if (!source || sourceColumn < 0)
        return out;
    QSet<QString> seen;
    // Duplicates are dropped in first-seen order before sorting; an empty text counts as one of
    // the values.
    for (int r = 0; r < source->rowCount(); ++r) {
        const QString t = source->index(r, sourceColumn).data(Qt::DisplayRole).toString();
        if (!seen.contains(t)) {
            seen.insert(t);
            out.append(t);
        }
    }
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(a, b) < 0;
    });
    return out;
}

QStringList GridFilterModel::columnFilter(const QString& fieldName) const {
    const auto it = filters_.constFind(fieldName.toUpper());
    if (it == filters_.constEnd())
        return {};
    // Sorted in plain string order, unlike the locale-aware order of distinctValues.
    QStringList out(it->begin(), it->end());
    out.sort();
    return out;
}

bool GridFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    auto* m = qobject_cast<data::RecordSetModel*>(sourceModel());
    if (!m)
        return true;
    for (auto it = filters_.constBegin(); it != filters_.constEnd(); ++it) {
        // A filter on a field with no column in the model is skipped rather than hiding rows.
        const int c = m->columnOf(it.key());
        if (c < 0)
            continue;
        const QString text = m->index(sourceRow, c, sourceParent).data(Qt::DisplayRole).toString();
        if (!it->contains(text))
            return false;
    }
    return true;
}

bool GridFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    return valueLess(left.data(sortRole()), right.data(sortRole()));
}

bool GridFilterModel::valueLess(const QVariant& a, const QVariant& b) {
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    // Nulls come first: valueLess(null, 5) is true, valueLess(5, null) is false, and two nulls
    // compare equal.
    if (an || bn)
        return an && !bn; // empty values first
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() < b.toDateTime();
    // Two non-strings that both convert compare as numbers, so 9 comes before 10; when either side
    // is a string, or a conversion fails, both sides compare as text in the user's locale.
    if (a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString) {
        bool okA = false, okB = false;
        const double da = a.toDouble(&okA);
        const double db = b.toDouble(&okB);
        if (okA && okB)
            return da < db;
    }
    return QString::localeAwareCompare(a.toString(), b.toString()) < 0;
}

} // namespace korbe::ui
