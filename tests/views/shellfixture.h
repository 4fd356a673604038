#pragma once

#include "../transfers/uploadfixture.h"
#include "fakeclipboard.h"
#include "fakedialogs.h"
#include "fakefilereveal.h"
#include "widgetlookup.h"

#include "app/desktopassembly.h"
#include "platform/autostartentry.h"
#include "views/dashboard/dashboardwindow.h"
#include "views/dashboard/loginview.h"
#include "views/shell/mainmenu.h"
#include "views/design/pinfield.h"

#include <QLineEdit>
#include <QMimeData>
#include <QtTest>

#include <memory>

// The desktop shell over the fake backend: the three stores, the settings in
// a temporary folder, dialogs that answer what the test says, and a
// clipboard the test fills. Not signed in until signIn().
struct ShellFixture {
    static inline const QByteArray kUserRow
        = R"({"id":"0b6c7f1e-8c3a-4a51-9d0e-3f5a2b1c4d6e","username":"demo","tier":"free","email":"demo@example.com"})";

    UploadFixture up;
    QTemporaryDir configDir;
    QTemporaryDir imagesDir;
    QTemporaryDir downloadsDir;
    FakeFileReveal reveal;
    FakeClipboard textClipboard;
    AutostartEntry autostart {configDir.path(), QStringLiteral("/usr/bin/corvane")};
    FakeDialogs dialogs;
    std::unique_ptr<QMimeData> clipboard;
    // What the program builds, over the fakes above.
    DesktopAssembly desktop;
    SessionStore &session = desktop.session;
    NodeStore &nodes = desktop.nodes;
    UploadQueueModel &uploads = desktop.uploads;
    DesktopPreferences &preferences = desktop.preferences;
    UpdatePresenter &updates = desktop.updates;
    ClipboardImageFolder &images = desktop.clipboardImages;
    DownloadModel *downloads = &desktop.downloads;
    ShellController *shell = &desktop.shell;
    ScreenshotUpload &screenshots = desktop.screenshots;
    DesktopShortcuts &shortcuts = desktop.shortcuts;

    explicit ShellFixture(bool trayAvailable = true) : desktop(outside(trayAvailable))
    {
        up.backend.server.on("GET", QStringLiteral("/rest/v1/users"), FakeResponse::json(200, kUserRow));
    }

    DesktopAssembly::Outside outside(bool trayAvailable)
    {
        DesktopAssembly::Outside world;
        world.client = up.backend.client.get();
        world.settings = up.backend.settings.get();
        world.quickLogin = &up.backend.quickLogin;
        world.clock = &up.clock;
        world.network = up.backend.network;
        world.textClipboard = &textClipboard;
        world.reveal = &reveal;
        world.autostart = &autostart;
        world.dialogs = &dialogs;
        world.clipboard = [this] { return clipboard.get(); };
        world.downloadsDirectory = downloadsDir.path();
        world.clipboardImagesPath = imagesDir.filePath(QStringLiteral("corvane-clipboard"));
        world.siteUrl = QUrl(QStringLiteral("https://corvane.example"));
        world.version = QVersionNumber(1, 0);
        world.trayAvailable = trayAvailable;
        world.pdfRenderer = QStringLiteral(CORVANE_TEST_PDF_RENDERER);
        return world;
    }
    // Restores the stored session: signed in as "demo".
    void signIn()
    {
        QCoro::waitFor(session.restore());
        QVERIFY(session.isSignedIn());
    }
    // Signed in, the board holding `cards`, the viewer open on `first`.
    ViewerWindow *openViewer(const QJsonArray &cards, const QString &first)
    {
        up.backend.server.on("GET", QStringLiteral("/rest/v1/cards"), FakeResponse::json(200, cards));
        signIn();
        QCoro::waitFor(nodes.load(session.user()->id, QStringLiteral("free")));
        shell->openViewer(first);
        return shell->viewer();
    }
    void restoreSignedOut()
    {
        up.backend.storage.items.clear();
        QCoro::waitFor(session.restore());
    }
    // Signed out, the dashboard's sign-in form sends "demo" with a PIN the
    // server refuses (4 attempts left) and shows what it answered.
    void signInWithWrongPin()
    {
        restoreSignedOut();
        shell->openDashboard();
        up.backend.server.on(
            "POST", QStringLiteral("/functions/v1/pin-login"),
            FakeResponse::json(200, QByteArray(R"({"success":false,"code":"invalid_pin","remainingAttempts":4})")));
        auto *login = child<LoginView>(shell->dashboard(), "loginView");
        child<QLineEdit>(login, "usernameField")->setText(QStringLiteral("demo"));
        child<PinField>(login, "pinField")->setText(QStringLiteral("9999"));
        QCoro::waitFor(login->submit());
    }
    // Lets every answer the test kept back go, and waits until the server has
    // none left, so no request is still waiting when the fixture goes.
    void releaseHeld()
    {
        // A request is kept back once it has arrived whole: wait for that first.
        QTRY_VERIFY(up.backend.server.heldCount() > 0);
        while (up.backend.server.release()) { }
    }
    // Starts an upload of one file whose bytes the server keeps back, so the
    // upload runs until releaseHeld().
    void startHeldUpload()
    {
        up.backend.server.on("GET", QStringLiteral("/rest/v1/cards"), FakeResponse::json(200, QJsonArray {}));
        up.backend.server.setFallback([this](const RecordedRequest &r) {
            FakeResponse answer = up.answer(r);
            if (r.method == "POST" && r.path.startsWith(QLatin1String(UploadFixture::kStoragePrefix)))
                answer.heldBack();
            return answer;
        });
        uploads.enqueue({up.file(QStringLiteral("a.txt"), "hello")});
        QCoro::waitFor(uploads.prepare());
        uploads.startUpload();
        QTRY_COMPARE(uploads.phase(), UploadQueueModel::Phase::Uploading);
    }
    int boardLoads() const { return up.backend.server.countOf("GET", QStringLiteral("/rest/v1/cards")); }
};
