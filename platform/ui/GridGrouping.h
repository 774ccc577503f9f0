#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

class QLabel;

namespace korbe::ui {

class DataGrid;
class GridGroupBox;
class StyleSheet;

// How a grid shows its groups: group rows span the grid's shown columns, and a grid may carry a
// group-by box above its titles. A title dragged into the box groups the rows by its column (at
// the place it is dropped); a title of the box dragged elsewhere in the box changes place, and
// dragged out of it ungroups. While a title is dragged a copy of it follows the mouse and the
// box lights up when the mouse is over it.
class GridGrouping : public QObject {
    Q_OBJECT
public:
    explicit GridGrouping(DataGrid& grid);
    ~GridGrouping() override;

    void setBoxVisible(bool on);
    GridGroupBox* box() const { return box_; }
    // The box's colours and, with its font, its height.
    void applyStyleSheet(const StyleSheet& sheet);
    // Group rows span the grid from its first shown column; without groups no cell spans.
    void updateSpans();

private:
    void dragging(const QString& caption, const QPoint& globalPos);
    void titleDropped(int logical, const QPoint& globalPos);
    void boxItemDropped(int item, const QPoint& globalPos);
    void endDrag();

    DataGrid* grid_;
    GridGroupBox* box_ = nullptr;
    QLabel* ghost_ = nullptr; // the title being dragged
    bool spans_ = false;
};

} // namespace korbe::ui
