/*
 * Keeps a widget's text roles, or its Base role, set to one palette role's colour. It does this
 * with an event filter owned by the widget as a child object. The static entry points reuse a
 * widget's existing keeper of the same kind, so repeated calls change its role instead of stacking
 * filters. Each palette change the widget receives makes the keeper recompute the colour for the
 * current appearance.
 */
#include "views/design/rolecolour.h"

#include <QEvent>
#include <QWidget>

RoleColour::RoleColour(QWidget *widget, PaletteRole role, bool background)
    : QObject(widget), m_widget(widget), m_role(role), m_background(background)
{
    widget->installEventFilter(this);
    apply();
}

RoleColour *RoleColour::find(QWidget *widget, bool background)
{
    // Only direct children are searched, so a keeper that belongs to a child widget is never taken
    // for this widget's own.
    const auto keepers = widget->findChildren<RoleColour *>(QString(), Qt::FindDirectChildrenOnly);
    for (RoleColour *keeper : keepers) {
        if (keeper->m_background == background) {
            return keeper;
        }
    }
    return nullptr;
}

void RoleColour::text(QWidget *widget, PaletteRole role)
{
    if (RoleColour *keeper = find(widget, false)) {
        keeper->m_role = role;
        keeper->apply();
        return;
    }
    new RoleColour(widget, role, false);
}

void RoleColour::background(QWidget *widget, PaletteRole role)
{
    // The background is painted from the Base role, which is the one role the keeper rewrites for
    // backgrounds.
    widget->setAutoFillBackground(true);
    widget->setBackgroundRole(QPalette::Base);
    if (RoleColour *keeper = find(widget, true)) {
        keeper->m_role = role;
        keeper->apply();
        return;
    }
    new RoleColour(widget, role, true);
}

bool RoleColour::eventFilter(QObject *watched, QEvent *event)
{
    // The keeper's own setPalette sends another PaletteChange. The m_applying flag stops that
    // change from triggering another apply.
    if (watched == m_widget && event->type() == QEvent::PaletteChange && !m_applying) {
        apply();
    }
    // Returning false lets the widget handle the event as usual.
    return false;
}

void RoleColour::apply()
{
    // Only the roles set here become the widget's own; the window colour stays
    // inherited, so the appearance can still be read from the palette.
    const QColor colour = Palette::color(m_role, m_widget);
    // The colour was chosen from this same palette, whose window colour is inherited and so still
    // reveals the appearance.
    QPalette p = m_widget->palette();
    const QList<QPalette::ColorRole> roles = m_background
        ? QList<QPalette::ColorRole> {QPalette::Base}
        : QList<QPalette::ColorRole> {QPalette::WindowText, QPalette::Text, QPalette::ButtonText};
    bool changed = false;
    for (QPalette::ColorRole role : roles) {
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            // The palette is written only when a value actually differs, so an apply with nothing
            // new sets no palette and sends no further change.
            if (p.color(group, role) != colour) {
                p.setColor(group, role, colour);
                changed = true;
            }
        }
    }
    if (changed) {
        m_applying = true;
        m_widget->setPalette(p);
        m_applying = false;
    }
}
