#pragma once

#include <QAbstractProxyModel>
#include <QPersistentModelIndex>
#include <QSet>
#include <QStringList>

#include <vector>

namespace korbe::ui {

// The grid's grouping layer, over its sort and filter layer. With fields to group by, the rows
// are gathered under group rows, one level per field in the order given: the groups of a level
// in the order of their value (descending when the rows are sorted descending by that field),
// the rows of a group in the order below. A group stands for the rows whose shown text of the
// field is the same; it starts collapsed, and a collapsed group hides what it holds. Without
// fields the rows pass through unchanged, with the signals of the layer below.
class GridGroupModel : public QAbstractProxyModel {
    Q_OBJECT
public:
    // A group row answers its level (1 for the outermost) and whether it is expanded; a data
    // row answers nothing.
    static constexpr int GroupLevelRole = Qt::UserRole + 0x4701;
    static constexpr int ExpandedRole = Qt::UserRole + 0x4702;

    explicit GridGroupModel(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* source) override;

    // The fields to group by, outermost first (names as the source's FieldNameRole header
    // gives them, any case); a change collapses every group.
    void setGroupFields(const QStringList& fields);
    const QStringList& groupFields() const { return fields_; }
    bool isGrouped() const { return !fields_.isEmpty(); }

    bool isGroupRow(int row) const;
    int groupLevel(int row) const; // 0 for a data row
    bool isExpanded(int row) const;
    void setExpanded(int row, bool expanded);
    void expandAll();
    // Expands the groups that hold a source row.
    void reveal(int sourceRow);

    // The source rows in the order shown, those of collapsed groups included.
    QList<int> sourceOrder() const;
    // The row showing a source row (-1 when hidden in a collapsed group or absent), and the
    // source row of a row (-1 for a group row).
    int rowOfSource(int sourceRow) const;
    int sourceRowOf(int row) const;
    // The row that shows a source row: its own, or that of the collapsed group hiding it.
    int shownRowOf(int sourceRow) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QModelIndex buddy(const QModelIndex& index) const override;

private:
    // A group or a data row, in the order shown with every group expanded. A group's rows and
    // subgroups follow it, up to `end`.
    struct Node {
        int level = 0;   // 0: data row
        int source = -1; // data row: its source row
        int parent = -1; // the group holding it
        int end = 0;     // group: the index after its last descendant
        int count = 0;   // group: its data rows
        QString text;    // group: the field's shown text
        QString key;     // group: the texts of its path
    };

    void connectSource(QAbstractItemModel* source);
    // A change of the source's rows: passed on as it is without groups, a reset with them.
    void aboutToChange();
    void changed();
    void layoutAboutToChange();
    void layoutDone();
    void sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                           const QList<int>& roles);
    void rebuild();
    void build(const std::vector<int>& rows, int level, int parent, const QString& path);
    std::vector<int> shownNodes() const;
    void setShown(std::vector<int> shown);
    const Node* groupNode(int row) const;
    QString groupText(const Node& node) const;
    QStringList keysOf(int sourceRow) const;
    // The rows below the source, when the source is itself a proxy (the order a sort gives).
    std::vector<int> sourceRowsBelow() const;

    QStringList fields_;
    QList<int> columns_;            // source column of each group field (-1: absent)
    std::vector<Node> nodes_;       // grouped: every node
    std::vector<int> shown_;        // grouped: the node of each row
    std::vector<int> rowOfNode_;    // grouped: the row of each node (-1: hidden)
    std::vector<int> nodeOfSource_; // grouped: the node of each source row
    std::vector<QStringList> keys_; // grouped: each source row's texts of the group fields
    QSet<QString> expanded_;        // keys of the expanded groups
    int changing_ = 0;              // the source is changing and the groups are reset after
    bool regroupPending_ = false;   // a field's value changed: the groups are made again
    // Across a change of the source's layout: the persistent rows and, without groups, their
    // source rows; with groups, the order of the rows below the source before the change.
    QModelIndexList layoutProxies_;
    QList<QPersistentModelIndex> layoutSources_;
    std::vector<int> layoutBelow_;
};

} // namespace korbe::ui
