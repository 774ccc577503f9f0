/*
 * Turns a flat source of rows into a flat list of group rows and data rows, one level per group
 * field, and maps indexes between the two lists. rebuild reads each source row's field texts into
 * keys_. build then lays every node out in nodes_ in preorder: a group, then everything it holds,
 * up to its end. shownNodes picks the rows a view sees by skipping the insides of collapsed
 * groups, and shown_ and rowOfNode_ map rows and nodes both ways. Expanding or collapsing a group
 * inserts or removes only the rows involved, a grouped source change becomes one model reset, and
 * a layout change keeps persistent indexes by group key or by the row below.
 */
#include "platform/ui/GridGroupModel.h"

#include "platform/ui/GridFilterModel.h"

#include <QHash>
#include <QSortFilterProxyModel>

#include <algorithm>
#include <numeric>

namespace korbe::ui {

namespace {
// The header role under which the record set model names its fields.
constexpr int FieldNameRole = Qt::UserRole + 1;
// More changed rows than this are told as one range.
constexpr int RowsToldOneByOne = 64;
} // namespace

GridGroupModel::GridGroupModel(QObject* parent) : QAbstractProxyModel(parent) {}

// The reset spans the swap, so views never read the old source through maps that rebuild only
// makes afresh at the end. Every connection from the old source to this model is dropped before
// the new one is wired.
void GridGroupModel::setSourceModel(QAbstractItemModel* source) {
    beginResetModel();
    if (sourceModel())
        disconnect(sourceModel(), nullptr, this, nullptr);
    QAbstractProxyModel::setSourceModel(source);
    if (source)
        connectSource(source);
    rebuild();
    endResetModel();
}

// Only top-level source rows count, since the source is treated as a flat table; any signal with a
// valid parent is ignored.
void GridGroupModel::connectSource(QAbstractItemModel* s) {
    using M = QAbstractItemModel;
    connect(s, &M::rowsAboutToBeInserted, this, [this](const QModelIndex& p, int first, int last) {
        if (p.isValid())
            return;
        // Grouped, an insert can land anywhere among the groups, so it opens a reset. Ungrouped,
        // proxy rows equal source rows, so the same range is announced.
        if (isGrouped())
            aboutToChange();
        else
            beginInsertRows({}, first, last);
    });
    connect(s, &M::rowsInserted, this, [this](const QModelIndex& p) {
        if (p.isValid())
            return;
        // The end follows changing_ rather than isGrouped: after a grouped begin the counter is
        // above zero, and the reset is closed through changed().
        if (changing_ > 0)
            changed();
        else
            endInsertRows();
    });
    connect(s, &M::rowsAboutToBeRemoved, this, [this](const QModelIndex& p, int first, int last) {
        if (p.isValid())
            return;
        if (isGrouped())
            aboutToChange();
        else
            beginRemoveRows({}, first, last);
    });
    connect(s, &M::rowsRemoved, this, [this](const QModelIndex& p) {
        if (p.isValid())
            return;
        if (changing_ > 0)
            changed();
        else
            endRemoveRows();
    });
    // Moves and changes of columns are rare (a record set model resets instead): a reset.
    for (auto about : {&M::rowsAboutToBeMoved, &M::columnsAboutToBeMoved})
        connect(s, about, this, &GridGroupModel::aboutToChange);
    for (auto done : {&M::rowsMoved, &M::columnsMoved})
        connect(s, done, this, &GridGroupModel::changed);
    for (auto about : {&M::columnsAboutToBeInserted, &M::columnsAboutToBeRemoved})
        connect(s, about, this, &GridGroupModel::aboutToChange);
    for (auto done : {&M::columnsInserted, &M::columnsRemoved})
        connect(s, done, this, &GridGroupModel::changed);
    connect(s, &M::modelAboutToBeReset, this, &GridGroupModel::aboutToChange);
    connect(s, &M::modelReset, this, &GridGroupModel::changed);
    connect(s, &M::layoutAboutToBeChanged, this, &GridGroupModel::layoutAboutToChange);
    connect(s, &M::layoutChanged, this, &GridGroupModel::layoutDone);
    connect(s, &M::dataChanged, this, &GridGroupModel::sourceDataChanged);
    connect(s, &M::headerDataChanged, this, &GridGroupModel::headerDataChanged);
}

// A nesting counter: only the first of overlapping source changes opens the reset. For example, a
// modelAboutToBeReset during an open insert takes changing_ from 1 to 2.
void GridGroupModel::aboutToChange() {
    if (changing_++ == 0)
        beginResetModel();
}

void GridGroupModel::changed() {
    // An end with no counted begin is ignored. Otherwise only the last end, when changing_ returns
    // to 0, rebuilds the groups, so the rebuild sees the source after all nested changes.
    if (changing_ == 0 || --changing_ > 0)
        return;
    rebuild();
    endResetModel();
}

void GridGroupModel::layoutAboutToChange() {
    if (isGrouped()) {
        // A sort below reorders the rows even when nothing moves (each posted row is sorted
        // again): the groups are made again only when the order changed.
        layoutBelow_ = sourceRowsBelow();
        return;
    }
    // Ungrouped, the usual remap: each persistent index is remembered as a persistent index into
    // the source, which Qt moves with the source's rows, and layoutDone maps it back.
    Q_EMIT layoutAboutToBeChanged();
    layoutProxies_ = persistentIndexList();
    layoutSources_.clear();
    for (const QModelIndex& i : std::as_const(layoutProxies_))
        layoutSources_ << QPersistentModelIndex(mapToSource(i));
}

// Grouped, layoutAboutToChange announced nothing. When the order below is known (the source is a
// proxy) and unchanged, this returns without any signal; otherwise the announcement is made here,
// before the groups change.
void GridGroupModel::layoutDone() {
    QModelIndexList now;
    if (!isGrouped()) {
        for (int i = 0; i < layoutProxies_.size(); ++i)
            now << mapFromSource(layoutSources_.at(i));
    } else {
        const std::vector<int> below = sourceRowsBelow();
        if (!below.empty() && below == layoutBelow_)
            return;
        Q_EMIT layoutAboutToBeChanged();
        // Each persistent row by what it showed: a group by its key, a data row by the row below
        // the source (the source's own rows are in their new order already).
        layoutProxies_ = persistentIndexList();
        QStringList keys;
        QList<int> rowsBelow;
        // sourceRowOf still reads the old shown_ here. The old source row indexes layoutBelow_,
        // the order from before the change, giving a row of the model below that the sort does not
        // renumber.
        for (const QModelIndex& i : std::as_const(layoutProxies_)) {
            const Node* g = groupNode(i.row());
            const int s = g ? -1 : sourceRowOf(i.row());
            keys << (g ? g->key : QString());
            rowsBelow << (s >= 0 && s < int(layoutBelow_.size()) ? layoutBelow_[size_t(s)] : -1);
        }
        rebuild();
        auto* proxy = qobject_cast<QAbstractProxyModel*>(sourceModel());
        for (int i = 0; i < layoutProxies_.size(); ++i) {
            int row = -1;
            // A group is found again by its key, in a linear search of the rows now shown. A data
            // row maps its row below forward through the proxy's new order. A row not found, such
            // as a data row inside a collapsed group, becomes an invalid index.
            if (!keys.at(i).isEmpty()) {
                for (int r = 0; r < int(shown_.size()) && row < 0; ++r)
                    if (nodes_[size_t(shown_[size_t(r)])].key == keys.at(i))
                        row = r;
            } else if (rowsBelow.at(i) >= 0 && proxy) {
                row = rowOfSource(
                    proxy->mapFromSource(proxy->sourceModel()->index(rowsBelow.at(i), 0)).row());
            }
            now << (row < 0 ? QModelIndex() : index(row, layoutProxies_.at(i).column()));
        }
    }
    changePersistentIndexList(layoutProxies_, now);
    layoutProxies_.clear();
    layoutSources_.clear();
    Q_EMIT layoutChanged();
}

void GridGroupModel::sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                       const QList<int>& roles) {
    // Without groups the change is passed on range for range. With groups, each changed row's
    // texts are compared with keys_, and the first one that differs schedules a single regroup.
    if (!topLeft.isValid() || topLeft.parent().isValid())
        return;
    const int first = topLeft.row(), last = bottomRight.row();
    if (!isGrouped()) {
        Q_EMIT dataChanged(index(first, topLeft.column()), index(last, bottomRight.column()),
                           roles);
        return;
    }
    // A row whose grouped value changed goes to its new group once the current event is over
    // (an editor may be storing the value right now).
    for (int r = first; r <= last && !regroupPending_; ++r) {
        // The bound check covers rows that keys_ does not hold.
        if (r < int(keys_.size()) && keysOf(r) != keys_[size_t(r)]) {
            regroupPending_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Skipped when a source reset is open, because its changed() rebuilds and
                    // clears the flag, or when a rebuild in between has already cleared it.
                    if (!regroupPending_ || changing_ > 0)
                        return;
                    beginResetModel();
                    rebuild();
                    endResetModel();
                },
                Qt::QueuedConnection);
        }
    }
    // When last - first is 64 or more (65 rows and up), one dataChanged covers every shown row
    // instead of one signal per row.
    if (last - first >= RowsToldOneByOne) {
        if (!shown_.empty())
            Q_EMIT dataChanged(index(0, topLeft.column()),
                               index(int(shown_.size()) - 1, bottomRight.column()), roles);
        return;
    }
    // Rows hidden in collapsed groups map to -1 and are not told.
    for (int r = first; r <= last; ++r) {
        const int row = rowOfSource(r);
        if (row >= 0)
            Q_EMIT dataChanged(index(row, topLeft.column()), index(row, bottomRight.column()),
                               roles);
    }
}

