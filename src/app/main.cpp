#include "app/appcommandline.h"
#include "app/desktopassembly.h"

#include "views/capture/screenshotupload.h"
#include "views/design/appearance.h"
#include "views/shell/desktopshortcuts.h"
#include "views/shell/qtdialogs.h"
#include "views/shell/shellcontroller.h"
#include "views/shell/trayicon.h"
#include "views/shell/traylessexit.h"
#include "views/shell/updatepresenter.h"
#include "views/shell/uploadnotices.h"
#include "views/shell/windowactivation.h"

#include "backend/backendclient.h"
#include "buildconfig.h"
#include "common/appsettings.h"
#include "common/clock.h"
#include "common/language.h"
#include "platform/appearancewatcher.h"
#include "platform/autostartentry.h"
#include "platform/desktopfilereveal.h"
#include "platform/desktopnotifications.h"
#include "platform/globalshortcutsportal.h"
#include "platform/markedsessionstorage.h"
#include "platform/screenshotportal.h"
#include "platform/secretservicesessionstorage.h"
#include "platform/singleinstance.h"
#include "platform/systemtextclipboard.h"
#include "platform/x11keygrab.h"
#include "transfers/clipboardimagefolder.h"
#include "transfers/downloadmodel.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSystemTrayIcon>

#include <cstdio>

namespace {

// The PDF page helper: installed in a folder of its own out of the PATH
// (CORVANE_HELPER_DIR, relative to the program's), or beside the program in
// the build tree.
QString pdfRenderer()
{
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString &candidate : {dir + QStringLiteral("/" CORVANE_HELPER_DIR "/corvane-pdf-render"),
                                     dir + QStringLiteral("/corvane-pdf-render")}) {
        const QFileInfo helper(candidate);
        if (helper.isFile() && helper.isExecutable()) {
            return helper.canonicalFilePath();
        }
    }
    return QString();
}

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

}  // namespace

