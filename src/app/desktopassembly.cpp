/*
 * Builds the desktop program's stores, services and shell once from the caller's Outside pointers,
 * then wires them together. Members are built in the order the header declares them, each later
 * one taking pointers to earlier ones. Session changes clear what the node and upload stores hold,
 * and screenshots and shortcuts feed the shell. Windows are not built here: the shell gets three
 * factories that call makeDashboard, makeTextUpload and makeViewer whenever it wants one, each
 * making a new window over the same stores.
 */
#include "desktopassembly.h"

#include "views/dashboard/dashboardview.h"
#include "views/dashboard/dashboardwindow.h"
#include "views/dashboard/loginview.h"
#include "views/shell/mainmenu.h"
#include "views/upload/textuploadwindow.h"
#include "views/viewer/viewerwindow.h"

#include "board/nodeservice.h"
#include "board/tierservice.h"
#include "common/appsettings.h"
#include "common/clock.h"
#include "session/authservice.h"
#include "transfers/uploadcoordinator.h"

// Every initializer before m_outside reads from `outside`, so it has to be moved last; m_outside
// is declared last in the header to keep that order.
DesktopAssembly::DesktopAssembly(Outside outside)
    : session(AuthService(outside.client, outside.settings), outside.settings, outside.quickLogin),
      nodes(NodeService(outside.client, outside.clock), TierService(outside.client, outside.clock), outside.clock),
      uploads(UploadCoordinator(outside.client, outside.clock), &session),
      preferences(&outside.settings->standard(), outside.autostart),
      updateChecker(outside.updateFeedUrl, *outside.network, outside.version, outside.settings->standard(),
                    [clock = outside.clock] { return clock->now(); }),
      updates(&updateChecker, outside.dialogs),
      clipboardImages(outside.clipboardImagesPath, outside.clock),
      downloads(outside.downloadsDirectory, outside.reveal, outside.network),
      screenshots(outside.screenshotPortal, outside.areaPicker, &clipboardImages, outside.clock, &session, &uploads,
                  outside.dialogs),
      shortcuts(&preferences, outside.shortcutsPortal, outside.keyGrab),
      shell(&session, &nodes, &uploads, &preferences, outside.dialogs, &updates, &clipboardImages, &screenshots,
            &shortcuts, outside.clipboard, outside.siteUrl, outside.trayAvailable,
            ShellController::Windows {[this] { return makeDashboard(); }, [this] { return makeTextUpload(); },
                                      [this] { return makeViewer(); }}),
      m_outside(std::move(outside))
{
    // What one user loaded or prepared is never shown to, or used for, the next.
    // The queue outlives nobody becoming someone: files handed over before the
    // session was restored, or while signed out, are still to be uploaded.
    QObject::connect(&session, &SessionStore::userChanged, &nodes, &NodeStore::forgetUser);
    QObject::connect(&session, &SessionStore::userSwitched, &uploads, &UploadQueueModel::forgetUser);
    // A session the server ended keeps the queue for the same user's return.
    QObject::connect(&session, &SessionStore::userReplacedAfterSessionEnded, &uploads,
                     &UploadQueueModel::forgetUserWhoseSessionEnded);
    // A screenshot is queued as a clipboard image is; a shortcut pressed
    // anywhere runs its menu entry's command.
    QObject::connect(&screenshots, &ScreenshotUpload::captured, &shell, &ShellController::openFiles);
    QObject::connect(&screenshots, &ScreenshotUpload::dashboardWanted, &shell, &ShellController::openDashboard);
    // With &shell as the context object, Qt drops this connection if the shell is destroyed first.
    // Any action other than Screenshot goes to the clipboard upload, so a new action would land
    // there.
    QObject::connect(&shortcuts, &DesktopShortcuts::triggered, &shell, [this](DesktopShortcuts::Action action) {
        if (action == DesktopShortcuts::Action::Screenshot) {
            screenshots.start();
        } else {
            shell.uploadFromClipboard();
        }
    });
}

// Each call builds a new login view, board and window; the shell decides when to call it.
DashboardWindow *DesktopAssembly::makeDashboard()
{
    QSettings *settings = &m_outside.settings->standard();
    QMenu *gear = shell.gearMenu()->menu();
    auto *login = new LoginView(&session, settings, m_outside.dialogs, m_outside.siteUrl, gear);
    // The board carries the gear menu only when there is no tray; with a tray it gets nullptr. The
    // login view always gets it.
    auto *board = new DashboardView(&session, &nodes, &uploads, &downloads, m_outside.dialogs, m_outside.textClipboard,
                                    m_outside.clock, m_outside.trayAvailable ? nullptr : gear);
    auto *window = new DashboardWindow(&session, settings, login, board);
    ShellController *commands = &shell;
    // Each new dashboard connects its own requests to the one shell, so several windows all reach
    // the same commands.
    QObject::connect(board, &DashboardView::textUploadRequested, commands, [commands] { commands->openTextUpload(); });
    QObject::connect(board, &DashboardView::clipboardUploadRequested, commands, &ShellController::uploadFromClipboard);
    QObject::connect(board, &DashboardView::filePickRequested, commands, &ShellController::pickFiles);
    QObject::connect(board, &DashboardView::cardOpenRequested, commands, &ShellController::openViewer);
    // Finished downloads are forgotten when the window closes.
    QObject::connect(window, &DashboardWindow::closed, &downloads, &DownloadModel::dashboardClosed);
    // Nothing here gives the window a parent; whoever called the factory decides how long it
    // lives.
    return window;
}

TextUploadWindow *DesktopAssembly::makeTextUpload()
{
    // Unlike the dashboard, this window gets the upload coordinator itself rather than the queue
    // model.
    return new TextUploadWindow(&session, &nodes, uploads.coordinator(), &m_outside.settings->standard());
}

ViewerWindow *DesktopAssembly::makeViewer()
{
    // Every viewer shares the dashboard's DownloadModel, the same one the dashboard's close signal
    // clears.
    return new ViewerWindow(&session, &nodes, &downloads, m_outside.dialogs, m_outside.textClipboard, m_outside.clock,
                            m_outside.network, &m_outside.settings->standard(), m_outside.pdfRenderer);
}
