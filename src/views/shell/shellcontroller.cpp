#include "views/shell/shellcontroller.h"

#include "views/dashboard/dashboardwindow.h"
#include "views/shell/desktoppreferences.h"
#include "views/shell/dialogs.h"
#include "views/shell/mainmenu.h"
#include "views/shell/updatepresenter.h"
#include "views/upload/textuploadwindow.h"
#include "views/viewer/viewerwindow.h"

#include "backend/backendconfig.h"
#include "board/displaytext.h"
#include "board/nodestore.h"
#include "session/sessionstore.h"
#include "transfers/clipboardcontent.h"
#include "transfers/clipboardimagefolder.h"
#include "transfers/dropitem.h"
#include "transfers/uploadqueuemodel.h"

#include <QGuiApplication>
#include <QPixmapCache>
#include <QTimer>
#include <QWindow>

#include <memory>

#include <malloc.h>

ShellController::ShellController(SessionStore *session, NodeStore *nodes, UploadQueueModel *uploads,
                                 DesktopPreferences *preferences, Dialogs *dialogs, UpdatePresenter *updates,
                                 ClipboardImageFolder *clipboardImages, ScreenshotUpload *screenshots,
                                 DesktopShortcuts *shortcuts, Clipboard clipboard, QUrl siteUrl, bool trayAvailable,
                                 Windows windows, QObject *parent)
    : QObject(parent),
      m_session(session),
      m_nodes(nodes),
      m_uploads(uploads),
      m_preferences(preferences),
      m_dialogs(dialogs),
      m_updates(updates),
      m_clipboardImages(clipboardImages),
      m_screenshots(screenshots),
      m_shortcuts(shortcuts),
      m_clipboard(std::move(clipboard)),
      m_siteUrl(std::move(siteUrl)),
      m_trayAvailable(trayAvailable),
      m_windows(std::move(windows))
{
    connect(m_preferences, &DesktopPreferences::showInTaskbarChanged, this, &ShellController::applyTaskbarVisibility);
    connect(m_session, &SessionStore::userChanged, this, &ShellController::onSignedInChanged);
    connect(m_uploads, &UploadQueueModel::filesLeftBehind, this, &ShellController::sayFilesLeftBehind);
    m_wasSignedIn = m_session->isSignedIn();
    m_clipboardAfterFocus = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

ShellController::~ShellController()
{
    delete m_dashboard.data();
    delete m_textUpload.data();
    delete m_viewer.data();
}

ViewerWindow *ShellController::viewer() const
{
    return m_viewer;
}

DashboardWindow *ShellController::dashboard() const
{
    return m_dashboard;
}

TextUploadWindow *ShellController::textUpload() const
{
    return m_textUpload;
}

MainMenu *ShellController::gearMenu()
{
    if (!m_gearMenu) {
        m_gearMenu = makeMenu(m_trayAvailable ? MainMenu::Kind::Compact : MainMenu::Kind::Full, this);
    }
    return m_gearMenu;
}

MainMenu *ShellController::makeMenu(MainMenu::Kind kind, QObject *parent)
{
    return new MainMenu(this, m_session, m_nodes, m_uploads, m_preferences, m_screenshots, m_shortcuts, kind, parent);
}

DashboardWindow *ShellController::ensureDashboard()
{
    if (!m_dashboard) {
        m_dashboard = m_windows.dashboard();
        connect(m_dashboard, &DashboardWindow::closed, this, &ShellController::giveMemoryBack);
        applyTaskbarVisibility();
    }
    return m_dashboard;
}

void ShellController::openDashboard()
{
    const bool existed = m_dashboard;
    DashboardWindow *window = ensureDashboard();
    if (!existed || !window->isVisible()) {
        // A window shown again starts without the last error and with a fresh
        // board; the first time, the board view loads what is not loaded yet.
        m_nodes->setErrorMessage(std::nullopt);
        if (existed) {
            m_nodes->reload(m_session->user());
        }
    }
    window->present();
}

bool ShellController::dashboardHasSheet() const
{
    return m_dashboard && m_dashboard->hasOpenSheet();
}

void ShellController::pickFiles()
{
    openDashboard();
    if (dashboardHasSheet()) {
        return;
    }
    QPointer<ShellController> self(this);
    m_dialogs->pickFiles(m_dashboard, [self](QList<QUrl> urls) {
        if (!self || urls.isEmpty()) {
            return;
        }
        // Queued after the dialog has gone, as a drop would be.
        QTimer::singleShot(0, self, [self, urls] {
            if (self) {
                self->m_uploads->enqueue(dropItems(urls));
            }
        });
    });
}

void ShellController::openFiles(const QList<QUrl> &urls)
{
    openDashboard();
    m_uploads->enqueue(dropItems(urls));
    // What cannot be queued (a folder, a pipe, a device, a path gone) is
    // said, not dropped without a word.
    QStringList refused;
    for (const QUrl &url : urls) {
        const QString why = DropItem::refusalOf(url);
        if (!why.isEmpty()) {
            refused << tr("“%1”: %2").arg(url.isLocalFile() ? url.toLocalFile() : url.toDisplayString(), why);
        }
    }
    if (!refused.isEmpty()) {
        m_dialogs->inform(dashboard(), tr("올릴 수 없는 파일이 있습니다"), refused.join(QLatin1Char('\n')));
    }
}

void ShellController::sayFilesLeftBehind(const QList<DropItem> &items)
{
    QStringList names;
    for (const DropItem &item : items) {
        names << DisplayText::line(item.fileName);
    }
    m_dialogs->inform(
        dashboard(), tr("올리지 않은 파일이 있습니다"),
        tr("로그인 세션이 끝난 사용자가 올리려던 파일이라 목록에서 뺐습니다:\n%1").arg(names.join(QLatin1Char('\n'))));
}

void ShellController::uploadFromClipboard()
{
    if (!m_clipboardAfterFocus) {
        useClipboard(false);
        return;
    }
    // Wayland gives the clipboard only to the focused window, and a tray menu
    // is not one: the dashboard comes up first and the clipboard is read once
    // it has the focus (or, where none comes, after a while all the same).
    const bool wasShown = m_dashboard && m_dashboard->isVisible();
    openDashboard();
    if (m_dashboard->isActiveWindow()) {
        useClipboard(!wasShown);
        return;
    }
    const quint64 wait = ++m_clipboardWait;
    auto focused = std::make_shared<QMetaObject::Connection>();
    auto read = [this, wait, focused, wasShown] {
        QObject::disconnect(*focused);
        if (wait == m_clipboardWait) {
            ++m_clipboardWait;
            useClipboard(!wasShown);
        }
    };
    *focused = connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this, read] {
        if (m_dashboard && m_dashboard->isActiveWindow()) {
            read();
        }
    });
    QTimer::singleShot(kClipboardFocusWaitMs, this, read);
}

