/*
 * A flat settings button that pops up its menu under its bottom-left corner and returns at once.
 * Its gear icon is built in the secondary text colour and rebuilt whenever the palette changes.
 */
#include "views/design/gearbutton.h"

#include "views/design/palette.h"
#include "views/design/symbols.h"

#include <QEvent>
#include <QMenu>

namespace {
// The gear's symbol, and the flat button round it, a little wider than high.
constexpr QSize kIcon(16, 16);
constexpr QSize kButton(36, 26);
}  // namespace

GearButton::GearButton(QMenu *menu, QWidget *parent) : QPushButton(parent), m_menu(menu)
{
    setFlat(true);
    // popup() does not block, so the click handler finishes before the menu is closed.
    connect(this, &QPushButton::clicked, this, [this] { m_menu->popup(mapToGlobal(rect().bottomLeft())); });
    setToolTip(tr("설정"));
    setAccessibleName(tr("설정"));
    setIconSize(kIcon);
    setFixedSize(kButton);
    applyIcon();
}

void GearButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // The icon is drawn in a fixed colour when it is made, so a light or dark switch needs a fresh
    // one.
    if (event->type() == QEvent::PaletteChange) {
        applyIcon();
    }
}

void GearButton::applyIcon()
{
    setIcon(Symbols::icon(Symbol::Settings, Palette::color(PaletteRole::SecondaryText, this)));
}
