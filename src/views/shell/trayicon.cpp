/*
 * Puts the program in the system tray. The constructor asks the shell for a Full menu, hands it to
 * the icon as its context menu, and wires a plain click. The upload queue's phase drives which of
 * the two `TrayIcons` faces is shown. `panelDrawsItems` probes the D-Bus session bus for a
 * StatusNotifierItem watcher.
 */
#include "views/shell/trayicon.h"

#include "views/shell/mainmenu.h"
#include "views/shell/shellcontroller.h"
#include "views/shell/trayicons.h"

#include "transfers/uploadqueuemodel.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

TrayIcon::TrayIcon(ShellController *shell, UploadQueueModel *uploads, bool panelDrawn, QObject *parent)
    : QObject(parent),
      m_shell(shell),
      m_uploads(uploads),
      m_menu(shell->makeMenu(MainMenu::Kind::Full, this)),
      m_icon(new QSystemTrayIcon(this)),
      m_panelDrawn(panelDrawn)
{
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    m_menu->setDrawnByPanel(panelDrawn);
    m_icon->setToolTip(QStringLiteral("Corvane"));
    m_icon->setContextMenu(m_menu->menu());
    connect(m_uploads, &UploadQueueModel::phaseChanged, this, &TrayIcon::followPhase);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a plain activation is handled here; a context-menu request is answered by the
        // context menu the icon already carries.
        if (reason != QSystemTrayIcon::Trigger) {
            return;
        }
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            m_menu->menu()->popup(QCursor::pos());
        } else {
            m_shell->openDashboard();
        }
    });
    m_showsUploading = true;  // so that the first call sets the icon
    followPhase();
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::show()
{
    m_icon->show();
}

void TrayIcon::followPhase()
{
    const bool uploading = m_uploads->phase() == UploadQueueModel::Phase::Uploading;
    // `phaseChanged` also fires when the queue moves between phases that are not uploading. The
    // icon is rebuilt only when "uploading" flips, or while no icon is set yet.
    if (uploading == m_showsUploading && !m_icon->icon().isNull()) {
        return;
    }
    m_showsUploading = uploading;
    m_icon->setIcon(uploading ? TrayIcons::uploading(m_panelDrawn) : TrayIcons::idle(m_panelDrawn));
}

bool TrayIcon::panelDrawsItems()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // Each check guards the next. An unconnected bus, or one without an interface, gives false. A
    // failed call's reply yields a default-constructed false from `value()`.
    return bus.isConnected() && bus.interface()
        && bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
}
