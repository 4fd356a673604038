/*
 * Paints a file kind's badge onto any painter: a rounded square filled with a faint tint of the
 * kind's colour, an outline at a stronger alpha, and the kind's label in full colour. The
 * painter's state is saved and restored, so the caller's pen, brush and font come back unchanged.
 */
#include "views/design/filebadge.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace FileBadge {

void paint(QPainter &painter, const QRectF &rect, FileKind kind, qreal corner, qreal fontSize)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour(FileKinds::colorName(kind));
    QColor tint = colour;
    tint.setAlphaF(0.10f);
    QColor outline = colour;
    outline.setAlphaF(0.28f);

    QPainterPath shape;
    shape.addRoundedRect(rect, corner, corner);
    painter.fillPath(shape, tint);
    // Stroked inside the edge: the rectangle shrinks by half the line width.
    QPainterPath inner;
    // The corner radius shrinks by the same half pixel, so the outline follows the fill's curve.
    inner.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), corner - 0.5, corner - 0.5);
    painter.setPen(QPen(outline, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(inner);

    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The size is rounded to whole pixels and kept at least 1, because a pixel size must be
    // positive. For example, 9.6 gives 10.
    font.setPixelSize(qMax(1, int(std::round(fontSize))));
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(rect, Qt::AlignCenter, FileKinds::label(kind));
    painter.restore();
}

}  // namespace FileBadge
