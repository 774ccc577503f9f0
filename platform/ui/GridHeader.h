#pragma once

#include <QColor>
#include <QHeaderView>

namespace korbe::ui {

// A grid's column titles (or row indicators). Plain, they are drawn by the desktop style; once a
// grid style sheet gives them colours, each section is drawn flat: one background, a one-pixel
// border, two pixels of padding, the caption in the text colour centred and cut short with "…"
// when it does not fit, the sort arrow at the right. Drawn here rather than through a widget
// style sheet, which the desktop style would parse again for every grid of every window.
//
// A grid with a group-by box carries it above the titles, in the header's own top margin; a
// title is then dragged with the mouse (titleDragged while moving, titleDropped at the release,
// which is not a click), and the grid decides what the drop means.
class GridGroupBox;

class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit GridHeader(Qt::Orientation orientation, QWidget* parent = nullptr);

    // The group-by box above the titles (null: none).
    void setGroupBox(GridGroupBox* box);
    GridGroupBox* groupBox() const { return box_; }
    QSize sizeHint() const override;

    void setColours(const QColor& background, const QColor& text, const QColor& border);
    bool isFlat() const { return background_.isValid(); }
    // The width a section needs to show its title whole (0 for a section without a title),
    // the sort arrow aside.
    int titleWidth(int logicalIndex) const;

Q_SIGNALS:
    void titleDragged(int logicalIndex, const QPoint& globalPos);
    void titleDropped(int logicalIndex, const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    static constexpr int Border = 1;
    static constexpr int Padding = 2;
    int boxHeight() const;

    QColor background_, text_, border_;
    GridGroupBox* box_ = nullptr;
    int dragSection_ = -1; // the title pressed, which a move turns into a drag
    QPoint pressPos_;
    bool dragging_ = false;
};

} // namespace korbe::ui
