/*
 * Creates the dashboard, text upload and viewer windows lazily, keeps them in QPointers and
 * deletes whichever still exist when destroyed. Commands from the menus route through here: each
 * opens or reuses a window and then hands work to the shared parts, such as the upload queue, the
 * dialogs or the update presenter. Taskbar visibility follows a preference and is reapplied to
 * each window as it is created. Signing out closes the text upload and viewer windows.
 */
#include "shellcontroller.h"

#include "dashboardwindow.h"
#include "desktoppreferences.h"
#include "dialogs.h"
#include "mainmenu.h"
#include "textuploadwindow.h"
#include "updatepresenter.h"
#include "viewerwindow.h"

#include "board/nodestore.h"
#include "session/sessionstore.h"
#include "transfers/clipboardcontent.h"
#include "transfers/clipboardimagefolder.h"
#include "transfers/downloadmodel.h"
#include "transfers/dropitem.h"
#include "transfers/uploadqueuemodel.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

ShellController::ShellController(ShellParts parts, QObject *parent) : QObject(parent), m_parts(std::move(parts))
{
    connect(m_parts.preferences, &DesktopPreferences::showInTaskbarChanged, this,
            &ShellController::applyTaskbarVisibility);
    connect(m_parts.session, &SessionStore::userChanged, this, &ShellController::onSignedInChanged);
    // Starting state, so that the first userChanged compares against the real sign-in state rather
    // than false.
    m_wasSignedIn = m_parts.session->isSignedIn();
}

ShellController::~ShellController()
{
    // A window that is already gone leaves its QPointer null, and deleting null does nothing.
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
        // The menu kind is fixed at first creation from trayAvailable.
        m_gearMenu = new MainMenu(this, m_parts.trayAvailable ? MainMenu::Kind::Compact : MainMenu::Kind::Full, this);
    }
    return m_gearMenu;
}

DashboardWindow *ShellController::ensureDashboard()
{
    if (!m_dashboard) {
        m_dashboard = new DashboardWindow(this);
        // Finished downloads are forgotten when the window closes.
        connect(m_dashboard, &DashboardWindow::closed, m_parts.downloads, &DownloadModel::dashboardClosed);
        applyTaskbarVisibility();
    }
    return m_dashboard;
}

void ShellController::openDashboard()
{
    // Taken before ensureDashboard, which would otherwise make it always true.
    const bool existed = m_dashboard;
    DashboardWindow *window = ensureDashboard();
    if (!existed || !window->isVisible()) {
        // A window shown again starts without the last error and with a fresh
        // board; the first time, the board view loads what is not loaded yet.
        m_parts.nodes->setErrorMessage(std::nullopt);
        // Only a hidden existing window reloads the board; a new window's board view loads on its
        // own.
        if (existed) {
            m_parts.nodes->reload(m_parts.session->user());
        }
    }
    window->present();
}

bool ShellController::dashboardHasSheet() const
{
    if (!m_dashboard) {
        return false;
    }
    const auto dialogs = m_dashboard->findChildren<QDialog *>();
    for (const QDialog *dialog : dialogs) {
        // A visible dialog with any window modality counts as a sheet; findChildren also finds
        // dialogs nested below the dashboard.
        if (dialog->isVisible() && dialog->windowModality() != Qt::NonModal) {
            return true;
        }
    }
    return false;
}

void ShellController::pickFiles()
{
    openDashboard();
    // With a sheet already up, no file picker is stacked over it.
    if (dashboardHasSheet()) {
        return;
    }
    QPointer<ShellController> self(this);
    m_parts.dialogs->pickFiles(m_dashboard, [self](QList<QUrl> urls) {
        // Guards against the controller having been destroyed while the dialog was open, and
        // against a cancelled pick.
        if (!self || urls.isEmpty()) {
            return;
        }
        // Queued after the dialog has gone, as a drop would be.
        QTimer::singleShot(0, self, [self, urls] {
            if (self) {
                self->m_parts.uploads->enqueue(dropItems(urls));
            }
        });
    });
}

void ShellController::openFiles(const QList<QUrl> &urls)
{
    openDashboard();
    m_parts.uploads->enqueue(dropItems(urls));
}

void ShellController::uploadFromClipboard()
{
    // The clipboard function may be unset; a null pointer then goes to readClipboard.
    const QMimeData *data = m_parts.clipboard ? m_parts.clipboard() : nullptr;
    const std::optional<ClipboardContent> content = readClipboard(data);
    if (!content) {
        return;
    }
    switch (content->kind) {
    case ClipboardContent::Kind::Files:
        openFiles(content->files);
        break;
    case ClipboardContent::Kind::Image: {
        // A clipboard image is not saved while an upload is running; the call just returns.
        if (m_parts.uploads->phase() == UploadQueueModel::Phase::Uploading) {
            return;
        }
        const std::optional<QString> saved = m_parts.clipboardImages->save(content->png);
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
        m_textUpload = new TextUploadWindow(m_parts.session, m_parts.nodes, m_parts.uploads->coordinator(), m_parts.settings);
        applyTaskbarVisibility();
    }
    m_textUpload->present(initialText);
}

QUrl ShellController::userPageUrl() const
{
    const auto &user = m_parts.session->user();
    if (!user) {
        return QUrl();
    }
    // Trailing slashes are stripped so that exactly one joins the base and the username; a
    // username with a space is encoded as %20.
    QString base = m_parts.siteUrl.toString();
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    const QUrl url(base + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(user->username)),
                   QUrl::StrictMode);
    // A failed strict parse or a missing scheme gives an empty QUrl, which openWebPage treats as
    // nothing to open.
    return url.isValid() && !url.scheme().isEmpty() ? url : QUrl();
}

void ShellController::openWebPage()
{
    const QUrl url = userPageUrl();
    if (url.isEmpty()) {
        return;
    }
    m_parts.dialogs->openUrl(url);
    // Out of the way of the browser; a window with a sheet open only hides so
    // that the sheet is still there when it comes back.
    if (m_dashboard) {
        // The web page opens first; then the dashboard is hidden if a sheet is up, otherwise
        // closed.
        if (dashboardHasSheet()) {
            m_dashboard->hide();
        } else {
            m_dashboard->close();
        }
    }
}

void ShellController::checkForUpdates()
{
    // The update answer is parented on the dashboard only when it is visible; otherwise it stands
    // alone.
    m_parts.updates->checkNow(m_dashboard && m_dashboard->isVisible() ? m_dashboard.data() : nullptr);
}

void ShellController::openViewer(const QString &cardId)
{
    if (!m_viewer) {
        m_viewer = new ViewerWindow(this);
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
    const bool show = m_parts.preferences->showInTaskbar();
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

void ShellController::onSignedInChanged()
{
    const bool signedIn = m_parts.session->isSignedIn();
    // Only a change from signed in to signed out closes windows; the dashboard stays open.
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
