#include "views/design/accentbutton.h"

#include <QPainter>
#include <QPainterPath>

AccentButton::AccentButton(const QString &title, const QIcon &icon, QWidget *parent) : SnapButton(title, parent)
{
    setIcon(icon);
    QFont f = font();
    f.setPixelSize(16);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
}

QSize AccentButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int iconWidth = icon().isNull() ? 0 : 15 + 8;
    return QSize(iconWidth + metrics.horizontalAdvance(text()) + 32, kHeight);
}

void AccentButton::paintContent(QPainter &painter, const QRect &rect)
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect), kRadius, kRadius);
    painter.fillPath(shape, Palette::color(PaletteRole::Accent, this));

    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const bool withIcon = !icon().isNull();
    const int iconSide = 15;
    const int total = textWidth + (withIcon ? iconSide + 8 : 0);
    int x = rect.x() + (rect.width() - total) / 2;
    if (withIcon) {
        const QRect iconRect(x, rect.y() + (rect.height() - iconSide) / 2, iconSide, iconSide);
        QPixmap pixmap = icon().pixmap(iconSide, iconSide);
        // Symbols are drawn in white whatever colour the icon file has.
        QPainter tint(&pixmap);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(pixmap.rect(), Qt::white);
        tint.end();
        painter.drawPixmap(iconRect, pixmap);
        x += iconSide + 8;
    }
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(QRect(x, rect.y(), textWidth + 1, rect.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
