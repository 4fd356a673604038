/*
 * Builds the tray's two icons. `idle` paints the mark once into pixmaps of seven sizes and keeps
 * the result in a function-local static. `uploading` takes a bundled symbol on every call. Either
 * can be wrapped as a themed icon, with the drawn one as its fallback.
 */
#include "views/shell/trayicons.h"

#include "views/design/palette.h"
#include "views/design/symbols.h"

#include <QPainter>
#include <QPixmap>

namespace TrayIcons {

QIcon idle(bool byName)
{
    // The static is built on the first call, so the accent colour read then stays for the life of
    // the process.
    static const QIcon drawn = [] {
        QIcon made;
        // The mark is 21.6 × 18: four dots of 3.6 with 2.4 between them,
        // the inner two at 45 %.
        for (int side : {16, 22, 24, 32, 44, 48, 64}) {
            QPixmap pixmap(side, side);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            // Worked for side 16: unit ≈ 0.741 and top ≈ 1.33. The dots start at x 0, 4.44, 8.89
            // and 13.33, each 2.67 wide, so the last ends at 16. Vertically each dot is centred at
            // top + 9 units, which is the middle of the square.
            const qreal unit = side / 21.6;
            const qreal top = (side - 18 * unit) / 2;
            painter.setPen(Qt::NoPen);
            const qreal opacities[] = {1.0, 0.45, 0.45, 1.0};
            for (int i = 0; i < 4; ++i) {
                QColor colour = Palette::color(PaletteRole::Accent, false);
                colour.setAlphaF(float(opacities[i]));
                painter.setBrush(colour);
                painter.drawEllipse(QRectF(i * 6.0 * unit, top + 7.2 * unit, 3.6 * unit, 3.6 * unit));
            }
            painter.end();
            made.addPixmap(pixmap);
        }
        return made;
    }();
    // `fromTheme` returns `drawn` itself when the theme has no icon of that name.
    return byName ? QIcon::fromTheme(QStringLiteral("corvane-tray-symbolic"), drawn) : drawn;
}

QIcon uploading(bool byName)
{
    const QIcon drawn = Symbols::bundled(Symbol::Uploading, Palette::color(PaletteRole::Accent, false));
    return byName ? QIcon::fromTheme(QStringLiteral("corvane-tray-uploading-symbolic"), drawn) : drawn;
}

}  // namespace TrayIcons
