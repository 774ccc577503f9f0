#include "platform/ui/GridHeader.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace korbe::ui {

GridHeader::GridHeader(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent) {}

void GridHeader::setColours(const QColor& background, const QColor& text, const QColor& border) {
    background_ = background;
    text_ = text;
    border_ = border;
    // The sections grow by the border and padding: the header measures them again.
    if (count() > 0)
        headerDataChanged(orientation(), 0, count() - 1);
    viewport()->update();
}

QSize GridHeader::sectionSizeFromContents(int logicalIndex) const {
    const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (!isFlat())
        return size;
    return size + QSize(2 * Border, 2 * (Border + Padding));
}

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
        const int side = qMin(text.height(), 9);
        arrow.rect =
            QRect(text.right() - side + 1, text.top() + (text.height() - side) / 2, side, side);
        style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, painter, this);
        text.setRight(arrow.rect.left() - Padding - 1);
    }
    const QString caption =
        model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString()
                : QString();
    if (caption.isEmpty() || text.width() <= 0)
        return;
    painter->save();
    painter->setPen(text_);
    painter->setFont(font());
    const QString shown = fontMetrics().elidedText(caption, textElideMode(), text.width());
    painter->drawText(text, int(defaultAlignment()) | Qt::TextSingleLine, shown);
    painter->restore();
}

} // namespace korbe::ui