// The desktop program: what it is made of, in the order it is made.
int main(int argc, char *argv[])
{
    // The command line is read before anything reaches the display, the
    // network or the keyring: --help, --version and mistakes answer at once,
    // in the desktop's language, from an application object of their own.
    AppCommandLine line;
    {
        QCoreApplication early(argc, argv);
        Language::install(early);
        line = AppCommandLine::parse(argumentsOf(argc, argv), BackendConfig::compiled(),
                                     QUrl(QStringLiteral(CORVANE_BUILD_UPDATE_FEED_URL)), QDir::currentPath());
        if (!line.error.isEmpty()) {
            std::fputs(qPrintable(AppCommandLine::usageError(line.error)), stderr);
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
    }

    // The X11 platform takes the launcher's startup id out of the environment
    // as it starts; a later launch still hands it over.
    const QByteArray startupId = qgetenv("DESKTOP_STARTUP_ID");
    QApplication app(argc, argv);
    // The desktop's language (Korean unless it prefers another), with Qt's
    // own texts in it too.
    Language::install(app);
    // The name as written: panels title the tray item with it, and assistive
    // tools name the program by it. (The X11 window class keeps "corvane"
    // from the command, which the desktop entry's StartupWMClass names.)
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.corvane.Corvane"));
    QApplication::setQuitOnLastWindowClosed(false);

    // One program per session: a second launch hands its files over and ends.
    SingleInstance instance;
    if (!instance.claim()) {
        if (!startupId.isEmpty()) {
            qputenv("DESKTOP_STARTUP_ID", startupId);
        }
        return instance.handOver(line.files) ? 0 : 1;
    }

    // Light or dark as the desktop says, followed live.
    AppearanceWatcher appearance;
    Appearance::install(appearance.isDark());
    QObject::connect(&appearance, &AppearanceWatcher::darkChanged, &app, &Appearance::apply);

    // The outside world.
    auto *network = new QNetworkAccessManager(&app);
    AppSettings settings(AppSettings::defaultDirectory());
    // The keyring is read at start only when it holds a session to restore.
    SecretServiceSessionStorage keyring;
    SecretServiceSessionStorage quickLoginKeyring(SecretServiceSessionStorage::quickLoginService());
    const QString keyringItems = MarkedSessionStorage::defaultMarkerPath(AppSettings::defaultDirectory());
    MarkedSessionStorage sessionStorage(
        &keyring, keyringItems,
        MarkedSessionStorage::askWithoutMarker(keyringItems,
                                               settings.standard().contains(QStringLiteral("cv.lastUsername"))));
    BackendClient client(line.backend, network, &sessionStorage);
    SystemClock clock;
    SystemTextClipboard textClipboard;
    DesktopFileReveal reveal;
    AutostartEntry autostart;

    // The stores, the shell and its windows over them.
    QtDialogs dialogs;
    DesktopAssembly::Outside outside;
    outside.client = &client;
    outside.settings = &settings;
    outside.quickLogin = &quickLoginKeyring;
    outside.clock = &clock;
    outside.network = network;
    outside.textClipboard = &textClipboard;
    outside.reveal = &reveal;
    outside.autostart = &autostart;
    outside.dialogs = &dialogs;
    outside.clipboard = [] { return QGuiApplication::clipboard()->mimeData(); };
    outside.downloadsDirectory = DownloadModel::defaultDirectory();
    outside.clipboardImagesPath = ClipboardImageFolder::defaultPath();
    outside.siteUrl = line.backend.siteUrl;
    outside.updateFeedUrl = line.updateFeedUrl;
    outside.version = QVersionNumber::fromString(QStringLiteral(CORVANE_VERSION));
    outside.trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    // A screenshot to the board, and the two global shortcuts: the desktop's
    // portal where it answers, our own picker and key grab on X11 otherwise.
    ScreenshotPortal screenshotPortal;
    GlobalShortcutsPortal shortcutsPortal;
    std::unique_ptr<X11KeyGrab> keyGrab = X11KeyGrab::isAvailable() ? std::make_unique<X11KeyGrab>() : nullptr;
    outside.screenshotPortal = &screenshotPortal;
    outside.areaPicker = ScreenshotUpload::platformPicker();
    outside.shortcutsPortal = &shortcutsPortal;
    outside.keyGrab = keyGrab.get();
    outside.pdfRenderer = pdfRenderer();
    DesktopAssembly desktop(outside);
    SessionStore &session = desktop.session;
    UpdatePresenter &updates = desktop.updates;
    ShellController &shell = desktop.shell;
    QObject::connect(&shell, &ShellController::quitRequested, &app, &QCoreApplication::quit);
    // A later launch's token goes to the window system first, so the
    // dashboard it brings up is allowed to the front.
    QObject::connect(&instance, &SingleInstance::activated, &shell, [&instance, &shell] {
        WindowActivation::useToken(instance.activationToken());
        shell.openDashboard();
    });
    QObject::connect(&instance, &SingleInstance::filesOpened, &shell, [&instance, &shell](const QList<QUrl> &files) {
        WindowActivation::useToken(instance.activationToken());
        shell.openFiles(files);
    });
    desktop.shortcuts.apply();

    std::unique_ptr<TrayIcon> tray;
    if (outside.trayAvailable) {
        tray = std::make_unique<TrayIcon>(&shell, &desktop.uploads);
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
    UploadNotices notices(&desktop.uploads, &shell, &notifications, &textClipboard, &clock, &desktop.preferences,
                          bubble);
    if (tray) {
        QObject::connect(tray->icon(), &QSystemTrayIcon::messageClicked, &notices, &UploadNotices::reopenFailedUpload);
    }
    // Without a tray, closing the last window ends the program once nothing runs.
    std::unique_ptr<TraylessExit> traylessExit;
    if (!tray) {
        traylessExit = std::make_unique<TraylessExit>(&shell, &desktop.uploads,
                                                      [&notifications](const QString &title, const QString &body) {
                                                          return notifications.show(title, body, 0, false);
                                                      });
        QObject::connect(&app, &QGuiApplication::lastWindowClosed, traylessExit.get(), &TraylessExit::lastWindowClosed);
    }

    // Launch: the session restored in the background; without a tray the
    // dashboard is the only way in, so it opens at once. Files named on the
    // command line are queued as a drop would be.
    session.restore();
    if (!outside.trayAvailable) {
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
