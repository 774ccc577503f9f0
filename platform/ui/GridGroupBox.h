#pragma once

#include "platform/ui/StyleSheet.h"

#include <QStringList>
#include <QWidget>

namespace korbe::ui {

// The group-by box above a grid's column titles: it shows the titles of the columns the rows
// are grouped by, outermost first, or, with none, the hint to drag a title here. Its titles are
// dragged out of it (itemDragged while moving, itemDropped at the release); where they land is
// the grid's to decide.
class GridGroupBox : public QWidget {
    Q_OBJECT
public:
    explicit GridGroupBox(QWidget* parent = nullptr);

    // The text the empty box shows.
    static QString hint();

    void setCaptions(const QStringList& captions);
    const QStringList& captions() const { return captions_; }
    // The box's colours and font, and those of the titles in it (the column titles').
    void setColours(const GridStyle& box, const QColor& titleBackground, const QColor& titleText,
                    const QColor& border);
    // A title is being dragged over the box: it shows where the title would go.
    void setDropHighlight(bool on);

    QRect itemRect(int item) const;
    int itemAt(const QPoint& pos) const;
    // Where a title dropped at pos goes among the box's titles.
    int insertionIndex(const QPoint& pos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void itemDragged(int item, const QPoint& globalPos);
    void itemDropped(int item, const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static constexpr int Margin = 5;
    static constexpr int Gap = 6;
    static constexpr int Border = 1;
    static constexpr int Padding = 3;

    QStringList captions_;
    GridStyle box_;
    QColor titleBackground_, titleText_, border_;
    bool highlight_ = false;
    int pressed_ = -1;
    QPoint pressPos_;
    bool dragging_ = false;
};

} // namespace korbe::ui
