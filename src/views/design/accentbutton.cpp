/*
 * Draws the filled call-to-action button: a rounded rectangle in the accent colour, with an
 * optional white symbol and the title centred together as one group. The preferred width is
 * computed from the same measures the painting uses, so the hint fits the drawn content.
 */
#include "views/design/accentbutton.h"

#include "views/design/metrics.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kHeight = 54;
constexpr int kRadius = 14;
// The symbol before the title, and the gap between them.
constexpr int kIconSide = 15;
constexpr int kIconGap = Metrics::kGap;
// The room left and right of the content, together: 16 either side.
constexpr int kPadding = 32;
}  // namespace

AccentButton::AccentButton(const QString &title, const QIcon &icon, QWidget *parent) : SnapButton(title, parent)
{
    setIcon(icon);
    QFont f = font();
    f.setPixelSize(Metrics::kHeadingText);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
}

QSize AccentButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The icon adds its side plus the gap only when present. For example, a title 80 wide with an
    // icon gives 15 + 8 + 80 + 32 = 135.
    const int iconWidth = icon().isNull() ? 0 : kIconSide + kIconGap;
    return QSize(iconWidth + metrics.horizontalAdvance(text()) + kPadding, kHeight);
}

void AccentButton::paintContent(QPainter &painter, const QRect &rect)
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect), kRadius, kRadius);
    painter.fillPath(shape, Palette::color(PaletteRole::Accent, this));

    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const bool withIcon = !icon().isNull();
    const int total = textWidth + (withIcon ? kIconSide + kIconGap : 0);
    // Centres the icon and title as one block. If the content is wider than the rect, the offset
    // goes negative and both sides are cut equally.
    int x = rect.x() + (rect.width() - total) / 2;
    if (withIcon) {
        const QRect iconRect(x, rect.y() + (rect.height() - kIconSide) / 2, kIconSide, kIconSide);
        QPixmap pixmap = icon().pixmap(kIconSide, kIconSide);
        // Symbols are drawn in white whatever colour the icon file has.
        QPainter tint(&pixmap);
        // SourceIn keeps the pixmap's alpha and replaces every visible pixel with white, so the
        // symbol's shape survives whatever colour its file had.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(pixmap.rect(), Qt::white);
        tint.end();
        painter.drawPixmap(iconRect, pixmap);
        x += kIconSide + kIconGap;
    }
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(QRect(x, rect.y(), textWidth + 1, rect.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
