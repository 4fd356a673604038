/*
 * Holds a light and a dark value for each palette role and picks between them. The choice is made
 * either from an explicit flag or by checking whether a palette's window colour is exactly the
 * dark background. qtPalette fills Qt's standard roles from those values. A palette made by
 * qtPalette(true) is therefore recognised as dark by isDark, which lets a widget work out its
 * appearance from its own palette.
 */
#include "views/design/palette.h"

#include <QWidget>

#include <array>

namespace {

// One role's two colours, given as 0xRRGGBB.
struct Pair {
    QRgb light;
    QRgb dark;
};

// Indexed by PaletteRole.
constexpr std::array<Pair, 15> kColours {{
    {0xFAFAFA, 0x121212},  // window background
    {0xFFFFFF, 0x1E1E1E},  // card surface
    {0x18181B, 0xE8E8EA},  // primary text
    {0x52525B, 0xB0B0B4},  // secondary text
    {0x71717A, 0x9A9AA0},  // tertiary text
    {0xA1A1AA, 0x7A7A80},  // muted text
    {0xF97316, 0xFB8A3C},  // accent
    {0xEF4444, 0xFF5C5C},  // danger
    {0x22C55E, 0x5FC97A},  // success
    {0xF59E0B, 0xFFB347},  // warning
    {0xECECEE, 0x2E2E30},  // hairline
    {0xE4E4E7, 0x3A3A3D},  // strong hairline
    {0xE8E8EB, 0x343437},  // frame line
    {0x18181B, 0x2C2C2C},  // dark tile
    {0xFFFFFF, 0xE8E8EA},  // on-tile
}};

}  // namespace

namespace Palette {

QColor color(PaletteRole role, bool dark)
{
    // The enum value is used directly as the index, so the table's rows must stay in the enum's
    // order, with one row per role.
    const Pair &pair = kColours[size_t(role)];
    return QColor::fromRgb(dark ? pair.dark : pair.light);
}

bool isDark(const QPalette &palette)
{
    // Our dark palette is the only one whose window colour is this one;
    // every other palette takes the light values, as an unknown appearance must.
    return palette.color(QPalette::Active, QPalette::Window) == color(PaletteRole::WindowBackground, true);
}

// Any palette that is not recognised as dark gets the light value.
QColor color(PaletteRole role, const QPalette &palette)
{
    return color(role, isDark(palette));
}

// The widget must not be null; its current palette decides light or dark.
QColor color(PaletteRole role, const QWidget *widget)
{
    return color(role, widget->palette());
}

QPalette qtPalette(bool dark)
{
    // Captures the appearance once, so every role below comes from the same column.
    auto c = [dark](PaletteRole role) { return color(role, dark); };
    QPalette p;
    p.setColor(QPalette::Window, c(PaletteRole::WindowBackground));
    p.setColor(QPalette::WindowText, c(PaletteRole::PrimaryText));
    p.setColor(QPalette::Base, c(PaletteRole::CardSurface));
    p.setColor(QPalette::AlternateBase, c(PaletteRole::WindowBackground));
    p.setColor(QPalette::Text, c(PaletteRole::PrimaryText));
    p.setColor(QPalette::PlaceholderText, c(PaletteRole::MutedText));
    p.setColor(QPalette::Button, c(PaletteRole::CardSurface));
    p.setColor(QPalette::ButtonText, c(PaletteRole::PrimaryText));
    p.setColor(QPalette::BrightText, c(PaletteRole::Danger));
    p.setColor(QPalette::Highlight, c(PaletteRole::Accent));
    // Selected text is white in both appearances, on top of the accent highlight.
    p.setColor(QPalette::HighlightedText, QColor(Qt::white));
    p.setColor(QPalette::Link, c(PaletteRole::Accent));
    p.setColor(QPalette::LinkVisited, c(PaletteRole::Accent));
    p.setColor(QPalette::ToolTipBase, c(PaletteRole::CardSurface));
    p.setColor(QPalette::ToolTipText, c(PaletteRole::PrimaryText));
    p.setColor(QPalette::Light, c(PaletteRole::CardSurface));
    p.setColor(QPalette::Midlight, c(PaletteRole::Hairline));
    p.setColor(QPalette::Mid, c(PaletteRole::StrongHairline));
    p.setColor(QPalette::Dark, c(PaletteRole::MutedText));
    // Dark mode uses pure black for shadows, since the muted grey would barely stand out against
    // the dark surfaces.
    p.setColor(QPalette::Shadow, dark ? QColor(Qt::black) : c(PaletteRole::MutedText));
    // Disabled text in all three text roles turns muted. RoleColour later rewrites only the Active
    // and Inactive groups, so this greying is kept.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, c(PaletteRole::MutedText));
    }
    return p;
}

}  // namespace Palette