// ---------------------------------------------------------------------------------------------

void GridGroupModel::setGroupFields(const QStringList& fields) {
    // An equal list changes nothing, so expanded groups stay open. Any other list resets the model
    // and empties expanded_, so every group starts collapsed.
    if (fields == fields_)
        return;
    beginResetModel();
    fields_ = fields;
    expanded_.clear();
    rebuild();
    endResetModel();
}

QStringList GridGroupModel::keysOf(int sourceRow) const {
    QStringList out;
    out.reserve(columns_.size());
    for (int c : columns_)
        out << (c < 0 ? QString() : sourceModel()->index(sourceRow, c).data().toString());
    return out;
}

std::vector<int> GridGroupModel::sourceRowsBelow() const {
    std::vector<int> out;
    auto* proxy = qobject_cast<QAbstractProxyModel*>(sourceModel());
    // Empty when the source is not a proxy, which layoutDone treats as an unknown order and always
    // regroups.
    if (!proxy)
        return out;
    const int n = proxy->rowCount();
    out.reserve(size_t(n));
    for (int r = 0; r < n; ++r)
        out.push_back(proxy->mapToSource(proxy->index(r, 0)).row());
    return out;
}

void GridGroupModel::rebuild() {
    // Cleared first, so a regroup already queued does nothing after this rebuild.
    regroupPending_ = false;
    nodes_.clear();
    keys_.clear();
    nodeOfSource_.clear();
    columns_.clear();
    QAbstractItemModel* s = sourceModel();
    if (!isGrouped() || !s) {
        setShown({});
        return;
    }
    // Each field is matched, ignoring case, against the source's FieldNameRole header. The first
    // matching column wins, and -1 marks a field with no column.
    for (const QString& f : std::as_const(fields_)) {
        int column = -1;
        for (int c = 0; c < s->columnCount() && column < 0; ++c)
            if (s->headerData(c, Qt::Horizontal, FieldNameRole)
                    .toString()
                    .compare(f, Qt::CaseInsensitive) == 0)
                column = c;
        columns_ << column;
    }
    const int n = s->rowCount();
    keys_.reserve(size_t(n));
    for (int r = 0; r < n; ++r)
        keys_.push_back(keysOf(r));
    std::vector<int> rows(static_cast<size_t>(n));
    std::iota(rows.begin(), rows.end(), 0);
    nodes_.reserve(size_t(n) + 16);
    // All source rows enter at level 0. The data nodes (level 0) are then indexed by their source
    // row for rowOfSource and reveal.
    build(rows, 0, -1, QString());
    nodeOfSource_.assign(size_t(n), -1);
    for (int i = 0; i < int(nodes_.size()); ++i)
        if (nodes_[size_t(i)].level == 0)
            nodeOfSource_[size_t(nodes_[size_t(i)].source)] = i;
    setShown(shownNodes());
}

