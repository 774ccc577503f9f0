/*
 * Draws a grid's titles flat once colours are set, and turns a left press on a title into a drag
 * when a group-by box is present. The press records the section and the point. Each move past the
 * start-drag distance then emits titleDragged instead of the header's own handling. The release
 * emits titleDropped after ending the header's press away from every title. The box sits in the
 * header's top viewport margin, and setGroupBox, sizeHint and resizeEvent all size it from
 * boxHeight, so the margin, the hint and the box's geometry agree.
 */
#include "platform/ui/GridHeader.h"

#include "platform/ui/GridGroupBox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

namespace korbe::ui {

GridHeader::GridHeader(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent) {}

// Reparents the box into the header and reserves its height as the top viewport margin, so the
// titles are drawn below it; with null the margin goes back to zero. updateGeometry makes the
// owning view ask for sizeHint again.
void GridHeader::setGroupBox(GridGroupBox* box) {
    box_ = box;
    if (box_) {
        box_->setParent(this);
        box_->show();
    }
    setViewportMargins(0, boxHeight(), 0, 0);
    if (box_)
        box_->setGeometry(0, 0, width(), boxHeight());
    updateGeometry();
}

// Read from the box's own size hint on every call rather than stored, so a box whose font grows
// takes more room.
int GridHeader::boxHeight() const {
    return box_ ? box_->sizeHint().height() : 0;
}

// Adds the box's height so the view gives the header room for both the box and the titles.
QSize GridHeader::sizeHint() const {
    return QHeaderView::sizeHint() + QSize(0, boxHeight());
}

void GridHeader::resizeEvent(QResizeEvent* event) {
    QHeaderView::resizeEvent(event);
    // The box spans the header's full width and keeps its hinted height at the top.
    if (box_)
        box_->setGeometry(0, 0, width(), boxHeight());
}

void GridHeader::mousePressEvent(QMouseEvent* event) {
    // Cleared first, so a press without a box, with another button or outside every section leaves
    // no drag pending.
    dragSection_ = -1;
    dragging_ = false;
    const QPoint pos = event->position().toPoint();
    const int l = logicalIndexAt(pos);
    if (box_ && event->button() == Qt::LeftButton && l >= 0) {
        // Not on the edge that resizes the title.
        const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
        const int left = sectionViewportPosition(l);
        const bool edge = sectionResizeMode(l) == Interactive &&
                          (pos.x() < left + grip || pos.x() >= left + sectionSize(l) - grip);
        if (!edge) {
            dragSection_ = l;
            pressPos_ = pos;
        }
    }
    // Always forwarded, so the header still handles selection, sort clicks and resizing.
    QHeaderView::mousePressEvent(event);
}

void GridHeader::mouseMoveEvent(QMouseEvent* event) {
    // The drag begins only once the mouse has moved the start-drag distance (Manhattan length)
    // from the press. From then on each move emits titleDragged and returns early, skipping the
    // header's own move handling.
    if (dragSection_ >= 0 && (event->buttons() & Qt::LeftButton)) {
        if (!dragging_ && (event->position().toPoint() - pressPos_).manhattanLength() >=
                              QApplication::startDragDistance())
            dragging_ = true;
        if (dragging_) {
            Q_EMIT titleDragged(dragSection_, event->globalPosition().toPoint());
            return;
        }
    }
    QHeaderView::mouseMoveEvent(event);
}

void GridHeader::mouseReleaseEvent(QMouseEvent* event) {
    // The drag state is taken and cleared before anything else, so the next press starts fresh.
    const int section = dragSection_;
    const bool dropped = dragging_;
    dragSection_ = -1;
    dragging_ = false;
    // A release without a drag is an ordinary click and goes to the header unchanged.
    if (!dropped) {
        QHeaderView::mouseReleaseEvent(event);
        return;
    }
    // The header's own press ends away from every title: a drag is no click.
    QMouseEvent away(QEvent::MouseButtonRelease, QPointF(-1, -1), event->globalPosition(),
                     event->button(), event->buttons(), event->modifiers());
    QHeaderView::mouseReleaseEvent(&away);
    // Emitted after the header has finished its press, with the section captured before the reset.
    Q_EMIT titleDropped(section, event->globalPosition().toPoint());
}

// An invalid background leaves the header plain, since isFlat tests the background's validity.
void GridHeader::setColours(const QColor& background, const QColor& text, const QColor& border) {
    background_ = background;
    text_ = text;
    border_ = border;
    // The sections grow by the border and padding: the header measures them again.
    if (count() > 0)
        headerDataChanged(orientation(), 0, count() - 1);
    viewport()->update();
}

// Flat sections add one border pixel on each side and padding above and below only. For example,
// 60×20 contents become 62×26.
QSize GridHeader::sectionSizeFromContents(int logicalIndex) const {
    const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (!isFlat())
        return size;
    return size + QSize(2 * Border, 2 * (Border + Padding));
}

// Flat headers use the text advance plus border and padding on both sides, so a 50-pixel caption
// needs 56. Plain headers use the style's section size for the caption alone.
int GridHeader::titleWidth(int logicalIndex) const {
    const QString caption =
        model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString()
                : QString();
    if (caption.isEmpty())
        return 0;
    if (isFlat())
        return fontMetrics().horizontalAdvance(caption) + 2 * (Border + Padding);
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.section = logicalIndex;
    opt.text = caption;
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this).width();
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!isFlat()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    if (!rect.isValid())
        return;
    // The border comes from filling the whole rect in the border colour, then the inside, one
    // pixel in, in the background colour.
    painter->fillRect(rect, border_);
    const QRect inside = rect.adjusted(Border, Border, -Border, -Border);
    painter->fillRect(inside, background_);
    QRect text = inside.adjusted(Padding, Padding, -Padding, -Padding);

    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex) {
        // The arrow points the way the rows go, as the desktop style draws it.
        QStyleOptionHeader arrow;
        initStyleOption(&arrow);
        arrow.section = logicalIndex;
        arrow.sortIndicator = sortIndicatorOrder() == Qt::AscendingOrder
                                  ? QStyleOptionHeader::SortDown
                                  : QStyleOptionHeader::SortUp;
        // The arrow takes a square of at most nine pixels at the right of the text area, centred
        // vertically, and the text then stops Padding+1 pixels left of it. For example, a text
        // area from x 10 to 89 and 14 high gives an arrow at x 81..89 and text ending at 78.
        const int side = qMin(text.height(), 9);
        arrow.rect =
            QRect(text.right() - side + 1, text.top() + (text.height() - side) / 2, side, side);
        style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, painter, this);
        text.setRight(arrow.rect.left() - Padding - 1);
    }
    const QString caption =
        model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString()
                : QString();
    // A section squeezed to no text width shows only its border and arrow.
    if (caption.isEmpty() || text.width() <= 0)
        return;
    // Pen and font are restored, so the painter is left as the header handed it over for the next
    // section.
    painter->save();
    painter->setPen(text_);
    painter->setFont(font());
    // The caption is elided in the header's elide mode to whatever room the arrow left.
    const QString shown = fontMetrics().elidedText(caption, textElideMode(), text.width());
    painter->drawText(text, int(defaultAlignment()) | Qt::TextSingleLine, shown);
    painter->restore();
}

} // namespace korbe::ui
