#pragma once

#include "platform/data/RecordSetModel.h"
#include "platform/ui/GridFilterModel.h"
#include "platform/ui/StyleSheet.h"

#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <QVariant>

#include <optional>

class QLabel;

namespace korbe::ui {

class DataGrid;
class GridDelegate;
class GridGroupBox;
class GridGroupModel;
class GridGroupRowDelegate;
class GridHeader;

// One column of a DataGrid, bound to a field of the grid's record set. objectName() is the
// column's component name ("cds_brincosDBTableView1SEQUENCIA", "cbEtiquetas"...).
class GridColumn : public QObject {
    Q_OBJECT
public:
    enum class Editor { Text, CheckBox, Lookup, Combo, Date };

    GridColumn(DataGrid* grid, const QString& name, const QString& fieldName);

    DataGrid* grid() const;
    const QString& fieldName() const { return field_; }

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    int width() const { return width_; }
    void setWidth(int width);
    bool isVisible() const { return visible_; }
    void setVisible(bool visible);
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly);
    bool isSortable() const { return sortable_; }
    void setSortable(bool on) { sortable_ = on; }
    bool isFilterable() const { return filterable_; }
    void setFilterable(bool on) { filterable_ = on; }

    Editor editor() const { return editor_; }
    // Check box: stores checked / unchecked; the cell shows the box, the value's text ("1",
    // "0") is what prints and filters.
    void setCheckBox(const QVariant& checked, const QVariant& unchecked);
    const QVariant& checkedValue() const { return checked_; }
    const QVariant& uncheckedValue() const { return unchecked_; }
    // Drop-down lookup: stores keyField of the chosen row of list, shows its displayField.
    // allowTyping: the text can be typed and is matched against the list. postOnChoice: the
    // record is posted as soon as a value is chosen.
    void setLookup(data::RecordSet* list, const QString& keyField, const QString& displayField,
                   bool allowTyping = false);
    data::RecordSet* lookupList() const { return lookup_; }
    const QString& lookupKey() const { return lookupKey_; }
    const QString& lookupDisplay() const { return lookupDisplay_; }
    bool allowTyping() const { return typing_; }
    // Combo box offering items; stores the chosen text (or, allowTyping, any text typed).
    void setComboItems(const QStringList& items, bool allowTyping = false);
    const QStringList& comboItems() const { return items_; }
    // Date edit that can be empty.
    void setDateEditor();
    // Text editor: what is typed goes in upper case.
    void setUpperCase(bool on) { upperCase_ = on; }
    bool upperCase() const { return upperCase_; }
    // Text editor with a search button (also F3 in the editor): buttonClicked() asks for it.
    void setSearchButton(bool on) { searchButton_ = on; }
    bool searchButton() const { return searchButton_; }

    // The record is posted as soon as a value is chosen in a drop-down or a check box toggled.
    void setPostOnChoice(bool on) { postOnChoice_ = on; }
    bool postOnChoice() const { return postOnChoice_; }
    // Drop-down lookup: the list shows this caption over its column ("Descrição").
    void setListCaption(const QString& caption) { listCaption_ = caption; }
    const QString& listCaption() const { return listCaption_; }

Q_SIGNALS:
    // The cell's drop-down editor is opening, or its list is about to drop down (the
    // "InitPopup" of the column's properties): a list it reads can be refreshed here.
    void initPopup();
    // The drop-down of the cell's editor closed (the "CloseUp" of the column's properties).
    void closeUp();
    // A value was chosen in the drop-down, typed and accepted, or the check box was clicked,
    // and stored in the record (the "validate" of the column's properties).
    void valueChosen();
    // The search button of the cell's editor was pressed, or F3 in it.
    void buttonClicked();

private:
    friend class DataGrid;
    void changed();

    QString field_;
    QString caption_;
    int width_ = 64;
    bool visible_ = true;
    bool readOnly_ = false;
    bool sortable_ = true;
    bool filterable_ = true;
    Editor editor_ = Editor::Text;
    QVariant checked_, unchecked_;
    QPointer<data::RecordSet> lookup_;
    QString lookupKey_, lookupDisplay_;
    bool typing_ = false;
    QStringList items_;
    bool postOnChoice_ = false;
    bool upperCase_ = false;
    bool searchButton_ = false;
    QString listCaption_;
    GridDelegate* delegate_ = nullptr;
};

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
    bool isGroupByBoxVisible() const { return box_ != nullptr; }
    GridGroupBox* groupByBox() const { return box_; }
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
    // Title drags between the titles and the group-by box.
    bool canGroupBy(int logical) const;
    QString captionOf(const QString& fieldName) const;
    void dragging(const QString& caption, const QPoint& globalPos);
    void titleDropped(int logical, const QPoint& globalPos);
    void boxItemDropped(int item, const QPoint& globalPos);
    void updateGroupSpans();
    void toggleGroup(int viewRow);

    QPointer<data::RecordSetModel> source_;
    GridFilterModel* proxy_;
    GridGroupModel* groups_;
    GridGroupRowDelegate* groupRows_;
    GridGroupBox* box_ = nullptr;
    QLabel* ghost_ = nullptr; // the title being dragged
    std::optional<StyleSheet> sheet_;
    bool spans_ = false;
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
