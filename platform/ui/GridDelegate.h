#pragma once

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

} // namespace korbe::ui
