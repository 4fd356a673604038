#include "app/appcommandline.h"

#include "backend/backendclient.h"
#include "board/nodeservice.h"
#include "board/nodestore.h"
#include "board/tierservice.h"
#include "common/appsettings.h"
#include "common/clock.h"
#include "common/qttranslation.h"
#include "buildconfig.h"
#include "platform/appearancewatcher.h"
#include "platform/autostartentry.h"
#include "platform/desktopfilereveal.h"
#include "platform/desktopnotifications.h"
#include "platform/globalshortcutsportal.h"
#include "platform/screenshotportal.h"
#include "platform/secretservicesessionstorage.h"
#include "platform/singleinstance.h"
#include "platform/systemtextclipboard.h"
#include "platform/updatechecker.h"
#include "platform/x11keygrab.h"
#include "session/authservice.h"
#include "session/sessionstore.h"
#include "transfers/clipboardimagefolder.h"
#include "transfers/downloadmodel.h"
#include "transfers/uploadcoordinator.h"
#include "transfers/uploadqueuemodel.h"
#include "views/appearance.h"
#include "views/desktoppreferences.h"
#include "views/desktopshortcuts.h"
#include "views/qtdialogs.h"
#include "views/screenshotupload.h"
#include "views/shellcontroller.h"
#include "views/trayicon.h"
#include "views/updatepresenter.h"
#include "views/uploadnotices.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QNetworkAccessManager>
#include <QSystemTrayIcon>

#include <cstdio>

namespace {

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

} // namespace

