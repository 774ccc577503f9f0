/*
 * Draws the module's button icons with QPainter on a 16-unit grid and renders each one into 16, 20
 * and 32 px pixmaps of a single QIcon. Each public function passes its drawing lambda to drawn,
 * which paints the icon the first time and caches it.
 */
#include "platform/ui/Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace korbe::ui {

namespace {

// Both glyph states of a speed button: normal and disabled (greyed by QIcon itself).
template <typename Draw> QIcon paint(Draw draw) {
    QIcon icon;
    // One pixmap per size; QIcon picks the closest one for the size it is shown at.
    for (int size : {16, 20, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Maps the 16-unit drawing onto the pixmap: at 32 px one unit is 2 px.
        p.scale(size / 16.0, size / 16.0);
        draw(p);
        // Painting must end before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

// Drawn once per process (each glyph's drawing is a type of its own): every window shows the
// same icon, implicitly shared.
template <typename Draw> QIcon drawn(Draw draw) {
    // Each lambda has its own type, so each glyph gets its own static, which is initialised once
    // and never deleted.
    static const QIcon* const icon = new QIcon(paint(draw));
    return *icon;
}

} // namespace

QIcon searchGlyph() {
    return drawn([](QPainter& p) {
        p.setPen(QPen(QColor(0x0A, 0x24, 0x6A), 2.0));
        p.setBrush(QColor(0xCF, 0xE3, 0xF7));
        // A ring 8.5 units wide at the top left, with a round-capped handle from its lower right
        // to (14,14).
        p.drawEllipse(QRectF(2, 2, 8.5, 8.5));
        p.setPen(QPen(QColor(0x60, 0x40, 0x20), 3.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 10), QPointF(14, 14));
    });
}

QIcon clearGlyph() {
    return drawn([](QPainter& p) {
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1.0));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 1.5, 9, 12));
        p.setPen(QPen(QColor(0xC0, 0x10, 0x10), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(7, 7), QPointF(14, 14));
        p.drawLine(QPointF(14, 7), QPointF(7, 14));
    });
}

QIcon exitGlyph() {
    return drawn([](QPainter& p) {
        p.setPen(QPen(QColor(0x60, 0x40, 0x20), 1.0));
        p.setBrush(QColor(0xB0, 0x80, 0x50));
        p.drawRect(QRectF(1.5, 1.5, 8, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x00, 0x00, 0x80));
        // An arrow shaft from x 6 to 11, then a head whose point is at x 15, drawn over the door
        // rectangle.
        QPainterPath arrow;
        arrow.moveTo(6, 7);
        arrow.lineTo(11, 7);
        arrow.lineTo(11, 4.5);
        arrow.lineTo(15, 8);
        arrow.lineTo(11, 11.5);
        arrow.lineTo(11, 9);
        arrow.lineTo(6, 9);
        arrow.closeSubpath();
        p.drawPath(arrow);
    });
}

} // namespace korbe::ui