void ShellController::useClipboard(bool dashboardOpenedForIt)
{
    const QMimeData *data = m_clipboard ? m_clipboard() : nullptr;
    const std::optional<ClipboardContent> content = readClipboard(data);
    const bool forTheQueue = content && content->kind != ClipboardContent::Kind::Text;
    if (dashboardOpenedForIt && !forTheQueue && m_dashboard) {
        // Up only to read the clipboard: a text goes to its own window.
        m_dashboard->hide();
    }
    if (!content) {
        return;
    }
    switch (content->kind) {
    case ClipboardContent::Kind::Files:
        openFiles(content->files);
        break;
    case ClipboardContent::Kind::Image: {
        if (m_uploads->phase() == UploadQueueModel::Phase::Uploading) {
            return;
        }
        const std::optional<QString> saved = m_clipboardImages->save(content->png);
        if (saved) {
            openFiles({QUrl::fromLocalFile(*saved)});
        }
        break;
    }
    case ClipboardContent::Kind::Text:
        openTextUpload(content->text);
        break;
    }
}

void ShellController::openTextUpload(const QString &initialText)
{
    if (!m_textUpload) {
        m_textUpload = m_windows.textUpload();
        applyTaskbarVisibility();
    }
    m_textUpload->present(initialText);
}

QUrl ShellController::userPageUrl() const
{
    const auto &user = m_session->user();
    return user ? BackendConfig::userPageUrl(m_siteUrl, user->username) : QUrl();
}

void ShellController::openWebPage()
{
    const QUrl url = userPageUrl();
    if (url.isEmpty()) {
        return;
    }
    m_dialogs->openUrl(url);
    // Out of the way of the browser; a window with a sheet open only hides so
    // that the sheet is still there when it comes back. Without a tray the
    // dashboard is the program's only sign of life, and closing it ends the
    // program: it stays, and the browser comes up over it.
    if (m_dashboard && m_trayAvailable) {
        if (dashboardHasSheet()) {
            m_dashboard->hide();
        } else {
            m_dashboard->close();
        }
    }
}

void ShellController::checkForUpdates()
{
    m_updates->checkNow(m_dashboard && m_dashboard->isVisible() ? m_dashboard.data() : nullptr);
}

void ShellController::openViewer(const QString &cardId)
{
    if (!m_viewer) {
        m_viewer = m_windows.viewer();
        connect(m_viewer, &ViewerWindow::closed, this, &ShellController::giveMemoryBack);
        applyTaskbarVisibility();
    }
    m_viewer->showNode(cardId);
}

void ShellController::quit()
{
    Q_EMIT quitRequested();
}

void ShellController::applyTaskbarVisibility()
{
    const bool show = m_preferences->windowsInTaskbar(m_trayAvailable);
    for (QWidget *window : {static_cast<QWidget *>(m_dashboard.data()), static_cast<QWidget *>(m_textUpload.data()),
                            static_cast<QWidget *>(m_viewer.data())}) {
        if (!window) {
            continue;
        }
        // A tool window stays out of the taskbar on X11; changing the flag
        // hides a shown window, so it is shown again where it was.
        if (window->windowFlags().testFlag(Qt::Tool) == !show) {
            continue;
        }
        const bool visible = window->isVisible();
        window->setWindowFlag(Qt::Tool, !show);
        if (visible) {
            window->show();
        }
    }
}

void ShellController::giveMemoryBack()
{
    // Once the window is off screen: the pictures drawn for it are dropped
    // and the allocator hands its free pages back to the system, which it
    // otherwise keeps for the life of the process.
    QTimer::singleShot(0, this, [] {
        QPixmapCache::clear();
        malloc_trim(0);
    });
}

void ShellController::onSignedInChanged()
{
    const bool signedIn = m_session->isSignedIn();
    if (m_wasSignedIn && !signedIn) {
        if (m_textUpload) {
            m_textUpload->close();
        }
        if (m_viewer) {
            m_viewer->close();
        }
    }
    m_wasSignedIn = signedIn;
}
