#pragma once

#include "shellparts.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

class DashboardWindow;
class MainMenu;
class QWidget;
class TextUploadWindow;
class ViewerWindow;

// The desktop program's commands and its windows: opens the dashboard
// (created on first use and then only hidden), picks files, uploads what the
// clipboard holds, opens the text upload window and the user's web page,
// checks for updates and quits. The tray menu, the gear menus and a second
// launch all come here.
class ShellController : public QObject {
    Q_OBJECT
public:
    explicit ShellController(ShellParts parts, QObject *parent = nullptr);
    ~ShellController() override;

    const ShellParts &parts() const { return m_parts; }
    DashboardWindow *dashboard() const;
    TextUploadWindow *textUpload() const;
    ViewerWindow *viewer() const;
    // The windows' gear menu: the whole menu without a tray, otherwise the
    // update check and quit.
    MainMenu *gearMenu();

    // The address of the user's page on the service web site; empty when
    // signed out or when it does not form a valid address.
    QUrl userPageUrl() const;

    // Where only a focused window may read the clipboard (Wayland), the
    // clipboard upload brings the dashboard up and reads once it has the
    // focus. On by default on Wayland.
    void setReadsClipboardAfterFocus(bool after) { m_clipboardAfterFocus = after; }
    // How long the clipboard upload waits for that focus before it reads anyway.
    static constexpr int kClipboardFocusWaitMs = 1000;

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
    DashboardWindow *ensureDashboard();
    bool dashboardHasSheet() const;
    void applyTaskbarVisibility();
    void onSignedInChanged();
    void useClipboard(bool dashboardOpenedForIt);

    ShellParts m_parts;
    QPointer<DashboardWindow> m_dashboard;
    QPointer<TextUploadWindow> m_textUpload;
    QPointer<ViewerWindow> m_viewer;
    MainMenu *m_gearMenu = nullptr;
    bool m_wasSignedIn = false;
    bool m_clipboardAfterFocus = false;
    quint64 m_clipboardWait = 0;  // moves on when a wait for the focus ends
};