void GridGroupModel::build(const std::vector<int>& rows, int level, int parent,
                           const QString& path) {
    // At the depth of the last field the rows become data nodes in the order given. Above it they
    // are split into groups, each pushed before its contents, and end is set once the recursion
    // returns.
    if (level == fields_.size()) {
        for (int r : rows) {
            Node n;
            n.source = r;
            n.parent = parent;
            nodes_.push_back(n);
        }
        return;
    }
    // The groups of this level in the order their first rows come, then by value.
    QHash<QString, int> groupOf;
    std::vector<std::vector<int>> members;
    // Example with City texts Oslo, Rome, Oslo for rows 0 to 2: groupOf gets Oslo→0 and Rome→1,
    // and members becomes {0, 2} and {1}.
    for (int r : rows) {
        const QString& text = keys_[size_t(r)].at(level);
        auto it = groupOf.constFind(text);
        if (it == groupOf.constEnd()) {
            it = groupOf.insert(text, int(members.size()));
            members.emplace_back();
        }
        members[size_t(*it)].push_back(r);
    }
    const int column = columns_.at(level);
    // Each group's value is read from its first row in the source's sort role. The order is
    // reversed only when the source is a QSortFilterProxyModel sorting descending by this very
    // column.
    auto* sorter = qobject_cast<QSortFilterProxyModel*>(sourceModel());
    const int role = sorter ? sorter->sortRole() : int(Qt::DisplayRole);
    const bool descending = sorter && column >= 0 && sorter->sortColumn() == column &&
                            sorter->sortOrder() == Qt::DescendingOrder;
    std::vector<QVariant> values;
    values.reserve(members.size());
    for (const auto& m : members)
        values.push_back(column < 0 ? QVariant()
                                    : sourceModel()->index(m.front(), column).data(role));
    std::vector<int> order(members.size());
    std::iota(order.begin(), order.end(), 0);
    // stable_sort keeps equal values in first-appearance order. In the example, Oslo before Rome
    // gives nodes Oslo (end 3), row 0, row 2, Rome (end 5), row 1.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return descending ? GridFilterModel::valueLess(values[size_t(b)], values[size_t(a)])
                          : GridFilterModel::valueLess(values[size_t(a)], values[size_t(b)]);
    });
    for (int g : order) {
        const std::vector<int>& m = members[size_t(g)];
        Node n;
        n.level = level + 1;
        n.parent = parent;
        n.count = int(m.size());
        n.text = keys_[size_t(m.front())].at(level);
        // The key appends this text to the parent's path after a separator character, so the same
        // text under different parents gives different keys. expanded_ keeps groups open across
        // rebuilds by these keys.
        n.key = path + QChar(0x1F) + n.text;
        const int at = int(nodes_.size());
        const QString key = n.key; // nodes_ grows below
        nodes_.push_back(std::move(n));
        build(m, level + 1, at, key);
        nodes_[size_t(at)].end = int(nodes_.size());
    }
}

