/*
 * Paints a fixed-size row of filled circles, one per palette role, looking up each colour at paint
 * time. The row is centred in whatever size the widget gets, and sizeHint rounds the exact row
 * width up to whole pixels.
 */
#include "views/design/branddots.h"

#include <QPainter>

#include <cmath>

BrandDots::BrandDots(qreal size, qreal gap, QList<PaletteRole> colours, QWidget *parent)
    : QWidget(parent), m_size(size), m_gap(gap), m_colours(std::move(colours))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The background is left undrawn, so only the circles cover what lies behind.
    setAttribute(Qt::WA_TranslucentBackground);
}

qreal BrandDots::rowWidth(qsizetype count, qreal size, qreal gap)
{
    // For example, three dots of size 8 with a gap of 4 give 3 × 8 + 2 × 4 = 32.
    return count == 0 ? 0 : count * size + (count - 1) * gap;
}

QSize BrandDots::sizeHint() const
{
    return QSize(int(std::ceil(rowWidth(m_colours.size(), m_size, m_gap))), int(std::ceil(m_size)));
}

void BrandDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal y = (height() - m_size) / 2;
    // Centres the row horizontally, as y does vertically, in case the widget is given more room
    // than its hint.
    qreal x = (width() - rowWidth(m_colours.size(), m_size, m_gap)) / 2;
    for (PaletteRole role : m_colours) {
        painter.setBrush(Palette::color(role, this));
        painter.drawEllipse(QRectF(x, y, m_size, m_size));
        x += m_size + m_gap;
    }
}
