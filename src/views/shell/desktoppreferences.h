#pragma once

#include <QObject>

class AutostartEntry;
class QSettings;

// The switches of the settings menu: start at login (the autostart
// entry is the only truth), show the windows in the taskbar ("cv.mac.showDock"),
// receive beta updates ("cv.mac.betaUpdates"), put a finished upload's link
// on the clipboard ("cv.copyLinkAfterUpload"), all off when absent, and use
// global shortcuts ("cv.globalShortcuts"), on when absent.
class DesktopPreferences : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kShowDockKey = "cv.mac.showDock";
    static constexpr const char *kBetaUpdatesKey = "cv.mac.betaUpdates";
    static constexpr const char *kCopyLinkAfterUploadKey = "cv.copyLinkAfterUpload";
    // On unless switched off.
    static constexpr const char *kGlobalShortcutsKey = "cv.globalShortcuts";

    DesktopPreferences(QSettings *settings, AutostartEntry *autostart, QObject *parent = nullptr);

    bool launchAtLogin() const;
    bool showInTaskbar() const;
    // Whether the windows get a taskbar entry: as the switch says, and always
    // without a tray, where the taskbar is the only way back to a window.
    bool windowsInTaskbar(bool trayAvailable) const { return !trayAvailable || showInTaskbar(); }
    bool betaUpdates() const;
    bool copyLinkAfterUpload() const;
    bool globalShortcuts() const;

    // A failed write of the autostart entry is dropped: the next reading
    // shows what really is.
    void toggleLaunchAtLogin();
    void toggleShowInTaskbar();
    void toggleBetaUpdates();
    void toggleCopyLinkAfterUpload();
    void toggleGlobalShortcuts();

Q_SIGNALS:
    void showInTaskbarChanged(bool show);
    void globalShortcutsChanged(bool on);

private:
    QSettings *m_settings;
    AutostartEntry *m_autostart;
};
