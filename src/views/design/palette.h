#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

// The fifteen colours every window is drawn with, each with a light and a
// dark value. Which of the two applies is read from the palette a widget
// paints with: the application palette is replaced when the desktop switches
// between light and dark, Qt hands the change to every widget as a
// PaletteChange, and a widget that asks here at paint time recolours itself
// without being made again.
enum class PaletteRole {
    WindowBackground,
    CardSurface,
    PrimaryText,
    SecondaryText,
    TertiaryText,
    MutedText,
    Accent,
    Danger,
    Success,
    Warning,
    Hairline,
    StrongHairline,
    FrameLine,
    DarkTile,
    OnTile,
};

namespace Palette {

QColor color(PaletteRole role, bool dark);
// The colour for the appearance `palette` was made for.
QColor color(PaletteRole role, const QPalette &palette);
QColor color(PaletteRole role, const QWidget *widget);

// True when `palette` is one of our dark palettes. Anything that is not
// recognisably dark (a foreign or half-made palette) counts as light.
bool isDark(const QPalette &palette);

// The application palette of one appearance: Qt's own roles filled from ours,
// so standard widgets (fields, buttons, menus, scroll bars) match the custom
// drawn ones.
QPalette qtPalette(bool dark);

}  // namespace Palette
