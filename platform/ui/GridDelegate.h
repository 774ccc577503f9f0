#pragma once

#include "platform/ui/StyleSheet.h"

#include <QStyledItemDelegate>

namespace korbe::ui {

class GridColumn;

// The cell editors of a grid column: check box (toggled in place), drop-down lookup, combo box,
// date edit, and text with upper case and a search button; a typed text is no longer than the
// field's column holds. A value chosen or typed is stored through the model and told to the
// column (`valueChosen`), and posted at once when the column says so.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(GridColumn* column, QObject* parent) : QStyledItemDelegate(parent), col_(column) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    // A value was picked in a drop-down: store it, close the editor and, when the column says
    // so, post the record at once.
    void chosen(QWidget* editor);
    // Posts the edited record when the column posts on a choice.
    void postOnChoice() const;

    GridColumn* col_;
};

// The group rows of a grid, across its width: the sheet's group colours (the selection's on the
// current row), a box with "+" (collapsed) or "-" (expanded) indented by the group's level, and
// the group's text.
class GridGroupRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setGroupStyle(const GridStyle& style) { style_ = style; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // Where the +/- box of a group row of a level lies in the row.
    static QRect toggleRect(const QRect& row, int level);

private:
    static constexpr int Indent = 16;
    GridStyle style_ = StyleSheet::standard().group;
};

} // namespace korbe::ui