std::vector<int> GridGroupModel::shownNodes() const {
    std::vector<int> out;
    out.reserve(nodes_.size());
    // A collapsed group is listed, but its contents are skipped by jumping to its end. In the
    // example, with nothing expanded this yields nodes 0 and 3; with Oslo expanded it yields 0, 1,
    // 2, 3.
    for (int i = 0; i < int(nodes_.size());) {
        const Node& n = nodes_[size_t(i)];
        out.push_back(i);
        i = n.level > 0 && !expanded_.contains(n.key) ? n.end : i + 1;
    }
    return out;
}

void GridGroupModel::setShown(std::vector<int> shown) {
    shown_ = std::move(shown);
    // rowOfNode_ is the inverse of shown_, with -1 for each hidden node.
    rowOfNode_.assign(nodes_.size(), -1);
    for (int r = 0; r < int(shown_.size()); ++r)
        rowOfNode_[size_t(shown_[size_t(r)])] = r;
}

const GridGroupModel::Node* GridGroupModel::groupNode(int row) const {
    // Null for a data row, for a row out of range and whenever the model is ungrouped.
    if (!isGrouped() || row < 0 || row >= int(shown_.size()))
        return nullptr;
    const Node& n = nodes_[size_t(shown_[size_t(row)])];
    return n.level > 0 ? &n : nullptr;
}

