/*
 * Tests the shell controller through a ShellFixture, which can be built with or without a tray.
 * Each slot builds a fresh fixture, then signs in, restores or stays signed out. It drives the
 * shell's actions: opening the dashboard, uploading from the clipboard, picking or handing over
 * files, opening the web page and signing out. It then checks the windows, the upload queue, the
 * node store and the fake dialogs. Routes registered on the fake server with server.on set the
 * replies, and some tests re-register a route to change what later requests get. Data-driven slots
 * pair a _data function with the test of the same name, and QtTest runs the test once per row.
 */
#include "shellfixture.h"
#include "widgetlookup.h"

#include "views/dashboard/dashboardview.h"
#include "views/dashboard/dashboardwindow.h"
#include "views/dashboard/loginview.h"
#include "views/design/gearbutton.h"
#include "views/shell/mainmenu.h"
#include "views/shell/traylessexit.h"
#include "views/shell/windowactivation.h"
#include "views/upload/textuploadwindow.h"

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>

#include <sys/stat.h>

namespace {

// Flattens the queue into its URLs in queue order, so a whole queue is checked with one QCOMPARE
// against a literal list; an empty queue gives an empty list.
QList<QUrl> queued(const UploadQueueModel &uploads)
{
    QList<QUrl> urls;
    for (const DropItem &item : uploads.queue())
        urls << item.url;
    return urls;
}

// Creates or truncates the file with one byte and stamps its modification time. QVERIFY here
// returns from this helper only, so on failure the test is marked failed but the caller keeps
// running.
void touch(const QString &path, const QDateTime &modified)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.flush();  // a later flush would set the time again
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// Clipboard data that tells the test each time it is read.
struct WatchedMimeData : QMimeData {
    // Called at the start of every retrieveData, that is each time a format's data is actually
    // fetched; when empty, reads behave exactly as in the base class.
    std::function<void()> onRead;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        if (onRead)
            onRead();
        return QMimeData::retrieveData(mimeType, type);
    }
};

// The sign-in form is up, saying that the session ended.
bool showsSessionEndedLine(ShellFixture &f)
{
    // Answers false whenever the login view is not the stack's current page, even if its label
    // already carries the line.
    LoginView *form = child<LoginView>(f.shell->dashboard(), "loginView");
    if (child<QStackedWidget>(f.shell->dashboard(), "content")->currentWidget() != form)
        return false;
    const QString line = QString::fromUtf8("로그인 세션이 끝났습니다. 다시 로그인해 주세요.");
    // A label counts only with exactly this text and visible relative to the form, so a hidden
    // label with the text does not make the check pass.
    for (const QLabel *label : form->findChildren<QLabel *>()) {
        if (label->text() == line && label->isVisibleTo(form))
            return true;
    }
    return false;
}

}  // namespace

