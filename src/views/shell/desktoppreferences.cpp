/*
 * Reads and flips the settings-menu switches: start at login through the autostart entry, the
 * others as booleans in the shared QSettings, each with its own default. Each settings toggle
 * writes the inverse of its current reading and syncs at once; only the taskbar and
 * global-shortcut toggles then emit the value read back.
 */
#include "views/shell/desktoppreferences.h"

#include "platform/autostartentry.h"

#include <QSettings>

DesktopPreferences::DesktopPreferences(QSettings *settings, AutostartEntry *autostart, QObject *parent)
    : QObject(parent), m_settings(settings), m_autostart(autostart)
{
}

bool DesktopPreferences::launchAtLogin() const
{
    return m_autostart->isEnabled();
}

bool DesktopPreferences::showInTaskbar() const
{
    return m_settings->value(QLatin1String(kShowDockKey), false).toBool();
}

bool DesktopPreferences::betaUpdates() const
{
    return m_settings->value(QLatin1String(kBetaUpdatesKey), false).toBool();
}

bool DesktopPreferences::copyLinkAfterUpload() const
{
    return m_settings->value(QLatin1String(kCopyLinkAfterUploadKey), false).toBool();
}

bool DesktopPreferences::globalShortcuts() const
{
    return m_settings->value(QLatin1String(kGlobalShortcutsKey), true).toBool();
}

void DesktopPreferences::toggleLaunchAtLogin()
{
    // No setting is stored for this switch: the new state is the opposite of what the entry
    // reports now.
    m_autostart->setEnabled(!m_autostart->isEnabled());
}

void DesktopPreferences::toggleShowInTaskbar()
{
    m_settings->setValue(QLatin1String(kShowDockKey), !showInTaskbar());
    m_settings->sync();
    // The signal carries the value read back after the sync, not the one just computed.
    Q_EMIT showInTaskbarChanged(showInTaskbar());
}

void DesktopPreferences::toggleBetaUpdates()
{
    m_settings->setValue(QLatin1String(kBetaUpdatesKey), !betaUpdates());
    m_settings->sync();
}

void DesktopPreferences::toggleCopyLinkAfterUpload()
{
    m_settings->setValue(QLatin1String(kCopyLinkAfterUploadKey), !copyLinkAfterUpload());
    m_settings->sync();
}

void DesktopPreferences::toggleGlobalShortcuts()
{
    m_settings->setValue(QLatin1String(kGlobalShortcutsKey), !globalShortcuts());
    m_settings->sync();
    Q_EMIT globalShortcutsChanged(globalShortcuts());
}