bool GridGroupModel::isGroupRow(int row) const {
    return groupNode(row) != nullptr;
}

int GridGroupModel::groupLevel(int row) const {
    const Node* g = groupNode(row);
    return g ? g->level : 0;
}

bool GridGroupModel::isExpanded(int row) const {
    const Node* g = groupNode(row);
    return g && expanded_.contains(g->key);
}

void GridGroupModel::setExpanded(int row, bool expanded) {
    const Node* g = groupNode(row);
    if (!g || expanded_.contains(g->key) == expanded)
        return;
    if (expanded)
        expanded_.insert(g->key);
    else
        expanded_.remove(g->key);
    // In preorder a group's contents follow it, so the rows that appear or vanish are exactly
    // those right after it. Collapsing Oslo in the example shrinks shown_ from 4 to 2, removing
    // rows 1 to 2. The group row then reports its new ExpandedRole.
    std::vector<int> next = shownNodes();
    const int more = int(next.size()) - int(shown_.size());
    if (more > 0) {
        beginInsertRows({}, row + 1, row + more);
        setShown(std::move(next));
        endInsertRows();
    } else if (more < 0) {
        beginRemoveRows({}, row + 1, row - more);
        setShown(std::move(next));
        endRemoveRows();
    }
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1), {ExpandedRole});
}

void GridGroupModel::expandAll() {
    // Opens every group with one reset rather than one insert per group. Nothing is signalled when
    // all groups were already open.
    bool more = false;
    for (const Node& n : nodes_)
        if (n.level > 0 && !expanded_.contains(n.key)) {
            expanded_.insert(n.key);
            more = true;
        }
    if (!more)
        return;
    beginResetModel();
    setShown(shownNodes());
    endResetModel();
}

void GridGroupModel::reveal(int sourceRow) {
    if (!isGrouped() || sourceRow < 0 || sourceRow >= int(nodeOfSource_.size()))
        return;
    // Closed groups are gathered innermost first and opened outermost first. An inner group has no
    // row (rowOfNode_ is -1) until its parents are open, and each setExpanded refreshes rowOfNode_
    // before the next lookup.
    QList<int> closed; // outermost last
    for (int g = nodes_[size_t(nodeOfSource_[size_t(sourceRow)])].parent; g >= 0;
         g = nodes_[size_t(g)].parent)
        if (!expanded_.contains(nodes_[size_t(g)].key))
            closed << g;
    for (auto it = closed.crbegin(); it != closed.crend(); ++it)
        setExpanded(rowOfNode_[size_t(*it)], true);
}

QList<int> GridGroupModel::sourceOrder() const {
    QList<int> out;
    if (!isGrouped()) {
        const int n = sourceModel() ? sourceModel()->rowCount() : 0;
        out.reserve(n);
        for (int r = 0; r < n; ++r)
            out << r;
        return out;
    }
    // Grouped, the data nodes in nodes_ order are the source rows as they would show with every
    // group expanded.
    out.reserve(int(nodeOfSource_.size()));
    for (const Node& n : nodes_)
        if (n.level == 0)
            out << n.source;
    return out;
}

int GridGroupModel::rowOfSource(int sourceRow) const {
    if (!isGrouped())
        return sourceModel() && sourceRow >= 0 && sourceRow < sourceModel()->rowCount() ? sourceRow
                                                                                        : -1;
    // Grouped, this also gives -1 for a source row hidden in a collapsed group.
    if (sourceRow < 0 || sourceRow >= int(nodeOfSource_.size()))
        return -1;
    return rowOfNode_[size_t(nodeOfSource_[size_t(sourceRow)])];
}

