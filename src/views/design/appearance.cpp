#include "views/design/appearance.h"

#include "views/design/palette.h"

#include <QApplication>
#include <QStyleFactory>

namespace Appearance {

// install sets the Fusion style and the palette once; apply only swaps the palette, for later
// light and dark switches.
void install(bool dark)
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    apply(dark);
}

void apply(bool dark)
{
    QApplication::setPalette(Palette::qtPalette(dark));
}

}  // namespace Appearance
