/*
 * Shows the grid's group-by levels as a row of framed captions joined by lines, or a hint text
 * when there are none, and reports drags of those captions. Geometry is worked out on demand:
 * itemRect lays the captions out left to right from Margin with Gap between them, and itemAt and
 * insertionIndex use it for hit tests. A left press on a caption records it, movement past the
 * start-drag distance turns that into a drag emitting itemDragged with the global position, and a
 * left release during a drag emits itemDropped; setDropHighlight lets the owner mark the box as a
 * drop target.
 */
#include "platform/ui/GridGroupBox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace korbe::ui {

GridGroupBox::GridGroupBox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("GroupByBox"));
    // Starts with the standard sheet's colours; setColours can replace them later.
    setColours(StyleSheet::standard().groupByBox, StyleSheet::standard().header.background,
               QApplication::palette().color(QPalette::WindowText),
               StyleSheet::standard().footer.background);
}

QString GridGroupBox::hint() {
    return QStringLiteral("Arraste aqui o título de uma coluna para agrupar por ela");
}

void GridGroupBox::setCaptions(const QStringList& captions) {
    captions_ = captions;
    update();
}

void GridGroupBox::setColours(const GridStyle& box, const QColor& titleBackground,
                              const QColor& titleText, const QColor& border) {
    box_ = box;
    titleBackground_ = titleBackground;
    titleText_ = titleText;
    border_ = border;
    // The font sets the box's size, so the geometry is updated as well as repainted.
    setFont(box.font);
    updateGeometry();
    update();
}

void GridGroupBox::setDropHighlight(bool on) {
    if (highlight_ == on)
        return;
    highlight_ = on;
    update();
}

QSize GridGroupBox::sizeHint() const {
    // Wide enough for the hint and tall enough for one caption with its border and padding.
    return {2 * Margin + fontMetrics().horizontalAdvance(hint()),
            2 * Margin + fontMetrics().height() + 2 * (Border + Padding)};
}

QRect GridGroupBox::itemRect(int item) const {
    if (item < 0 || item >= captions_.size())
        return {};
    const int h = fontMetrics().height() + 2 * (Border + Padding);
    int x = Margin;
    // The loop has no bound of its own; the range check above makes it stop at item. Each caption
    // is its text width plus border and double padding on both sides, so item 1 starts at Margin +
    // width of caption 0 + Gap.
    for (int i = 0;; ++i) {
        const int w = fontMetrics().horizontalAdvance(captions_.at(i)) + 2 * (Border + 2 * Padding);
        if (i == item)
            return {x, Margin, w, h};
        x += w + Gap;
    }
}

int GridGroupBox::itemAt(const QPoint& pos) const {
    for (int i = 0; i < captions_.size(); ++i)
        if (itemRect(i).contains(pos))
            return i;
    return -1;
}

int GridGroupBox::insertionIndex(const QPoint& pos) const {
    int i = 0;
    // Counts the captions whose centre lies left of pos, so a drop past a caption's middle goes
    // after it: a point between the centres of captions 0 and 1 gives 1.
    while (i < captions_.size() && pos.x() > itemRect(i).center().x())
        ++i;
    return i;
}

void GridGroupBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), box_.background);
    if (highlight_) {
        p.setPen(QPen(box_.text, 1, Qt::DotLine));
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }
    p.setFont(font());
    if (captions_.isEmpty()) {
        p.setPen(box_.text);
        p.drawText(rect().adjusted(Margin, 0, -Margin, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   hint());
        return;
    }
    for (int i = 0; i < captions_.size(); ++i) {
        const QRect r = itemRect(i);
        p.fillRect(r, border_);
        p.fillRect(r.adjusted(Border, Border, -Border, -Border), titleBackground_);
        p.setPen(titleText_);
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, captions_.at(i));
        if (i + 1 < captions_.size()) {
            // The next level hangs off this one.
            p.setPen(box_.text);
            const int y = r.center().y();
            p.drawLine(r.right() + 1, y, r.right() + Gap, y);
        }
    }
}

void GridGroupBox::mousePressEvent(QMouseEvent* event) {
    // Only a left press on a caption arms a drag; any other press sets pressed_ to -1.
    pressed_ = event->button() == Qt::LeftButton ? itemAt(event->position().toPoint()) : -1;
    pressPos_ = event->position().toPoint();
    dragging_ = false;
    event->accept();
}

void GridGroupBox::mouseMoveEvent(QMouseEvent* event) {
    if (pressed_ < 0 || !(event->buttons() & Qt::LeftButton))
        return;
    // Once begun, a drag stays on until release, even if the mouse comes back near the press.
    if (!dragging_ && (event->position().toPoint() - pressPos_).manhattanLength() >=
                          QApplication::startDragDistance())
        dragging_ = true;
    if (dragging_)
        Q_EMIT itemDragged(pressed_, event->globalPosition().toPoint());
}

void GridGroupBox::mouseReleaseEvent(QMouseEvent* event) {
    // The state is reset before emitting, so a handler sees the box idle.
    const int item = pressed_;
    const bool dropped = dragging_ && event->button() == Qt::LeftButton;
    pressed_ = -1;
    dragging_ = false;
    if (dropped)
        Q_EMIT itemDropped(item, event->globalPosition().toPoint());
}

} // namespace korbe::ui