// The desktop program: what it is made of, in the order it is made.
int main(int argc, char *argv[])
{
    // The command line is read before anything reaches the display, the
    // network or the keyring: --help, --version and mistakes answer at once.
    const AppCommandLine line = AppCommandLine::parse(argumentsOf(argc, argv), BackendConfig::compiled(),
                                                      QUrl(QStringLiteral(CORVANE_BUILD_UPDATE_FEED_URL)),
                                                      QDir::currentPath());
    if (!line.error.isEmpty()) {
        std::fprintf(stderr, "corvane: %s\n%s", qPrintable(line.error), qPrintable(AppCommandLine::usage()));
        return 2;
    }
    if (line.showHelp) {
        std::fputs(qPrintable(AppCommandLine::usage()), stdout);
        return 0;
    }
    if (line.showVersion) {
        std::printf("corvane %s\n", CORVANE_VERSION);
        return 0;
    }

    QApplication app(argc, argv);
    // Qt's own texts (standard buttons, network errors) in Korean too.
    installQtTranslation(app);
    QApplication::setApplicationName(QStringLiteral("corvane"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.corvane.Corvane"));
    QApplication::setQuitOnLastWindowClosed(false);
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));

    // One program per session: a second launch hands its files over and ends.
    SingleInstance instance;
    if (!instance.claim()) {
        return instance.handOver(line.files) ? 0 : 1;
    }

    // Light or dark as the desktop says, followed live.
    AppearanceWatcher appearance;
    Appearance::install(appearance.isDark());
    QObject::connect(&appearance, &AppearanceWatcher::darkChanged, &app, &Appearance::apply);

    // The outside world.
    auto *network = new QNetworkAccessManager(&app);
    SecretServiceSessionStorage sessionStorage;
    BackendClient client(line.backend, network, &sessionStorage);
    AppSettings settings(AppSettings::defaultDirectory());
    SystemClock clock;
    SystemTextClipboard textClipboard;
    DesktopFileReveal reveal;
    AutostartEntry autostart;

    // The three long-lived stores, in this order.
    SessionStore session(AuthService(&client, &settings), &settings);
    NodeStore nodes(NodeService(&client, &clock), TierService(&client, &clock), &clock);
    UploadQueueModel uploads(UploadCoordinator(&client, &clock));
    // What one user loaded or prepared is never shown to, or used for, the next.
    QObject::connect(&session, &SessionStore::userChanged, &nodes, &NodeStore::forgetUser);
    QObject::connect(&session, &SessionStore::userChanged, &uploads, &UploadQueueModel::forgetUser);

    // The shell over them.
    DesktopPreferences preferences(&settings.standard(), &autostart);
    QtDialogs dialogs;
    UpdateChecker updateChecker(line.updateFeedUrl, *network, QVersionNumber::fromString(QStringLiteral(CORVANE_VERSION)),
                                settings.standard(), [&clock] { return clock.now(); });
    UpdatePresenter updates(&updateChecker, &dialogs);
    ClipboardImageFolder clipboardImages(ClipboardImageFolder::defaultPath(), &clock);
    DownloadModel downloads(DownloadModel::defaultDirectory(), &reveal, network);
    // A screenshot to the board, and the two global shortcuts: the desktop's
    // portal where it answers, our own picker and key grab on X11 otherwise.
    ScreenshotPortal screenshotPortal;
    ScreenshotUpload screenshots(&screenshotPortal, ScreenshotUpload::platformPicker(), &clipboardImages, &clock,
                                 &session, &uploads, &dialogs);
    GlobalShortcutsPortal shortcutsPortal;
    std::unique_ptr<X11KeyGrab> keyGrab = X11KeyGrab::isAvailable() ? std::make_unique<X11KeyGrab>() : nullptr;
    DesktopShortcuts shortcuts(&preferences, &shortcutsPortal, keyGrab.get());

    ShellParts parts;
    parts.session = &session;
    parts.nodes = &nodes;
    parts.uploads = &uploads;
    parts.preferences = &preferences;
    parts.dialogs = &dialogs;
    parts.updates = &updates;
    parts.settings = &settings.standard();
    parts.clipboardImages = &clipboardImages;
    parts.downloads = &downloads;
    parts.textClipboard = &textClipboard;
    parts.clock = &clock;
    parts.network = network;
    parts.clipboard = [] { return QGuiApplication::clipboard()->mimeData(); };
    parts.siteUrl = line.backend.siteUrl;
    parts.trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    parts.screenshots = &screenshots;
    parts.shortcuts = &shortcuts;
    ShellController shell(parts);
    QObject::connect(&shell, &ShellController::quitRequested, &app, &QCoreApplication::quit);
    QObject::connect(&instance, &SingleInstance::activated, &shell, &ShellController::openDashboard);
    QObject::connect(&instance, &SingleInstance::filesOpened, &shell, &ShellController::openFiles);
    QObject::connect(&screenshots, &ScreenshotUpload::captured, &shell, &ShellController::openFiles);
    QObject::connect(&screenshots, &ScreenshotUpload::dashboardWanted, &shell, &ShellController::openDashboard);
    QObject::connect(&shortcuts, &DesktopShortcuts::triggered, &shell,
                     [&shell, &screenshots](DesktopShortcuts::Action action) {
                         if (action == DesktopShortcuts::Action::Screenshot) {
                             screenshots.start();
                         } else {
                             shell.uploadFromClipboard();
                         }
                     });
    shortcuts.apply();

    std::unique_ptr<TrayIcon> tray;
    if (parts.trayAvailable) {
        tray = std::make_unique<TrayIcon>(&shell);
        tray->show();
    }

    // How a background upload ended: the desktop's notices, else the tray's bubble.
    DesktopNotifications notifications;
    UploadNotices::TrayMessage bubble;
    if (tray) {
        bubble = [&tray](const QString &title, const QString &body) {
            tray->icon()->showMessage(title, body, QSystemTrayIcon::Information);
        };
    }
    UploadNotices notices(&shell, &notifications, bubble);
    if (tray) {
        QObject::connect(tray->icon(), &QSystemTrayIcon::messageClicked, &notices, &UploadNotices::reopenFailedUpload);
    }

    // Launch: the session restored in the background; without a tray the
    // dashboard is the only way in, so it opens at once. Files named on the
    // command line are queued as a drop would be.
    session.restore();
    if (!parts.trayAvailable) {
        shell.openDashboard();
    }
    if (!line.files.isEmpty()) {
        QList<QUrl> urls;
        for (const QString &file : line.files) {
            urls << QUrl::fromLocalFile(file);
        }
        shell.openFiles(urls);
    }
    updates.checkInBackgroundIfDue();

    const int status = app.exec();
    tray.reset();
    return status;
}
