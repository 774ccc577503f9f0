#pragma once

#include <QColor>
#include <QHeaderView>

namespace korbe::ui {

// A grid's column titles (or row indicators). Plain, they are drawn by the desktop style; once a
// grid style sheet gives them colours, each section is drawn flat: one background, a one-pixel
// border, two pixels of padding, the caption in the text colour centred and cut short with "…"
// when it does not fit, the sort arrow at the right. Drawn here rather than through a widget
// style sheet, which the desktop style would parse again for every grid of every window.
class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit GridHeader(Qt::Orientation orientation, QWidget* parent = nullptr);

    void setColours(const QColor& background, const QColor& text, const QColor& border);
    bool isFlat() const { return background_.isValid(); }
    // The width a section needs to show its title whole (0 for a section without a title),
    // the sort arrow aside.
    int titleWidth(int logicalIndex) const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    static constexpr int Border = 1;
    static constexpr int Padding = 2;
    QColor background_, text_, border_;
};

} // namespace korbe::ui
