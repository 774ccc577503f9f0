/*
 * A table view that shows a record set through a chain of models: the RecordSetModel given to
 * setDataSource, the GridFilterModel proxy_ for column filters and sorting, and the GridGroupModel
 * groups_, which adds group rows and is the view's model. The GridColumn list sets which fields
 * show, in what order, and with which delegate and width; applyColumns brings the header in line
 * with it after a change of source, columns, grouping, fill mode or style. The current row is kept
 * in step both ways: currentChanged moves the record set, and followRecordSet and selectRecordRow
 * move the view. The syncing_, modelChanging_ and toggling_ flags keep each direction from echoing
 * the other. Header clicks sort, the header's context menu filters, Esc cancels a pending edit and
 * Ctrl+Delete removes a record.
 */
#include "platform/ui/DataGrid.h"

#include "platform/data/RecordSet.h"
#include "platform/data/RecordSetModel.h"
#include "platform/ui/GridDelegate.h"
#include "platform/ui/GridGroupBox.h"
#include "platform/ui/GridGroupModel.h"
#include "platform/ui/GridGrouping.h"
#include "platform/ui/GridHeader.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/StyleSheet.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

namespace korbe::ui {

// ---------------------------------------------------------------------------------------------

DataGrid::DataGrid(QWidget* parent)
    : QTableView(parent), proxy_(new GridFilterModel(this)), groups_(new GridGroupModel(this)),
      groupRows_(new GridGroupRowDelegate(this)), grouping_(new GridGrouping(*this)) {
    // groups_ reads from proxy_; proxy_ gets its source only in setDataSource.
    groups_->setSourceModel(proxy_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // The GridHeader is installed before the header is configured below, so these settings apply
    // to it; titles() casts the header back to this type.
    setHorizontalHeader(new GridHeader(Qt::Horizontal, this));
    verticalHeader()->setVisible(false);
    // Row height is the font height plus 6 px; a 16 px font gives 22 px rows.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* h = horizontalHeader();
    h->setDefaultAlignment(Qt::AlignCenter);
    h->setHighlightSections(false);
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(false);
    h->setContextMenuPolicy(Qt::CustomContextMenu);
    // A header click sorts; it must not select a column (and move the current row).
    disconnect(h, &QHeaderView::sectionPressed, this, &QTableView::selectColumn);
    // sectionEntered, fired while dragging across titles, would otherwise extend a column
    // selection.
    disconnect(h, &QHeaderView::sectionEntered, this, nullptr);
    connect(h, &QHeaderView::sectionClicked, this, &DataGrid::onSectionClicked);
    connect(h, &QHeaderView::customContextMenuRequested, this, &DataGrid::showFilterMenu);
    // Rows that leave the view (filtered out, removed, reset) move the view's current cell;
    // that must not move the record set. These connections come before the selection model's.
    auto busy = [this] { ++modelChanging_; };
    auto done = [this] {
        if (--modelChanging_ == 0 && !toggling_)
            QMetaObject::invokeMethod(
                this, [this] { selectRecordRow(recordSet() ? recordSet()->currentRow() : -1); },
                Qt::QueuedConnection);
    };
    connect(groups_, &QAbstractItemModel::rowsAboutToBeRemoved, this, busy);
    connect(groups_, &QAbstractItemModel::rowsRemoved, this, done);
    connect(groups_, &QAbstractItemModel::rowsAboutToBeInserted, this, busy);
    connect(groups_, &QAbstractItemModel::rowsInserted, this, done);
    connect(groups_, &QAbstractItemModel::layoutAboutToBeChanged, this, busy);
    connect(groups_, &QAbstractItemModel::layoutChanged, this, done);
    connect(groups_, &QAbstractItemModel::modelAboutToBeReset, this, busy);
    connect(groups_, &QAbstractItemModel::modelReset, this, done);
    // While a reset is under way the view is laid out once, with the columns in place.
    connect(groups_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { ++resetting_; });
    QTableView::setModel(groups_);
    // Group rows span the grid; the view moves its spans with inserted and removed rows first.
    connect(groups_, &QAbstractItemModel::rowsInserted, grouping_, &GridGrouping::updateSpans);
    connect(groups_, &QAbstractItemModel::rowsRemoved, grouping_, &GridGrouping::updateSpans);
    connect(groups_, &QAbstractItemModel::layoutChanged, grouping_, &GridGrouping::updateSpans);
    connect(groups_, &QAbstractItemModel::modelReset, grouping_, &GridGrouping::updateSpans);
    // After a reset, the columns' delegates, hidden states and order are applied again, the
    // pending layout is done once, and the record set's current row is selected.
    connect(groups_, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        // The check on resetting_ keeps the counter from going below 0 on a reset signal that had
        // no "about to" signal before it.
        if (resetting_ > 0 && --resetting_ == 0)
            flushGeometries();
        if (data::RecordSet* rs = recordSet())
            selectRecordRow(rs->currentRow());
    });
    connect(groups_, &QAbstractItemModel::layoutChanged, this, [this] {
        if (data::RecordSet* rs = recordSet())
            selectRecordRow(rs->currentRow());
    });
}

// Deleting it in the destructor body means it goes while the header still exists; child widgets
// are only deleted later by the QWidget destructor.
DataGrid::~DataGrid() {
    // The grouping reaches into the titles, which go with the view.
    delete grouping_;
}

data::RecordSet* DataGrid::recordSet() const {
    return source_ ? source_->recordSet() : nullptr;
}

// Each column's settings are applied to the model before the proxy receives it. A null model
// empties the grid, and applyColumns then returns early.
void DataGrid::setDataSource(data::RecordSetModel* model) {
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = model;
    if (source_) {
        for (const GridColumn* c : std::as_const(columns_))
            c->applyTo(*source_);
        source_->setReadOnly(!editable_);
        connect(source_, &data::RecordSetModel::currentRowChanged, this,
                &DataGrid::followRecordSet);
    }
    proxy_->setSourceModel(model);
    applyColumns();
    if (data::RecordSet* rs = recordSet())
        selectRecordRow(rs->currentRow());
}

// A null caption (the default) leaves the caption unset; an empty but non-null string is still
// set.
GridColumn* DataGrid::addColumn(const QString& name, const QString& fieldName,
                                const QString& caption, int width) {
    auto* c = new GridColumn(this, name, fieldName);
    c->width_ = width;
    columns_.append(c);
    if (!caption.isNull())
        c->setCaption(caption);
    applyColumns();
    return c;
}

GridColumn* DataGrid::column(const QString& name) const {
    for (GridColumn* c : columns_) {
        if (c->objectName() == name)
            return c;
    }
    return nullptr;
}

// Fields match case-insensitively; when two columns share a field, the first one wins.
GridColumn* DataGrid::columnByField(const QString& fieldName) const {
    for (GridColumn* c : columns_) {
        if (c->field_.compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    }
    return nullptr;
}

// Maps a logical column to its field and then to the GridColumn; null when there is no source or
// the field has no column.
GridColumn* DataGrid::columnAt(int viewColumn) const {
    if (!source_)
        return nullptr;
    return columnByField(source_->fieldNameOf(viewColumn));
}

int DataGrid::viewColumnOf(const GridColumn* column) const {
    return source_ && column ? source_->columnOf(column->fieldName()) : -1;
}

// Turning editing on restores the same triggers the constructor sets.
void DataGrid::setEditable(bool editable) {
    editable_ = editable;
    if (source_)
        source_->setReadOnly(!editable);
    setEditTriggers(editable
                        ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                              QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                        : QAbstractItemView::NoEditTriggers);
    viewport()->update();
}

// Only applies when no cell editor is open (an open editor handles Esc itself) and the record set
// holds an unposted edit.
bool DataGrid::escCancelsEdit(const QKeyEvent* event) const {
    const data::RecordSet* rs = recordSet();
    return event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
           state() != EditingState && rs && rs->isEditing();
}

// Accepting the ShortcutOverride delivers Esc to keyPressEvent as a key press, instead of letting
// the shortcut fire.
bool DataGrid::event(QEvent* event) {
    // Esc cancels the grid's pending edit before a window command bound to Esc (leaving) runs.
    if (event->type() == QEvent::ShortcutOverride &&
        escCancelsEdit(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void DataGrid::keyPressEvent(QKeyEvent* event) {
    data::RecordSet* rs = recordSet();
    if (escCancelsEdit(event)) {
        event->accept();
        guarded([rs] { rs->cancel(); });
        return;
    }
    const int row = currentIndex().row();
    if (isGroupRow(row) && state() != EditingState) {
        // Expanding and collapsing from the keyboard: "+" or Right, "-" or Left.
        const int key = event->key();
        if (key == Qt::Key_Plus || key == Qt::Key_Right || key == Qt::Key_Minus ||
            key == Qt::Key_Left) {
            setGroupExpanded(row, key == Qt::Key_Plus || key == Qt::Key_Right);
            event->accept();
            return;
        }
        if (key == Qt::Key_Delete) {
            event->accept(); // a group row is no record to delete
            return;
        }
    }
    // Needs deletable_, exactly Ctrl as modifier, no open editor, and an active record set with at
    // least one record. The record is removed only when the answer is Yes.
    if (deletable_ && event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier &&
        state() != EditingState && rs && rs->isActive() && rs->recordCount() > 0) {
        event->accept();
        if (prompter().confirm(QStringLiteral("Excluir o registro?")) == Answer::Yes)
            guarded([rs] { rs->remove(); });
        return;
    }
    QTableView::keyPressEvent(event);
}

// In fill mode there is no horizontal scroll bar; fitColumns shares the viewport's width among the
// shown columns.
void DataGrid::setColumnsFillWidth(bool on) {
    fill_ = on;
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    applyColumns();
}

// Logical indices in visual order, skipping hidden sections. For example, logical columns shown
// visually as 2, 0, 1 with 0 hidden give [2, 1].
QList<int> DataGrid::visibleColumns() const {
    QList<int> out;
    const QHeaderView* h = horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int l = h->logicalIndex(v);
        if (!h->isSectionHidden(l))
            out.append(l);
    }
    return out;
}

// applying_ blocks re-entry from the header changes made below. With no GridColumn defined, fields
// keep the view's defaults, and only fitting, the sort indicator and spans apply.
void DataGrid::applyColumns() {
    if (!source_ || applying_)
        return;
    applying_ = true;
    QHeaderView* h = horizontalHeader();
    const int n = proxy_->columnCount();
    if (!columns_.isEmpty()) {
        // Fields without a column are hidden and use the plain delegate. Only what differs
        // from the view's current state is set: after a reset the delegates are still in
        // place, and every change of a section makes the view lay itself out again.
        QList<QAbstractItemDelegate*> delegates(n, nullptr);
        QList<bool> hidden(n, true);
        QSet<QString> grouped;
        for (const QString& f : groups_->groupFields())
            grouped.insert(f.toUpper());
        // Columns whose field the source does not have are skipped.
        for (GridColumn* c : std::as_const(columns_)) {
            const int l = source_->columnOf(c->field_);
            if (l < 0)
                continue;
            delegates[l] = c->delegate_;
            // A grouped column's title is in the group-by box.
            hidden[l] = !c->visible_ || grouped.contains(c->field_.toUpper());
        }
        for (int l = 0; l < n; ++l) {
            if (itemDelegateForColumn(l) != delegates[l])
                setItemDelegateForColumn(l, delegates[l]);
            if (isColumnHidden(l) != hidden[l])
                setColumnHidden(l, hidden[l]);
        }
        // The k-th GridColumn whose field exists is moved to visual position k; fields without a
        // column end up after all of them.
        int visual = 0;
        for (GridColumn* c : std::as_const(columns_)) {
            const int l = source_->columnOf(c->field_);
            if (l < 0)
                continue;
            h->moveSection(h->visualIndex(l), visual++);
            if (!fill_) {
                h->setSectionResizeMode(l, QHeaderView::Interactive);
                // A column is never narrower than its title; a width of 40 with a title needing 72
                // gives 72.
                setColumnWidth(l, qMax(c->width_, titles()->titleWidth(l)));
            }
        }
    }
    // applying_ is cleared first because flushGeometries does nothing while it is set.
    applying_ = false;
    flushGeometries();
    fitColumns();
    // Putting the indicator back here is what onSectionClicked relies on to undo a refused click.
    if (sortColumn_ >= 0 && sortColumn_ < n) {
        h->setSortIndicatorShown(true);
        h->setSortIndicator(sortColumn_, sortOrder_);
    }
    grouping_->updateSpans();
}

// Each column's width serves as its weight (at least 1, or 64 for a field without a GridColumn).
// fillWidths turns the weights into section sizes, and the sections are fixed so the user cannot
// drag them.
void DataGrid::fitColumns() {
    if (!fill_ || !source_)
        return;
    const QList<int> cols = visibleColumns();
    if (cols.isEmpty())
        return;
    QList<int> widths, titleWidths;
    for (int l : cols) {
        const GridColumn* c = columnAt(l);
        widths.append(c ? qMax(1, c->width_) : 64);
        titleWidths.append(titles()->titleWidth(l));
    }
    // A viewport with no width yet (not shown) leaves the sections as they are.
    const int avail = viewport()->width();
    if (avail <= 0)
        return;
    const QList<int> shares = fillWidths(widths, titleWidths, avail);
    QHeaderView* h = horizontalHeader();
    for (int i = 0; i < cols.size(); ++i) {
        h->setSectionResizeMode(cols[i], QHeaderView::Fixed);
        h->resizeSection(cols[i], shares[i]);
    }
}

void DataGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    fitColumns();
}

void DataGrid::updateGeometries() {
    // Each section counted, moved or shown while the model resets or the columns are laid out
    // asks for this, and each time the header measures every caption; once at the end will do.
    if (applying_ || resetting_ > 0) {
        geometriesPending_ = true;
        return;
    }
    geometriesPending_ = false;
    QTableView::updateGeometries();
}

// Runs the layout that was deferred, only if one was requested and nothing is still deferring it.
void DataGrid::flushGeometries() {
    if (geometriesPending_ && !applying_ && resetting_ == 0)
        updateGeometries();
}

// A click on a column that does not sort, or on a field without a GridColumn when columns are
// defined, is undone. Ctrl+click on the sorted column clears sorting. Otherwise a click on the
// ascending sorted column gives descending, and any other click gives ascending.
void DataGrid::onSectionClicked(int logical) {
    const GridColumn* c = columnAt(logical);
    if ((c && !c->sortable_) || (!c && !columns_.isEmpty())) {
        applyColumns(); // puts the sort indicator back where it was
        if (sortColumn_ < 0)
            horizontalHeader()->setSortIndicatorShown(false);
        return;
    }
    if (logical == sortColumn_ && QGuiApplication::keyboardModifiers() & Qt::ControlModifier) {
        clearSorting();
        return;
    }
    const Qt::SortOrder order = logical == sortColumn_ && sortOrder_ == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    sortByField(source_->fieldNameOf(logical), order);
}

// The indicator and sortColumn_ follow the field even when sortByDataSource_ passes -1 to the
// proxy, which keeps the rows in source order.
void DataGrid::sortByField(const QString& fieldName, Qt::SortOrder order) {
    const int l = source_ ? source_->columnOf(fieldName) : -1;
    if (l < 0)
        return;
    sortColumn_ = l;
    sortOrder_ = order;
    proxy_->sort(sortByDataSource_ ? -1 : l, order);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(l, order);
    Q_EMIT sortingChanged();
}

void DataGrid::clearSorting() {
    sortColumn_ = -1;
    proxy_->sort(-1);
    horizontalHeader()->setSortIndicatorShown(false);
    Q_EMIT sortingChanged();
}

QString DataGrid::sortField() const {
    return sortColumn_ >= 0 && source_ ? source_->fieldNameOf(sortColumn_) : QString();
}

// Sorts the proxy again at once: by the remembered column, or by source order when the data source
// sorts or nothing is sorted.
void DataGrid::setSortByDataSource(bool on) {
    sortByDataSource_ = on;
    proxy_->sort(on || sortColumn_ < 0 ? -1 : sortColumn_, sortOrder_);
}

void DataGrid::setColumnFilter(const QString& fieldName, const QStringList& shownValues) {
    proxy_->setColumnFilter(fieldName, shownValues);
    Q_EMIT filterChanged();
}

void DataGrid::clearColumnFilter(const QString& fieldName) {
    proxy_->clearColumnFilter(fieldName);
    Q_EMIT filterChanged();
}

void DataGrid::clearFilters() {
    proxy_->clearFilters();
    Q_EMIT filterChanged();
}

QStringList DataGrid::distinctValues(const QString& fieldName) const {
    return source_ ? proxy_->distinctValues(source_->columnOf(fieldName)) : QStringList();
}

void DataGrid::showFilterMenu(const QPoint& pos) {
    const int l = horizontalHeader()->logicalIndexAt(pos);
    GridColumn* c = columnAt(l);
    if (l < 0 || !source_ || (c && !c->filterable_))
        return;
    const QString field = source_->fieldNameOf(l);
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("(Todos)"), this, [this, field] { clearColumnFilter(field); });
    menu->addSeparator();
    const QStringList current = proxy_->columnFilter(field);
    for (const QString& v : distinctValues(field)) {
        QAction* a = menu->addAction(v.isEmpty() ? QStringLiteral("(Vazios)") : v, this,
                                     [this, field, v] { setColumnFilter(field, {v}); });
        a->setCheckable(true);
        a->setChecked(current.contains(v));
    }
    menu->popup(horizontalHeader()->mapToGlobal(pos));
}

// Record-set rows in the order the view shows them: the group model's order of proxy rows, each
// mapped to its source row.
QList<int> DataGrid::viewOrder() const {
    QList<int> out;
    const QList<int> rows = groups_->sourceOrder();
    out.reserve(rows.size());
    for (int r : rows)
        out.append(proxy_->mapToSource(proxy_->index(r, 0)).row());
    return out;
}

// Group rows give -1.
int DataGrid::recordRow(int viewRow) const {
    const int r = groups_->sourceRowOf(viewRow);
    return r < 0 ? -1 : proxy_->mapToSource(proxy_->index(r, 0)).row();
}

// Returns -1 for a row out of range or filtered out; otherwise whatever the group model gives for
// that proxy row.
int DataGrid::viewRow(int recordRow) const {
    if (!source_ || recordRow < 0 || recordRow >= source_->rowCount())
        return -1;
    const int r = proxy_->mapFromSource(source_->index(recordRow, 0)).row();
    return r < 0 ? -1 : groups_->rowOfSource(r);
}

QString DataGrid::cellText(int viewRow, int viewColumn) const {
    return groups_->index(viewRow, viewColumn).data(Qt::DisplayRole).toString();
}

// ---------------------------------------------------------------------------------------------

void DataGrid::setGroupByBoxVisible(bool on) {
    // Asking for the state the box is already in does nothing.
    if (on == isGroupByBoxVisible())
        return;
    grouping_->setBoxVisible(on);
    if (on) {
        if (sheet_)
            grouping_->applyStyleSheet(*sheet_);
        grouping_->box()->setCaptions(groupFields());
    }
    updateGeometries();
}

bool DataGrid::isGroupByBoxVisible() const {
    return grouping_->box() != nullptr;
}

GridGroupBox* DataGrid::groupByBox() const {
    return grouping_->box();
}

// The box shows captions rather than field names, and applyColumns hides the columns that are now
// grouped.
void DataGrid::setGroupFields(const QStringList& fieldNames) {
    groups_->setGroupFields(fieldNames);
    if (GridGroupBox* box = grouping_->box()) {
        QStringList captions;
        for (const QString& f : fieldNames)
            captions << captionOf(f);
        box->setCaptions(captions);
    }
    applyColumns();
}

QStringList DataGrid::groupFields() const {
    return groups_->groupFields();
}

bool DataGrid::isGroupRow(int viewRow) const {
    return groups_->isGroupRow(viewRow);
}

bool DataGrid::isGroupExpanded(int viewRow) const {
    return groups_->isExpanded(viewRow);
}

// toggling_ stops the model-change handler from selecting the record's row again, so expanding
// leaves the current row on the group row.
void DataGrid::setGroupExpanded(int viewRow, bool expanded) {
    // The current row stays where it is (on the group row), unless the group that holds the
    // current record collapses: its row becomes the current row.
    toggling_ = true;
    groups_->setExpanded(viewRow, expanded);
    toggling_ = false;
    if (data::RecordSet* rs = recordSet(); rs && !expanded)
        selectRecordRow(rs->currentRow());
}

void DataGrid::expandAllGroups() {
    groups_->expandAll();
}

void DataGrid::toggleGroup(int viewRow) {
    setGroupExpanded(viewRow, !isGroupExpanded(viewRow));
}

// Falls back from the column's caption to the model's header text, and then to the field name
// itself.
QString DataGrid::captionOf(const QString& fieldName) const {
    const GridColumn* c = columnByField(fieldName);
    if (c && !c->caption_.isEmpty())
        return c->caption_;
    const int l = source_ ? source_->columnOf(fieldName) : -1;
    const QString caption =
        l < 0 ? QString() : groups_->headerData(l, Qt::Horizontal, Qt::DisplayRole).toString();
    return caption.isEmpty() ? fieldName : caption;
}

// Hidden columns never group. Without GridColumns any shown column can group; with them, only a
// sortable one.
bool DataGrid::canGroupBy(int logical) const {
    if (!source_ || logical < 0 || isColumnHidden(logical))
        return false;
    const GridColumn* c = columnAt(logical);
    // Columns the grid does not sort (the tick column) do not group either.
    return c ? c->sortable_ : columns_.isEmpty();
}

// Group rows are drawn by the group-row delegate, whatever delegate their columns have.
QAbstractItemDelegate* DataGrid::itemDelegateForIndex(const QModelIndex& index) const {
    if (index.isValid() && groups_->isGroupRow(index.row()))
        return groupRows_;
    return QTableView::itemDelegateForIndex(index);
}

// The toggle's hit area is widened by 3 px on each side; its position depends on the group's
// level.
void DataGrid::mousePressEvent(QMouseEvent* event) {
    const QModelIndex i = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && i.isValid() && isGroupRow(i.row())) {
        const QRect toggle = GridGroupRowDelegate::toggleRect(
            visualRect(i), i.data(GridGroupModel::GroupLevelRole).toInt());
        if (toggle.adjusted(-3, -3, 3, 3).contains(event->position().toPoint())) {
            setCurrentIndex(i);
            toggleGroup(i.row());
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

// Double-clicking anywhere on a group row toggles it instead of starting an edit.
void DataGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex i = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && i.isValid() && isGroupRow(i.row())) {
        toggleGroup(i.row());
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

// The editor's data is committed before it is closed. Focus returns to the grid even when no
// editor was found in the focus chain.
void DataGrid::closeCellEditor() {
    if (state() != EditingState)
        return;
    // The editor is the viewport's child that holds the focus (or holds the control that does).
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (w->parentWidget() == viewport()) {
            commitData(w);
            closeEditor(w, QAbstractItemDelegate::NoHint);
            break;
        }
    }
    setFocus(Qt::OtherFocusReason);
}

// sheet_ is kept so a group-by box shown later gets the same style. Row height follows the content
// font plus 6 px.
void DataGrid::applyStyleSheet(const StyleSheet& sheet) {
    sheet_ = sheet;
    sheet.applyTo(*this);
    groupRows_->setGroupStyle(sheet.group);
    if (isGroupByBoxVisible()) {
        grouping_->applyStyleSheet(sheet);
        updateGeometries();
    }
    verticalHeader()->setDefaultSectionSize(QFontMetrics(sheet.content.font).height() + 6);
    // The titles' font may have changed the widths they need.
    applyColumns();
}

GridHeader* DataGrid::titles() const {
    return static_cast<GridHeader*>(horizontalHeader());
}

// Ignored while the grid moves the view itself (syncing_), while the model changes, or when only
// the column changed. A group row maps to no record.
void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (syncing_ || modelChanging_ > 0 || !source_ || !current.isValid())
        return;
    if (previous.isValid() && previous.row() == current.row())
        return;
    data::RecordSet* rs = recordSet();
    const int src = recordRow(current.row()); // a group row moves no record
    if (!rs || src < 0 || rs->currentRow() == src)
        return;
    // setCurrentRow may run any code through the record set, so self checks that the grid still
    // exists before it is used again.
    QPointer<DataGrid> self(this);
    guarded([&] { source_->setCurrentRow(src); });
    if (self && rs->currentRow() != src) {
        // The record set refused to move (a post was refused): back to its row.
        QMetaObject::invokeMethod(
            this, [this] { selectRecordRow(recordSet() ? recordSet()->currentRow() : -1); },
            Qt::QueuedConnection);
    }
}

// reveal makes the group model show the record's row so it can be selected.
void DataGrid::followRecordSet(int row) {
    selectRecordRow(row, true);
}

// Does nothing for a row out of range, a filtered-out row, or one not shown. The current column is
// kept if visible, otherwise the first visible one, otherwise 0.
void DataGrid::selectRecordRow(int row, bool reveal) {
    if (!source_ || syncing_ || row < 0 || row >= source_->rowCount())
        return;
    const int filtered = proxy_->mapFromSource(source_->index(row, 0)).row();
    if (filtered < 0)
        return;
    if (reveal)
        groups_->reveal(filtered);
    const int vr = groups_->shownRowOf(filtered);
    if (vr < 0)
        return;
    QModelIndex cur = currentIndex();
    int col = cur.isValid() ? cur.column() : -1;
    if (col < 0 || isColumnHidden(col)) {
        const QList<int> cols = visibleColumns();
        col = cols.isEmpty() ? 0 : cols.first();
    }
    // Selecting the same cell again is skipped, so no needless currentChanged fires.
    if (cur.isValid() && cur.row() == vr && cur.column() == col)
        return;
    // syncing_ keeps the resulting currentChanged from moving the record set back.
    syncing_ = true;
    selectionModel()->setCurrentIndex(groups_->index(vr, col), QItemSelectionModel::ClearAndSelect |
                                                                   QItemSelectionModel::Rows);
    syncing_ = false;
}

} // namespace korbe::ui
