#pragma once

#include "views/design/palette.h"

#include <QObject>

class QWidget;

// Keeps a widget's text (and optionally its background) in a palette role
// across light and dark: sets the colours now and again on every palette
// change the widget receives. Owned by the widget.
class RoleColour : public QObject {
    Q_OBJECT
public:
    static void text(QWidget *widget, PaletteRole role);
    static void background(QWidget *widget, PaletteRole role);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    RoleColour(QWidget *widget, PaletteRole role, bool background);
    static RoleColour *find(QWidget *widget, bool background);
    void apply();

    QWidget *m_widget;
    PaletteRole m_role;
    bool m_background;
    bool m_applying = false;
};
