/*
 * Restores a window's saved geometry from the settings, or centres it on the primary screen when
 * none is saved or it cannot be applied. It saves the geometry back on request, and presents a
 * window by placing it once, then showing it, raising it and activating it where the platform
 * allows.
 */
#include "views/shell/windowplace.h"

#include "views/shell/windowactivation.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace WindowPlace {

void restore(QWidget *window, QSettings *settings, const QString &key)
{
    const QByteArray saved = settings->value(key).toByteArray();
    if (!saved.isEmpty() && window->restoreGeometry(saved)) {
        return;
    }
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        window->move(screen->availableGeometry().center() - window->rect().center());
    }
}

void remember(const QWidget *window, QSettings *settings, const QString &key)
{
    settings->setValue(key, window->saveGeometry());
}

void present(QWidget *window, QSettings *settings, const QString &key, bool &placed)
{
    if (!placed) {
        placed = true;
        restore(window, settings, key);
    }
    window->show();
    window->raise();
    // Without this check, on Wayland with no token and no focus the request would turn into an
    // attention notice instead of an activation.
    if (WindowActivation::mayActivate()) {
        window->activateWindow();
    }
}

}  // namespace WindowPlace
