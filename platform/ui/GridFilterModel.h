#pragma once

#include <QHash>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStringList>

namespace korbe::ui {

// The grid's sort and filter layer over the record set model: sorting by a column (on the
// value itself) and per-column filters that keep the rows whose shown text is one of the
// chosen values.
class GridFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit GridFilterModel(QObject* parent = nullptr);

    void setColumnFilter(const QString& fieldName, const QStringList& shownValues);
    void clearColumnFilter(const QString& fieldName);
    void clearFilters();
    QStringList columnFilter(const QString& fieldName) const;
    bool hasFilters() const { return !filters_.isEmpty(); }
    // The distinct texts the source shows in a column, sorted as the user's language sorts
    // them: the choices of the column's filter.
    QStringList distinctValues(int sourceColumn) const;
    // The order of two values of a column: empty first, then dates, numbers or texts.
    static bool valueLess(const QVariant& a, const QVariant& b);
    // All the roles of a cell in one call to the source (a painted cell asks for nine).
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QHash<QString, QSet<QString>> filters_; // field name (upper case) -> accepted texts
};

} // namespace korbe::ui
