#pragma once

#include "board/filekind.h"

class QPainter;
class QRectF;

// A card's kind as a small square: the badge text ("IMG", "TXT", …) in the
// kind's colour on a 10 % tint of it, with a 1-point outline at 28 %. The
// kind colours are the same in light and dark.
namespace FileBadge {

// Draws a badge into `rect`; the list's rows draw it without a widget.
void paint(QPainter &painter, const QRectF &rect, FileKind kind, qreal corner, qreal fontSize);

}  // namespace FileBadge
