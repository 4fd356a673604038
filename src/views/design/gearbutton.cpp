#include "views/design/gearbutton.h"

#include "views/design/palette.h"
#include "views/design/symbols.h"

#include <QEvent>
#include <QMenu>

GearButton::GearButton(QMenu *menu, QWidget *parent) : QPushButton(parent), m_menu(menu)
{
    setFlat(true);
    connect(this, &QPushButton::clicked, this, [this] { m_menu->popup(mapToGlobal(rect().bottomLeft())); });
    setToolTip(tr("설정"));
    setAccessibleName(tr("설정"));
    setIconSize(QSize(16, 16));
    setFixedSize(36, 26);
    applyIcon();
}

void GearButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        applyIcon();
    }
}

void GearButton::applyIcon()
{
    setIcon(Symbols::icon(Symbol::Settings, Palette::color(PaletteRole::SecondaryText, this)));
}
