#pragma once

#include "platform/data/RecordSetModel.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridFilterModel.h"
#include "platform/ui/StyleSheet.h"

#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <QVariant>

#include <optional>

namespace korbe::ui {

class GridGroupBox;
class GridGrouping;
class GridGroupModel;
class GridGroupRowDelegate;
class GridHeader;

// A table view over a record set (through its RecordSetModel): configured columns with
// captions, widths and centred headers, read-only columns, sorting by clicking a header,
// per-column filtering (right-click a header), columns that fill the width, check-box, lookup,
// combo and date editors. The grid's current row follows the record set's current row and
// moving it in the grid moves the record set (posting a pending edit; a refused post keeps the
// grid on the edited row). Esc in an open cell editor leaves the cell as it was; Esc in the
// grid with a pending edit cancels it (a new row goes away, an edited one shows its stored
// values again), before any Esc command of the window.
// A grid may carry a group-by box above its titles: a title dragged to the box groups the rows by
// its column (several titles nest the groups), a title dragged out of the box ungroups. Group
// rows span the grid; "+"/"-" on them, their box's click, a double click, Right and Left expand
// and collapse them.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    // The data source (the window's `Main_DTS`, `ds_Brincos`...).
    void setDataSource(data::RecordSetModel* model);
    data::RecordSetModel* dataSource() const { return source_; }
    data::RecordSet* recordSet() const;
    GridFilterModel* filterModel() const { return proxy_; }

    // Columns, shown in the order they are added; fields without a column are not shown
    // (a grid without columns shows every field).
    GridColumn* addColumn(const QString& name, const QString& fieldName,
                          const QString& caption = {}, int width = 64);
    GridColumn* column(const QString& name) const;
    GridColumn* columnByField(const QString& fieldName) const;
    const QList<GridColumn*>& columns() const { return columns_; }
    // The grid column shown at a view column (null when the grid has no column for it).
    GridColumn* columnAt(int viewColumn) const;
    int viewColumnOf(const GridColumn* column) const;

    // Editing of the whole view (per-column read-only on top of it).
    void setEditable(bool editable);
    bool isEditable() const { return editable_; }
    // Deleting the current record with Ctrl+Delete, after the confirmation
    // "Excluir o registro?" (the record set's delete rules then run). Off by default.
    void setDeletable(bool deletable) { deletable_ = deletable; }
    bool isDeletable() const { return deletable_; }

    // Columns share the width of the view in proportion to their widths.
    void setColumnsFillWidth(bool on);
    bool columnsFillWidth() const { return fill_; }

    // Sorting (also by clicking a sortable column's header: ascending, then descending;
    // Ctrl+click on the sorted column removes the sort).
    void sortByField(const QString& fieldName, Qt::SortOrder order = Qt::AscendingOrder);
    void clearSorting();
    // The sorted field (empty when none) and the direction the header shows.
    QString sortField() const;
    Qt::SortOrder sortOrder() const { return sortOrder_; }
    // Sorting by the data source: the grid only shows the sort and raises sortingChanged; the
    // rows keep the record set's order (whoever listens asks the database again).
    void setSortByDataSource(bool on);
    bool sortByDataSource() const { return sortByDataSource_; }
    // Filtering (also from the header's context menu): keep rows whose shown text is listed.
    void setColumnFilter(const QString& fieldName, const QStringList& shownValues);
    void clearColumnFilter(const QString& fieldName);
    void clearFilters();
    // The distinct shown texts of a field's rows, sorted, for the filter menu.
    QStringList distinctValues(const QString& fieldName) const;

    // The group-by box (off unless asked for: the grids that show it say so).
    void setGroupByBoxVisible(bool on);
    bool isGroupByBoxVisible() const;
    GridGroupBox* groupByBox() const;
    // The fields the rows are grouped by, outermost first, as the box shows them; a grouped
    // column's title moves from the titles to the box. A change collapses every group.
    void setGroupFields(const QStringList& fieldNames);
    QStringList groupFields() const;
    GridGroupModel* groupModel() const { return groups_; }
    // Group rows (view rows) and their state.
    bool isGroupRow(int viewRow) const;
    bool isGroupExpanded(int viewRow) const;
    void setGroupExpanded(int viewRow, bool expanded);
    void expandAllGroups();

    // The record set's rows (positions as RecordSet::moveTo takes them) in the order the grid
    // shows them, after its sorting and filtering and in the order of its groups: data rows
    // only, those of collapsed groups included.
    QList<int> viewOrder() const;
    // The record-set row of a view row (-1 when out of range or a group row), and the view row
    // of a record-set row (-1 when filtered out or in a collapsed group).
    int recordRow(int viewRow) const;
    int viewRow(int recordRow) const;

    // Stores the value of the open cell editor and closes it, as leaving the cell does; the grid
    // has the focus afterwards. Nothing happens when no editor is open.
    void closeCellEditor();

    // Applies a style sheet (the windows apply StyleSheet::standard(), the sheet `Default`).
    void applyStyleSheet(const StyleSheet& sheet);

    // Text shown in a cell (view coordinates), as printed.
    QString cellText(int viewRow, int viewColumn) const;
    // Visible view columns in their shown order.
    QList<int> visibleColumns() const;

    QAbstractItemDelegate* itemDelegateForIndex(const QModelIndex& index) const override;

Q_SIGNALS:
    void filterChanged();
    // The sort was set or removed (sortField(), sortOrder()).
    void sortingChanged();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;

private:
    friend class GridColumn;
    friend class GridGrouping;
    void applyColumns();
    void fitColumns();
    GridHeader* titles() const;
    // Esc in the grid itself (no cell editor open) with the record set in edit or insert state.
    bool escCancelsEdit(const QKeyEvent* event) const;
    void flushGeometries();
    void onSectionClicked(int logical);
    void showFilterMenu(const QPoint& pos);
    void followRecordSet(int row);
    // Makes a record the grid's current row. reveal: its collapsed groups are expanded;
    // otherwise a record hidden in a collapsed group makes that group's row current.
    void selectRecordRow(int row, bool reveal = false);
    // Whether a column's title may be dragged to the group-by box, and the caption the box shows
    // for a field.
    bool canGroupBy(int logical) const;
    QString captionOf(const QString& fieldName) const;
    void toggleGroup(int viewRow);

    QPointer<data::RecordSetModel> source_;
    GridFilterModel* proxy_;
    GridGroupModel* groups_;
    GridGroupRowDelegate* groupRows_;
    GridGrouping* grouping_; // group rows' spans, the group-by box
    std::optional<StyleSheet> sheet_;
    bool toggling_ = false; // a group is expanded or collapsed
    QList<GridColumn*> columns_;
    bool editable_ = true;
    bool deletable_ = false;
    bool fill_ = false;
    bool syncing_ = false;
    bool applying_ = false;
    bool geometriesPending_ = false; // asked for during a reset or while laying out columns
    int resetting_ = 0;              // the model is being reset
    int modelChanging_ = 0;
    int sortColumn_ = -1; // source column
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool sortByDataSource_ = false;
};

} // namespace korbe::ui
