/*
 * Paints one bundled symbol filling a fixed square, tinted from the widget's palette at every
 * paint.
 */
#include "views/design/symbolmark.h"

#include <QPainter>

SymbolMark::SymbolMark(Symbol symbol, PaletteRole role, int side, QWidget *parent)
    : QLabel(parent), m_symbol(symbol), m_role(role), m_side(side)
{
    setFixedSize(side, side);
}

void SymbolMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Symbols::bundled(m_symbol, Palette::color(m_role, palette())).paint(&painter, rect());
}