int GridGroupModel::shownRowOf(int sourceRow) const {
    if (!isGrouped() || sourceRow < 0 || sourceRow >= int(nodeOfSource_.size()))
        return rowOfSource(sourceRow);
    // Climbs from the data node to the nearest shown ancestor. Outermost groups are always in
    // shown_, so a grouped row in range always finds a row. Example: row 2 inside a collapsed Oslo
    // gives Oslo's row 0.
    int node = nodeOfSource_[size_t(sourceRow)];
    while (node >= 0 && rowOfNode_[size_t(node)] < 0)
        node = nodes_[size_t(node)].parent;
    return node < 0 ? -1 : rowOfNode_[size_t(node)];
}

int GridGroupModel::sourceRowOf(int row) const {
    if (row < 0 || row >= rowCount())
        return -1;
    if (!isGrouped())
        return row;
    // A group row gives its node's source, which stays -1.
    return nodes_[size_t(shown_[size_t(row)])].source;
}

QString GridGroupModel::groupText(const Node& node) const {
    // The caption is the column's display header, or else the field name as given; the example's
    // first group reads "City: Oslo (2)".
    const int column = columns_.value(node.level - 1, -1);
    QString caption =
        column < 0 ? QString() : sourceModel()->headerData(column, Qt::Horizontal).toString();
    if (caption.isEmpty())
        caption = fields_.value(node.level - 1);
    return QStringLiteral("%1: %2 (%3)").arg(caption, node.text).arg(node.count);
}

// ---------------------------------------------------------------------------------------------

QModelIndex GridGroupModel::index(int row, int column, const QModelIndex& parent) const {
    // Rows and columns form one flat table with no parents.
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex GridGroupModel::parent(const QModelIndex&) const {
    return {};
}

int GridGroupModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !sourceModel())
        return 0;
    return isGrouped() ? int(shown_.size()) : sourceModel()->rowCount();
}

int GridGroupModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !sourceModel())
        return 0;
    return sourceModel()->columnCount();
}

bool GridGroupModel::hasChildren(const QModelIndex& parent) const {
    return !parent.isValid() && rowCount() > 0;
}

// A group row maps to an invalid source index.
QModelIndex GridGroupModel::mapToSource(const QModelIndex& proxyIndex) const {
    if (!proxyIndex.isValid() || !sourceModel())
        return {};
    const int s = sourceRowOf(proxyIndex.row());
    return s < 0 ? QModelIndex() : sourceModel()->index(s, proxyIndex.column());
}

QModelIndex GridGroupModel::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid())
        return {};
    const int row = rowOfSource(sourceIndex.row());
    return row < 0 ? QModelIndex() : index(row, sourceIndex.column());
}

QVariant GridGroupModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    // Group rows answer only the display, tooltip, level and expanded roles. Data rows read the
    // source through the proxy's mapping.
    if (const Node* g = groupNode(index.row())) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return groupText(*g);
        case GroupLevelRole:
            return g->level;
        case ExpandedRole:
            return expanded_.contains(g->key);
        default:
            return {};
        }
    }
    return QAbstractProxyModel::data(index, role);
}

void GridGroupModel::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const {
    // A data row hands the whole span to the source in one call. Group rows and invalid indexes
    // are filled role by role from data().
    const QModelIndex source =
        index.isValid() && !isGroupRow(index.row()) ? mapToSource(index) : QModelIndex();
    if (source.isValid()) {
        sourceModel()->multiData(source, roleDataSpan);
        return;
    }
    for (QModelRoleData& d : roleDataSpan)
        d.setData(data(index, d.role()));
}

bool GridGroupModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Group rows reject edits; only data rows reach the source.
    if (!index.isValid() || isGroupRow(index.row()))
        return false;
    return QAbstractProxyModel::setData(index, value, role);
}

Qt::ItemFlags GridGroupModel::flags(const QModelIndex& index) const {
    // Group rows can be selected but not edited, whatever the source allows.
    if (index.isValid() && isGroupRow(index.row()))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return QAbstractProxyModel::flags(index);
}

QVariant GridGroupModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (!sourceModel())
        return {};
    if (orientation == Qt::Horizontal)
        return sourceModel()->headerData(section, orientation, role);
    // Vertical headers number the shown rows from 1, group rows included, rather than the source
    // rows.
    return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
}

QModelIndex GridGroupModel::buddy(const QModelIndex& index) const {
    // Each cell is its own buddy, instead of taking the source's buddy through the mapping.
    return index;
}

} // namespace korbe::ui
