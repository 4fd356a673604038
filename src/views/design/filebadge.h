#pragma once

#include "board/filekind.h"

#include <QWidget>

class QPainter;

// A card's kind as a small square: the badge text ("IMG", "TXT", …) in the
// kind's colour on a 10 % tint of it, with a 1-point outline at 28 %. The
// kind colours are the same in light and dark.
class FileBadge : public QWidget {
    Q_OBJECT
public:
    FileBadge(FileKind kind, qreal side, qreal corner, qreal fontSize, QWidget *parent = nullptr);

    void setKind(FileKind kind);
    FileKind kind() const { return m_kind; }
    QSize sizeHint() const override;

    // Draws a badge into `rect`; list delegates use it without a widget.
    static void paint(QPainter &painter, const QRectF &rect, FileKind kind, qreal corner, qreal fontSize);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FileKind m_kind;
    qreal m_side;
    qreal m_corner;
    qreal m_fontSize;
};