// Every slot makes its own fixture, so no window, session or queue state carries from one test to
// the next.
class TestShellController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openingTheDashboardRefreshesOnlyWhenItWasHidden()
    {
        ShellFixture f;
        f.signIn();
        // Signing in alone creates no dashboard; the window exists only after the first
        // openDashboard.
        QVERIFY(!f.shell->dashboard());
        // A stale error seeds the check that opening from hidden clears it.
        f.nodes.setErrorMessage(QStringLiteral("old"));
        f.shell->openDashboard();
        DashboardWindow *window = f.shell->dashboard();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->size(), QSize(360, 480));
        QCOMPARE(window->windowTitle(), QStringLiteral("Corvane"));
        QVERIFY(!f.nodes.errorMessage());
        // The board load finishes asynchronously, so QTRY_VERIFY keeps processing events until
        // loading stops or the timeout hits.
        QTRY_VERIFY(!f.nodes.isLoading());
        // One load: the board view asks the store for what it has not loaded yet.
        QCOMPARE(f.boardLoads(), 1);

        // Already visible: brought forward only.
        f.nodes.setErrorMessage(QStringLiteral("kept"));
        // Opening while visible must neither clear the error nor start a second load.
        f.shell->openDashboard();
        QCOMPARE(f.nodes.errorMessage(), std::optional<QString>(QStringLiteral("kept")));
        QCOMPARE(f.boardLoads(), 1);

        // Escape hides the same window; opening it again clears and reloads once.
        QTest::keyClick(window, Qt::Key_Escape);
        // Escape only hides: the next open returns the same pointer, clears the error again and
        // raises the load count to 2.
        QVERIFY(!window->isVisible());
        f.shell->openDashboard();
        QCOMPARE(f.shell->dashboard(), window);
        QVERIFY(!f.nodes.errorMessage());
        QTRY_VERIFY(!f.nodes.isLoading());
        QCOMPARE(f.boardLoads(), 2);
    }

    void signedOutShowsTheFormAndLoadsNothing()
    {
        ShellFixture f;
        // While the restore is still running, the dashboard must not show the login form yet; it
        // switches to the form only once restoreSignedOut ends the restore.
        QVERIFY(f.session.isRestoringSession());
        f.shell->openDashboard();
        QVERIFY(child<QStackedWidget>(f.shell->dashboard(), "content")->currentWidget()
                != child<LoginView>(f.shell->dashboard(), "loginView"));
        f.restoreSignedOut();
        QCOMPARE(child<QStackedWidget>(f.shell->dashboard(), "content")->currentWidget(),
                 static_cast<QWidget *>(child<LoginView>(f.shell->dashboard(), "loginView")));
        // Without a user, no board load happens at any point.
        QCOMPARE(f.boardLoads(), 0);
    }

    void clipboardFilesComeFirst()
    {
        ShellFixture f;
        f.signIn();
        const DropItem file = f.up.file(QStringLiteral("report.pdf"), "%PDF");
        // The clipboard carries both a file URL and an image. Only the file is queued, no image is
        // saved, and the dashboard comes up.
        f.clipboard = std::make_unique<QMimeData>();
        f.clipboard->setUrls({file.url});
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        f.clipboard->setImageData(image);
        f.shell->uploadFromClipboard();
        QCOMPARE(queued(f.uploads), QList<QUrl> {file.url});
        QVERIFY(f.shell->dashboard()->isVisible());
        QVERIFY(QDir(f.images.path()).isEmpty());
    }

    void clipboardImageIsSavedUnderItsTimeAndQueued()
    {
        ShellFixture f;
        f.signIn();
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::blue);
        f.clipboard = std::make_unique<QMimeData>();
        f.clipboard->setImageData(image);
        f.shell->uploadFromClipboard();
        // Moving the fixture clock gives the second image a different time-based name, so two
        // files exist. Resetting the queue leaves only the second save to be checked.
        f.up.clock.advance(1);
        f.uploads.reset();
        f.shell->uploadFromClipboard();
        // Names differ only in the millisecond stamp. With equal digit counts, name order equals
        // time order, so last() is the newer save.
        const QStringList saved = QDir(f.images.path()).entryList(QDir::Files, QDir::Name);
        QCOMPARE(saved.size(), 2);
        const qint64 ms = f.up.clock.now().toMSecsSinceEpoch();
        QCOMPARE(saved.last(), QStringLiteral("클립보드 이미지 %1.png").arg(ms));
        QCOMPARE(queued(f.uploads), QList<QUrl> {QUrl::fromLocalFile(QDir(f.images.path()).filePath(saved.last()))});
        // Reading a pixel back proves the clipboard image itself was written, not just a file with
        // the right name.
        QCOMPARE(QImage(QDir(f.images.path()).filePath(saved.last())).pixelColor(0, 0), QColor(Qt::blue));
    }

    void clipboardFolderKeepsADay_data()
    {
        // The rows sit on both sides of 86 400 seconds; exactly one day is not covered, so that
        // edge stays unpinned.
        QTest::addColumn<qint64>("ageSecs");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a minute") << qint64(60) << true;
        QTest::newRow("just under a day") << qint64(86'399) << true;
        QTest::newRow("just over a day") << qint64(86'401) << false;
        QTest::newRow("a week") << qint64(7 * 86'400) << false;
    }
    void clipboardFolderKeepsADay()
    {
        QFETCH(qint64, ageSecs);
        QFETCH(bool, kept);
        ShellFixture f;
        // The folder is made first so the old file can be placed in it before any save.
        QDir().mkpath(f.images.path());
        const QString old = QDir(f.images.path()).filePath(QStringLiteral("earlier.png"));
        // The age is measured from the fixture clock, not wall time. For example, 86 401 seconds
        // puts the file one day and one second before now, and the next save removes it.
        touch(old, f.up.clock.now().addSecs(-ageSecs));
        // Saving is what prunes old files, so the check on the old file follows a save.
        QVERIFY(f.images.save("png").has_value());
        QCOMPARE(QFile::exists(old), kept);
    }

    void clipboardImageIgnoredWhileUploadingAndTextOpensTheWindow()
    {
        ShellFixture f;
        f.signIn();
        f.clipboard = std::make_unique<QMimeData>();
        // Leading spaces and the newline must reach the text window unchanged.
        f.clipboard->setText(QStringLiteral("  a note\n"));
        f.shell->uploadFromClipboard();
        QVERIFY(f.shell->textUpload() && f.shell->textUpload()->isVisible());
        QCOMPARE(child<QPlainTextEdit>(f.shell->textUpload(), "textEdit")->toPlainText(), QStringLiteral("  a note\n"));
        // Text opens its own window without ever creating the dashboard.
        QVERIFY(!f.shell->dashboard());

        // A visible window keeps what it holds.
        f.clipboard->setText(QStringLiteral("other"));
        // While the text window is visible, new clipboard text does not replace what it holds.
        f.shell->uploadFromClipboard();
        QCOMPARE(child<QPlainTextEdit>(f.shell->textUpload(), "textEdit")->toPlainText(), QStringLiteral("  a note\n"));

        // Signing out closes it.
        QCoro::waitFor(f.session.signOut());
        // Signing out hides the text window; the object itself is still there to be asked.
        QVERIFY(!f.shell->textUpload()->isVisible());
    }

    // Where only a focused window may read the clipboard (Wayland), the
    // dashboard comes up first and the clipboard is read once it has the focus.
    void clipboardIsReadOnceTheDashboardHasTheFocus()
    {
        ShellFixture f;
        f.signIn();
        // Switches on the focus-first path directly, so this behaviour is tested on any platform.
        f.shell->setReadsClipboardAfterFocus(true);
        const DropItem file = f.up.file(QStringLiteral("report.pdf"), "%PDF");
        auto data = std::make_unique<WatchedMimeData>();
        int reads = 0;
        int readsWithoutFocus = 0;
        // Counts every read, and counts as too early each one made while the dashboard is missing
        // or not the active window.
        data->onRead = [&] {
            ++reads;
            readsWithoutFocus += !(f.shell->dashboard() && f.shell->dashboard()->isActiveWindow());
        };
        data->setUrls({file.url});
        f.clipboard = std::move(data);
        f.shell->uploadFromClipboard();
        // The read waits for activation, which arrives through the event loop, hence QTRY.
        QTRY_COMPARE(queued(f.uploads), QList<QUrl> {file.url});
        QVERIFY(reads > 0);
        QCOMPARE(readsWithoutFocus, 0);

        // A text goes to its own window: the dashboard, up only to read it, goes again.
        f.shell->dashboard()->close();
        f.uploads.reset();
        f.clipboard = std::make_unique<QMimeData>();
        f.clipboard->setText(QStringLiteral("a note"));
        f.shell->uploadFromClipboard();
        QTRY_VERIFY(f.shell->textUpload() && f.shell->textUpload()->isVisible());
        QVERIFY(!f.shell->dashboard()->isVisible());
    }

    // "Dock에 표시" off makes the windows tool windows, but never without a
    // tray: the taskbar is then the only way back to them.
    void taskbarEntryAlwaysKeptWithoutATray_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("showDock");
        QTest::addColumn<bool>("toolWindow");
        // Only a tray together with the switch off gives tool windows. Without a tray, the switch
        // off is overridden and the taskbar entry stays.
        QTest::newRow("tray, switch off") << true << false << true;
        QTest::newRow("tray, switch on") << true << true << false;
        QTest::newRow("no tray, switch off") << false << false << false;
    }
    void taskbarEntryAlwaysKeptWithoutATray()
    {
        QFETCH(bool, tray);
        QFETCH(bool, showDock);
        QFETCH(bool, toolWindow);
        ShellFixture f(tray);
        // The setting is written before the windows exist, so they are created with it.
        f.up.backend.settings->standard().setValue(QStringLiteral("cv.mac.showDock"), showDock);
        f.signIn();
        f.shell->openDashboard();
        f.shell->openTextUpload();
        QCOMPARE(f.shell->dashboard()->windowFlags().testFlag(Qt::Tool), toolWindow);
        QCOMPARE(f.shell->textUpload()->windowFlags().testFlag(Qt::Tool), toolWindow);
        if (!tray) {
            // The gear menu's switch says so and cannot be turned off.
            QMenu *menu = f.shell->gearMenu()->menu();
            // Emitting aboutToShow lets the menu refresh its action states without popping it up.
            Q_EMIT menu->aboutToShow();
            QVERIFY(child<QAction>(menu, "showInTaskbar")->isChecked());
            QVERIFY(!child<QAction>(menu, "showInTaskbar")->isEnabled());
        }
    }

    void pickedFilesAreQueuedAfterTheDialog()
    {
        ShellFixture f;
        f.signIn();
        const DropItem a = f.up.file(QStringLiteral("a.txt"), "a");
        const DropItem b = f.up.file(QStringLiteral("b.txt"), "b");
        // Sets the next answer of the fake file picker to the two files.
        f.dialogs.nextFiles.push_back({a.url, b.url});
        f.shell->pickFiles();
        QCOMPARE(f.dialogs.filePickers, 1);
        // Queueing follows the dialog's return asynchronously, so the queue is polled.
        QTRY_COMPARE(queued(f.uploads), (QList<QUrl> {a.url, b.url}));

        // A sheet already open on the dashboard: only brought forward.
        QDialog sheet(f.shell->dashboard());
        sheet.setWindowModality(Qt::WindowModal);
        sheet.show();
        f.shell->pickFiles();
        QCOMPARE(f.dialogs.filePickers, 1);
    }

    void webPageIsTheUsersOwn()
    {
        ShellFixture f;
        f.shell->openWebPage();
        // Signed out, the web page is not opened at all.
        QVERIFY(f.dialogs.opened.isEmpty());
        f.signIn();
        f.shell->openDashboard();
        f.shell->openWebPage();
        QCOMPARE(f.dialogs.opened, QList<QUrl> {QUrl(QStringLiteral("https://corvane.example/demo"))});
        // With a tray, opening the user's page hides the dashboard.
        QVERIFY(!f.shell->dashboard()->isVisible());
    }

    void withoutATrayClosingTheLastWindowQuits()
    {
        ShellFixture f(false);
        f.signIn();
        QStringList notices;
        // The notifier records each title, ignores the body and reports success.
        TraylessExit exit(f.shell, &f.uploads, [&notices](const QString &title, const QString &) {
            notices << title;
            return true;
        });
        QSignalSpy quit(f.shell, &ShellController::quitRequested);

        // The web page leaves the only window where it is.
        f.shell->openDashboard();
        f.shell->openWebPage();
        QVERIFY(f.shell->dashboard()->isVisible());

        // An upload runs: closing waits for it, and says so.
        f.startHeldUpload();
        f.shell->dashboard()->close();
        // The test calls lastWindowClosed itself, so it controls exactly when the check runs.
        exit.lastWindowClosed();
        QCOMPARE(quit.count(), 0);
        QVERIFY(exit.isWaiting());
        // Waiting for the upload produces exactly one notice, with the waiting title.
        QCOMPARE(notices, QStringList {TraylessExit::waitingTitle()});
        f.releaseHeld();
        // Releasing the held upload lets it finish, and the quit follows through the event loop.
        QTRY_COMPARE(quit.count(), 1);

        // Nothing running: it quits at once; not while a window is still shown.
        f.shell->openDashboard();
        f.shell->openTextUpload();
        f.shell->dashboard()->close();
        // The text window is still shown, so closing the dashboard does not quit.
        exit.lastWindowClosed();
        QCOMPARE(quit.count(), 1);
        f.shell->textUpload()->close();
        exit.lastWindowClosed();
        QCOMPARE(quit.count(), 2);
        // Nothing was running this time, so no second notice was given.
        QCOMPARE(notices.size(), 1);
    }

    void aWindowShownAgainWhileWaitingKeepsTheProgram()
    {
        ShellFixture f(false);
        f.signIn();
        TraylessExit exit(f.shell, &f.uploads, {});
        QSignalSpy quit(f.shell, &ShellController::quitRequested);
        f.shell->openDashboard();
        f.startHeldUpload();
        f.shell->dashboard()->close();
        exit.lastWindowClosed();
        QVERIFY(exit.isWaiting());
        // Reopening a window during the wait keeps the program: once the upload ends, waiting
        // stops and no quit is requested.
        f.shell->openDashboard();
        f.releaseHeld();
        QTRY_VERIFY(!exit.isWaiting());
        QCOMPARE(quit.count(), 0);
    }

    void activationNeedsATokenOnWayland_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("token");
        QTest::addColumn<bool>("focus");
        QTest::addColumn<bool>("activates");
        // On Wayland, either a launch token or focus in one of the program's windows allows
        // activation. wayland-egl follows the same rule, and xcb activates even with neither.
        QTest::newRow("wayland, a launch's token") << "wayland" << true << false << true;
        QTest::newRow("wayland, one of ours has the focus") << "wayland" << false << true << true;
        QTest::newRow("wayland, neither (after a portal's dialog)") << "wayland" << false << false << false;
        QTest::newRow("wayland-egl, neither") << "wayland-egl" << false << false << false;
        QTest::newRow("x11, neither") << "xcb" << false << false << true;
    }
    void activationNeedsATokenOnWayland()
    {
        QFETCH(QString, platform);
        QFETCH(bool, token);
        QFETCH(bool, focus);
        QFETCH(bool, activates);
        // mayActivate depends only on the platform name and the two flags, so it is tested without
        // any window.
        QCOMPARE(WindowActivation::mayActivate(platform, token, focus), activates);
    }

    void withoutATrayTheWindowsCarryTheWholeMenu()
    {
        ShellFixture f(false);
        f.signIn();
        f.shell->openDashboard();
        // Without a tray, the dashboard view carries exactly one gear button, found by its
        // accessible name.
        const auto gears = child<DashboardView>(f.shell->dashboard(), "dashboardView")->findChildren<GearButton *>();
        QCOMPARE(gears.size(), 1);
        QCOMPARE(gears.first()->accessibleName(), QStringLiteral("설정"));
        QMenu *gearMenu = f.shell->gearMenu()->menu();
        // Clicking the gear pops the shell's gear menu, which shows asynchronously, so it is
        // polled and then hidden again.
        gears.first()->click();
        QTRY_VERIFY(gearMenu->isVisible());
        gearMenu->hide();
        QVERIFY(gearMenu->findChild<QAction *>(QStringLiteral("dashboard")) != nullptr);  // the full menu

        // A second fixture with a tray, in the same test: there is no gear button, and the menu
        // lacks the dashboard action.
        ShellFixture withTray;
        withTray.signIn();
        withTray.shell->openDashboard();
        QVERIFY(
            child<DashboardView>(withTray.shell->dashboard(), "dashboardView")->findChildren<GearButton *>().isEmpty());
        QVERIFY(withTray.shell->gearMenu()->menu()->findChild<QAction *>(QStringLiteral("dashboard"))
                == nullptr);  // update check and quit only
    }

    void signOutEmptiesTheBoardAndShowsTheForm()
    {
        ShellFixture f;
        // One card on the server gives the usage label its count of 1.
        f.up.backend.server.on("GET", QStringLiteral("/rest/v1/cards"),
                               FakeResponse::json(200, QJsonArray {BoardFixtures::cardRow(QStringLiteral("c1"))}));
        // The logout route answers 204, so the sign-out request succeeds.
        f.up.backend.server.on("POST", QStringLiteral("/auth/v1/logout"), FakeResponse::empty(204));
        f.signIn();
        f.shell->openDashboard();
        QTRY_COMPARE(f.nodes.nodes().size(), 1);
        QCOMPARE(child<QLabel>(f.shell->dashboard(), "usageLabel")->text(), QStringLiteral("1/3"));
        // Signing out from the dashboard view empties the node store at once and puts the login
        // view on top.
        QCoro::waitFor(child<DashboardView>(f.shell->dashboard(), "dashboardView")->signOut());
        QVERIFY(f.nodes.nodes().isEmpty());
        QCOMPARE(child<QStackedWidget>(f.shell->dashboard(), "content")->currentWidget(),
                 static_cast<QWidget *>(child<LoginView>(f.shell->dashboard(), "loginView")));
    }

    // A second launch handing over a folder, a pipe or a device: the files
    // are queued, and the user told which could not be and why.
    void whatCannotBeQueuedIsSaid()
    {
        ShellFixture f;
        f.signIn();
        const DropItem a = f.up.file(QStringLiteral("a.txt"), "a");
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("pipe"));
        // mkfifo returns 0 when it creates the named pipe, which the upload path must then refuse.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // A regular file, a pipe and a folder are handed over: only the file is queued, and one
        // notice names both refusals with their reasons.
        f.shell->openFiles({a.url, QUrl::fromLocalFile(fifo), QUrl::fromLocalFile(dir.path())});
        QCOMPARE(queued(f.uploads), QList<QUrl> {a.url});
        QCOMPARE(f.dialogs.notices.size(), 1);
        const QString text = f.dialogs.notices.first().second;
        QVERIFY2(text.contains(QStringLiteral("“%1”: 일반 파일이 아니어서 올릴 수 없습니다.").arg(fifo)),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("“%1”: 폴더는 올릴 수 없습니다.").arg(dir.path())), qPrintable(text));

        // When everything can be queued, no new notice is given.
        f.shell->openFiles({a.url});
        QCOMPARE(f.dialogs.notices.size(), 1);  // nothing to say
    }

    // Files handed over at a cold start, before the stored session is back,
    // are still queued once it is; a sign-out drops them.
    void filesHandedOverBeforeTheRestoreStayQueued()
    {
        ShellFixture f;
        const DropItem a = f.up.file(QStringLiteral("a.txt"), "a");
        // Files handed over before any sign-in wait and are queued once the session is there.
        f.shell->openFiles({a.url});
        f.signIn();
        QCOMPARE(queued(f.uploads), QList<QUrl> {a.url});
        f.up.backend.server.on("POST", QStringLiteral("/auth/v1/logout"), FakeResponse::empty(204));
        QCoro::waitFor(f.session.signOut());
        // Sign-out drops the queue entirely.
        QVERIFY(f.uploads.queue().isEmpty());
    }

    // Signed out everywhere on another device: no empty or failed board, but
    // the sign-in form saying the session ended. The queued file waits for
    // the same user to sign in again; another user does not get it, and is
    // told which file was left out.
    void aSessionTheServerEndedShowsTheFormWithItsLine_data()
    {
        QTest::addColumn<QString>("nextUserId");
        QTest::newRow("the same user returns") << BoardFixtures::kUserId;
        // The second row's id differs from the fixture user's, which decides whether the queued
        // file is kept.
        QTest::newRow("another user signs in") << QStringLiteral("7d1e2f3a-4b5c-4d6e-8f90-a1b2c3d4e5f6");
    }
    void aSessionTheServerEndedShowsTheFormWithItsLine()
    {
        QFETCH(QString, nextUserId);
        ShellFixture f;
        f.up.backend.server.on("GET", QStringLiteral("/rest/v1/cards"),
                               FakeResponse::json(200, QJsonArray {BoardFixtures::cardRow(QStringLiteral("c1"))}));
        f.signIn();
        f.shell->openDashboard();
        QTRY_COMPARE(f.nodes.nodes().size(), 1);
        const DropItem a = f.up.file(QStringLiteral("a.txt"), "a");
        f.shell->openFiles({a.url});

        // From here the board request gets 401 and the token refresh gets session_not_found, so
        // the next load finds a session the server has ended.
        f.up.backend.server.on("GET", QStringLiteral("/rest/v1/cards"),
                               FakeResponse::json(401, QByteArray(R"({"code":"PGRST303","message":"JWT expired"})")));
        f.up.backend.server.on(
            "POST", QStringLiteral("/auth/v1/token"),
            FakeResponse::json(400, QByteArray(R"({"code":"session_not_found","message":"Session not found"})")));
        // The load is called directly with the current user's id and tier.
        QCoro::waitFor(f.nodes.load(f.session.user()->id, f.session.user()->tier));

        QVERIFY(!f.session.isSignedIn());
        QVERIFY(f.nodes.nodes().isEmpty());
        // The failure becomes a sign-out with the form's line, not a board error message.
        QVERIFY(!f.nodes.loadErrorMessage());
        QVERIFY(showsSessionEndedLine(f));
        // The queued file survives the forced sign-out.
        QCOMPARE(queued(f.uploads), QList<QUrl> {a.url});

        // The sign-in endpoint returns a user with the row's id, and the verify endpoint returns a
        // new session one hour ahead.
        const QJsonObject row {{"id", nextUserId}, {"username", "demo"}, {"tier", "free"}, {"email", "d@example.com"}};
        f.up.backend.server.on(
            "POST", QStringLiteral("/functions/v1/pin-login"),
            FakeResponse::json(200, QJsonObject {{"success", true}, {"tokenHash", "th"}, {"user", row}}));
        f.up.backend.server.on("POST", QStringLiteral("/auth/v1/verify"),
                               FakeResponse::json(200,
                                                  TestBackend::sessionJson(QStringLiteral("a2"), QStringLiteral("r2"),
                                                                           QDateTime::currentSecsSinceEpoch() + 3600)));
        // Notices are cleared so only what the new sign-in says is counted.
        f.dialogs.notices.clear();
        QVERIFY(QCoro::waitFor(f.session.signIn(QStringLiteral("demo"), QStringLiteral("1234"))));
        // The same user gets the file back silently; another user gets an empty queue and one
        // notice naming the file.
        if (nextUserId == BoardFixtures::kUserId) {
            QCOMPARE(queued(f.uploads), QList<QUrl> {a.url});
            QVERIFY(f.dialogs.notices.isEmpty());
        } else {
            QVERIFY(f.uploads.queue().isEmpty());
            QCOMPARE(f.dialogs.notices.size(), 1);
            QVERIFY(f.dialogs.notices.first().second.contains(QStringLiteral("a.txt")));
        }
    }

    // The same found at launch, before the dashboard was ever opened (the
    // tray's program): the form made later still says it.
    void aSessionEndedBeforeLaunchIsSaidWhenTheDashboardOpens()
    {
        ShellFixture f;
        f.up.backend.storeSession(QStringLiteral("access-1"), QStringLiteral("refresh-1"), -60);
        // The token endpoint answers refresh_token_not_found, so the restore ends signed out.
        f.up.backend.server.on(
            "POST", QStringLiteral("/auth/v1/token"),
            FakeResponse::json(400,
                               QByteArray(R"({"code":"refresh_token_not_found","message":"Invalid Refresh Token"})")));
        // A last username is stored, as after an earlier sign-in.
        f.up.backend.settings->standard().setValue(QStringLiteral("cv.lastUsername"), QStringLiteral("demo"));
        QCoro::waitFor(f.session.restore());
        QVERIFY(!f.session.isSignedIn());
        // The restore ends without creating the dashboard, yet the form built later must still
        // show the session-ended line.
        QVERIFY(f.shell->dashboard() == nullptr);
        f.shell->openDashboard();
        QVERIFY(showsSessionEndedLine(f));
    }
};

// QTEST_MAIN creates the application and runs the slots. The moc include is needed because this
// Q_OBJECT class is declared inside the .cpp.
QTEST_MAIN(TestShellController)
#include "tst_shellcontroller.moc"
