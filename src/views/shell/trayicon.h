#pragma once

#include <QObject>

class MainMenu;
class QSystemTrayIcon;
class ShellController;
class UploadQueueModel;

// The program's face in the panel: the tray icon with the full menu (the
// child "trayMenu"). The icon shows the upload arrow exactly while an upload
// runs. The menu is given to the tray once (panels only know a menu handed
// over that way); a left click also brings it up where the window system
// lets a program place a menu itself, and opens the dashboard where it does
// not.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    // `panelDrawn`: a StatusNotifierItem host draws the item (see
    // panelDrawsItems()); the icons then go by name as well.
    TrayIcon(ShellController *shell, UploadQueueModel *uploads, bool panelDrawn = panelDrawsItems(),
             QObject *parent = nullptr);
    ~TrayIcon() override;

    QSystemTrayIcon *icon() const { return m_icon; }

    void show();

    // A StatusNotifierItem watcher is on the session bus: Qt hands the item
    // to the panel over D-Bus rather than drawing it in an XEmbed tray.
    static bool panelDrawsItems();

private:
    void followPhase();

    ShellController *m_shell;
    UploadQueueModel *m_uploads;
    MainMenu *m_menu;
    QSystemTrayIcon *m_icon;
    bool m_showsUploading = false;
    bool m_panelDrawn;
};
