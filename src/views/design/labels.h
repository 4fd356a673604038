#pragma once

#include "views/design/palette.h"

#include <QFont>
#include <QString>

class QFrame;
class QLabel;

// The few kinds of text the windows are made of, each in a palette role so
// it follows light and dark.
namespace Labels {

enum class Face { System, Fixed };
// A plain-text label in the system font (or the fixed-width one) at `pixels`, `weight`, in `role`.
QLabel *text(const QString &text, int pixels, QFont::Weight weight, PaletteRole role, Face face = Face::System);
// A wrapping caption (11 pixels), for messages and sizes.
QLabel *caption(const QString &text, PaletteRole role);
// A hairline across the window.
QFrame *divider();

}  // namespace Labels
