#pragma once

#include "views/shell/mainmenu.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class ClipboardImageFolder;
class DashboardWindow;
class DesktopPreferences;
class DesktopShortcuts;
class Dialogs;
struct DropItem;
class NodeStore;
class QMimeData;
class ScreenshotUpload;
class SessionStore;
class TextUploadWindow;
class UpdatePresenter;
class UploadQueueModel;
class ViewerWindow;

// The desktop program's commands and its windows: opens the dashboard
// (created on first use and then only hidden), picks files, uploads what the
// clipboard holds, opens the text upload window and the user's web page,
// checks for updates and quits. The tray menu, the gear menus and a second
// launch all come here. It owns the windows' lifetime, not what they are
// made of: the program's assembly says how each window is made.
class ShellController : public QObject {
    Q_OBJECT
public:
    // How the three windows are made, each on first use.
    struct Windows {
        std::function<DashboardWindow *()> dashboard;
        std::function<TextUploadWindow *()> textUpload;
        std::function<ViewerWindow *()> viewer;
    };
    // What the clipboard holds now; null when it cannot be read.
    using Clipboard = std::function<const QMimeData *()>;

    // Without a tray (`trayAvailable` false) the windows carry the whole
    // menu behind a gear. None of the pointers is owned.
    ShellController(SessionStore *session, NodeStore *nodes, UploadQueueModel *uploads, DesktopPreferences *preferences,
                    Dialogs *dialogs, UpdatePresenter *updates, ClipboardImageFolder *clipboardImages,
                    ScreenshotUpload *screenshots, DesktopShortcuts *shortcuts, Clipboard clipboard, QUrl siteUrl,
                    bool trayAvailable, Windows windows, QObject *parent = nullptr);
    ~ShellController() override;

    bool trayAvailable() const { return m_trayAvailable; }
    DashboardWindow *dashboard() const;
    TextUploadWindow *textUpload() const;
    ViewerWindow *viewer() const;
    // The windows' gear menu: the whole menu without a tray, otherwise the
    // update check and quit.
    MainMenu *gearMenu();
    // A new menu of `kind` over this shell's commands (the tray's, a gear's).
    MainMenu *makeMenu(MainMenu::Kind kind, QObject *parent = nullptr);

    // Where only a focused window may read the clipboard (Wayland), the
    // clipboard upload brings the dashboard up and reads once it has the
    // focus. On by default on Wayland.
    void setReadsClipboardAfterFocus(bool after) { m_clipboardAfterFocus = after; }

public Q_SLOTS:
    void openDashboard();
    void pickFiles();
    void uploadFromClipboard();
    void openTextUpload(const QString &initialText = QString());
    void openWebPage();
    void checkForUpdates();
    void quit();
    // Files dropped, picked or handed over by a second launch: the dashboard
    // opens and the usable ones join the upload queue.
    void openFiles(const QList<QUrl> &urls);
    // Shows the card in the viewer window.
    void openViewer(const QString &cardId);

Q_SIGNALS:
    void quitRequested();

private:
    // How long the clipboard upload waits for that focus before it reads anyway.
    static constexpr int kClipboardFocusWaitMs = 1000;

    // The address of the user's page on the service web site; empty when
    // signed out or when it does not form a valid address.
    QUrl userPageUrl() const;
    DashboardWindow *ensureDashboard();
    bool dashboardHasSheet() const;
    void applyTaskbarVisibility();
    void onSignedInChanged();
    void useClipboard(bool dashboardOpenedForIt);
    void giveMemoryBack();
    void sayFilesLeftBehind(const QList<DropItem> &items);

    SessionStore *m_session;
    NodeStore *m_nodes;
    UploadQueueModel *m_uploads;
    DesktopPreferences *m_preferences;
    Dialogs *m_dialogs;
    UpdatePresenter *m_updates;
    ClipboardImageFolder *m_clipboardImages;
    ScreenshotUpload *m_screenshots;  // null where no screenshot can be taken
    DesktopShortcuts *m_shortcuts;  // null where shortcuts are not offered
    Clipboard m_clipboard;
    QUrl m_siteUrl;
    bool m_trayAvailable;
    Windows m_windows;
    QPointer<DashboardWindow> m_dashboard;
    QPointer<TextUploadWindow> m_textUpload;
    QPointer<ViewerWindow> m_viewer;
    MainMenu *m_gearMenu = nullptr;
    bool m_wasSignedIn = false;
    bool m_clipboardAfterFocus = false;
    quint64 m_clipboardWait = 0;  // moves on when a wait for the focus ends
};
