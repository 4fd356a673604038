// The desktop program's windows against the harness's localbase: what a user
// does from sign-in to delete, through the same views and stores as the
// program, with only the dialogs answered by the test.
#include "fakeclipboard.h"
#include "fakedialogs.h"
#include "fakefilereveal.h"
#include "localbaseenv.h"

#include "app/desktopassembly.h"
#include "backend/orderedjson.h"
#include "board/nodeservice.h"
#include "board/nodestore.h"
#include "board/tierservice.h"
#include "common/appsettings.h"
#include "common/clock.h"
#include "platform/autostartentry.h"
#include "platform/updatechecker.h"
#include "session/authservice.h"
#include "session/sessionstore.h"
#include "transfers/clipboardimagefolder.h"
#include "transfers/downloadmodel.h"
#include "transfers/uploadqueuemodel.h"
#include "views/cards/cardactions.h"
#include "views/cards/nodeeditform.h"
#include "views/cards/pinconfirmsheet.h"
#include "views/dashboard/dashboardview.h"
#include "views/dashboard/dashboardwindow.h"
#include "views/dashboard/dropzone.h"
#include "views/dashboard/loginview.h"
#include "views/dashboard/nodelistmodel.h"
#include "views/dashboard/nodelistview.h"
#include "views/design/pinfield.h"
#include "views/shell/desktoppreferences.h"
#include "views/shell/shellcontroller.h"
#include "views/shell/updatepresenter.h"
#include "views/upload/textuploadwindow.h"
#include "views/upload/uploadsheet.h"
#include "views/viewer/viewerwindow.h"

#include "board/nodeactionmodel.h"
#include "views/design/accentbutton.h"
#include "widgetlookup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Holds one whole program run against localbase: test fakes, a throwaway directory, and the
// DesktopAssembly built from them. Members are constructed in declaration order, so env, backend,
// dir, settings and the fakes all exist before desktop, whose constructor reads them through
// outside().
struct LocalShell {
    // Only a reference is kept, so the LocalbaseEnv passed in must outlive the shell.
    const LocalbaseEnv &env;
    LocalbaseClient backend {env};
    // Everything the run writes lives under this directory: config, autostart, Downloads and
    // clipboard images. QTemporaryDir removes it when the shell is destroyed, so each test starts
    // from empty settings.
    QTemporaryDir dir;
    AppSettings settings {dir.filePath(QStringLiteral("config"))};
    SystemClock clock;
    FakeFileReveal reveal;
    FakeClipboard textClipboard;
    FakeDialogs dialogs;
    AutostartEntry autostart {dir.filePath(QStringLiteral("autostart")), QStringLiteral("/usr/bin/corvane")};
    // What the program builds, over localbase.
    DesktopAssembly desktop;
    // These references are declared after desktop, so they bind to members it has already built.
    SessionStore &session = desktop.session;
    NodeStore &nodes = desktop.nodes;
    UploadQueueModel &uploads = desktop.uploads;
    DownloadModel &downloads = desktop.downloads;
    ShellController *shell = &desktop.shell;
    // Filled by signInThroughTheForm and empty before it; the tests type pin again whenever a PIN
    // sheet asks.
    QString username;
    QString pin;

    // outside() runs inside the member initialiser list. Declaration order, not the order written
    // here, is what makes the fields it reads ready.
    explicit LocalShell(const LocalbaseEnv &e) : env(e), desktop(outside()) { }

    DesktopAssembly::Outside outside()
    {
        // The folder is made before the assembly is handed its path, so a finished download has
        // somewhere to land.
        QDir().mkpath(dir.filePath(QStringLiteral("Downloads")));
        DesktopAssembly::Outside world;
        world.client = backend.client.get();
        world.settings = &settings;
        world.quickLogin = &backend.quickLogin;
        world.clock = &clock;
        world.network = backend.network;
        world.textClipboard = &textClipboard;
        world.reveal = &reveal;
        world.autostart = &autostart;
        world.dialogs = &dialogs;
        // The program asks for clipboard content through this callback; a null result means the
        // clipboard is always empty here.
        world.clipboard = [] { return static_cast<const QMimeData *>(nullptr); };
        world.downloadsDirectory = dir.filePath(QStringLiteral("Downloads"));
        world.clipboardImagesPath = dir.filePath(QStringLiteral("clipboard"));
        world.siteUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
        world.version = QVersionNumber(1);
        // The program is built as though there were no system tray.
        world.trayAvailable = false;
        return world;
    }

    // A fresh user, signed in through the form as a person would.
    void signInThroughTheForm()
    {
        // Each call gets a new name from LocalbaseEnv::uniqueUsername.
        username = LocalbaseEnv::uniqueUsername(QStringLiteral("views"));
        // bounded's upper end is exclusive, so the PIN is 1000 to 9998, always four digits with no
        // leading zero, for example 4821.
        pin = QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(1000, 9999));
        // A failing QVERIFY here returns from this helper only. The failure is still recorded
        // against the running test.
        QVERIFY(!env.addUser(username, pin).isEmpty());
        // restore() is run to completion before the dashboard opens. With a fresh settings
        // directory, the dashboard is expected to show loginView; child stops the run if it is
        // missing.
        QCoro::waitFor(session.restore());
        shell->openDashboard();
        LoginView *form = child<LoginView>(shell->dashboard(), "loginView");
        // keyClicks sends real key events, so the fields react as they would to typing.
        QTest::keyClicks(child<QLineEdit>(form, "usernameField"), username);
        QTest::keyClicks(child<PinField>(form, "pinField"), pin);
        QTest::mouseClick(child<AccentButton>(form, "submitButton"), Qt::LeftButton);
        // The QTRY macros spin the event loop while polling, for up to 20000 ms. The sign-in reply
        // is delivered through that loop.
        QTRY_VERIFY_WITH_TIMEOUT(session.isSignedIn(), 20000);
        // Being signed in is not enough: the board load follows it. The tests later dereference
        // boardId(), so it must be set and loading must have finished.
        QTRY_VERIFY_WITH_TIMEOUT(!nodes.isLoading() && nodes.boardId().has_value(), 20000);
    }

    // Looked up afresh on each call; child stops the run if the dashboard has no dashboardView.
    DashboardView *dashboard() const { return child<DashboardView>(shell->dashboard(), "dashboardView"); }
    // A linear scan that returns the first row with an exactly equal title, or -1 if none has it.
    // Inside QTRY macros it is re-run on every poll, so it sees rows that arrive late.
    int rowOfTitle(const QString &title) const
    {
        const NodeListModel *model = child<NodeListModel>(dashboard(), "listModel");
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->node(row).title == title)
                return row;
        return -1;
    }
    // Only types the digits and clicks nothing. The tests then wait for results, so the sheet acts
    // on the digits as they are entered.
    void enterPin(PinConfirmSheet *sheet, const QString &digits)
    {
        QTest::keyClicks(child<PinField>(sheet, "pinField"), digits);
    }
};

}  // namespace

// Two complete user flows. Each one builds its own LocalShell and signs in a new user.
class TestViewsLocalbase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dropUploadDownloadDelete()
    {
        // The env used in this test comes from this macro.
        REQUIRE_LOCALBASE(env);
        LocalShell s(env);
        s.signInThroughTheForm();

        // A file dropped on the dashboard.
        const QString path = s.dir.filePath(QStringLiteral("보고서.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("quarterly figures\n");
        file.close();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        DropZone *zone = child<DropZone>(s.dashboard(), "dropZone");
        // Both events go straight to DropZone through sendEvent, with no real drag. Enter comes
        // before drop, in the order a real drag delivers them.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &drop);

        // The sheet is searched for under the dashboard's top-level window, not under the
        // dashboard view.
        UploadSheet *sheet = child<UploadSheet>(s.dashboard()->window(), "uploadSheet");
        QVERIFY(sheet && sheet->isVisible());
        // A click on a disabled button does nothing, so the test waits until the button is enabled
        // before pressing it.
        QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(sheet, "uploadButton")->isEnabled(), 20000);
        QTest::mouseClick(child<QPushButton>(sheet, "uploadButton"), Qt::LeftButton);
        // The whole upload queue must reach Done; this wait is the longest in the file, at 30 s.
        QTRY_COMPARE_WITH_TIMEOUT(s.uploads.phase(), UploadQueueModel::Phase::Done, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(s.rowOfTitle(QStringLiteral("보고서.txt")) >= 0, 20000);
        QTest::mouseClick(child<QPushButton>(sheet, "closeDoneButton"), Qt::LeftButton);

        // Downloaded into the Downloads folder; the row shows the check mark.
        const NodeListModel *model = child<NodeListModel>(s.dashboard(), "listModel");
        // The id is taken once and used for every action after this. Row numbers can shift when
        // the list changes; the id does not.
        const QString reportId = model->node(s.rowOfTitle(QStringLiteral("보고서.txt"))).id();
        // The action is triggered on CardActions directly, with no context menu opened.
        child<CardActions>(s.dashboard(), "cardActions")->trigger(CardActions::Action::Download, reportId);
        // The row is found again on each poll, and its download kind is compared as an int.
        QTRY_COMPARE_WITH_TIMEOUT(
            model->index(s.rowOfTitle(QStringLiteral("보고서.txt"))).data(NodeListModel::DownloadKindRole).toInt(),
            int(DownloadState::Kind::Done), 20000);
        // The download is read back from the destination folder under the same name, and its bytes
        // must match what was written.
        QFile saved(QDir(s.downloads.destinationDirectory()).filePath(QStringLiteral("보고서.txt")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("quarterly figures\n"));

        // Deleted after the confirmation.
        s.dialogs.nextAnswers = {0};
        child<CardActions>(s.dashboard(), "cardActions")->trigger(CardActions::Action::Delete, reportId);
        QTRY_COMPARE_WITH_TIMEOUT(s.rowOfTitle(QStringLiteral("보고서.txt")), -1, 20000);
        QVERIFY(!s.nodes.errorMessage());
    }

    void noteEditedBehindThePinAndACardReactivated()
    {
        REQUIRE_LOCALBASE(env);
        LocalShell s(env);
        s.signInThroughTheForm();

        // A note typed in the text upload window.
        s.shell->openTextUpload();
        // The window is taken after openTextUpload has created it.
        TextUploadWindow *window = s.shell->textUpload();
        child<QLineEdit>(window, "titleField")->setText(QStringLiteral("장보기"));
        child<QPlainTextEdit>(window, "textEdit")->setPlainText(QStringLiteral("우유\n달걀"));
        QTest::mouseClick(child<QPushButton>(window, "uploadButton"), Qt::LeftButton);
        // The window is expected to hide once the upload succeeds.
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(s.rowOfTitle(QStringLiteral("장보기")) >= 0, 20000);

        // Opened in the viewer and edited behind the PIN, a wrong one first.
        const QString cardId
            = child<NodeListModel>(s.dashboard(), "listModel")->node(s.rowOfTitle(QStringLiteral("장보기"))).id();
        s.shell->openViewer(cardId);
        ViewerWindow *viewer = s.shell->viewer();
        QCOMPARE(child<QPlainTextEdit>(viewer, "textBody")->toPlainText(), QStringLiteral("우유\n달걀"));
        QTest::mouseClick(child<QPushButton>(viewer, "editButton"), Qt::LeftButton);
        // Any PinConfirmSheet under the viewer is accepted; no object name is given.
        auto *pinSheet = viewer->findChild<PinConfirmSheet *>();
        QVERIFY(pinSheet && pinSheet->isVisible());
        // The wrong PIN only has to differ from s.pin.
        const QString wrong = s.pin == QLatin1String("0000") ? QStringLiteral("1111") : QStringLiteral("0000");
        s.enterPin(pinSheet, wrong);
        // The test waits for the field to be enabled again and for the status text to be set.
        // Typing the right PIN before both are true could land while the first check is still
        // running.
        QTRY_VERIFY_WITH_TIMEOUT(child<PinField>(pinSheet, "pinField")->isEnabled()
                                     && !child<QLabel>(pinSheet, "statusLabel")->text().isEmpty(),
                                 20000);
        // This is a prefix check, so text appended after the message does not fail it.
        QVERIFY(child<QLabel>(pinSheet, "statusLabel")->text().startsWith(QStringLiteral("잘못된 PIN입니다.")));
        s.enterPin(pinSheet, s.pin);
        // The edit form appears only after the correct PIN is accepted.
        QTRY_VERIFY_WITH_TIMEOUT(viewer->findChild<NodeEditForm *>(QStringLiteral("editForm")) != nullptr, 20000);
        viewer->findChild<NodeEditForm *>(QStringLiteral("editForm"))
            ->titleField()
            ->setText(QStringLiteral("장보기 목록"));
        QTest::mouseClick(
            child<QPushButton>(viewer->findChild<NodeEditForm *>(QStringLiteral("editForm")), "saveButton"),
            Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(s.rowOfTitle(QStringLiteral("장보기 목록")) >= 0, 20000);
        // After the save, both the list row and the viewer's title follow the new title. The body
        // must stay the same, because only the title was edited.
        QTRY_COMPARE_WITH_TIMEOUT(viewer->windowTitle(), QStringLiteral("장보기 목록"), 20000);
        QCOMPARE(child<QPlainTextEdit>(viewer, "textBody")->toPlainText(), QStringLiteral("우유\n달걀"));

        // An archived card comes back behind the PIN.
        const QJsonObject archived {{"board_id", *s.nodes.boardId()},
                                    {"type", "text"},
                                    {"title", "지난 메모"},
                                    {"content", QJsonObject {{"text", "old"}}},
                                    {"expires_at", s.clock.now().addSecs(-3600).toString(Qt::ISODate)},
                                    {"is_active", false},
                                    {"archived_at", s.clock.now().addSecs(-600).toString(Qt::ISODate)},
                                    {"permanent_delete_at", s.clock.now().addDays(2).toString(Qt::ISODate)}};
        const auto inserted = QCoro::waitFor(
            s.backend.client->insert(PostgrestQuery(QStringLiteral("cards")).select(QStringLiteral("*")),
                                     QJsonDocument(archived).toJson(QJsonDocument::Compact), true));
        QVERIFY(inserted.ok());
        // The store has no knowledge of the direct insert, so the board is reloaded and awaited
        // before the row is looked for.
        QCoro::waitFor(s.nodes.load(s.session.user()->id, QStringLiteral("free")));
        const int row = s.rowOfTitle(QStringLiteral("지난 메모"));
        QVERIFY(row >= 0);
        QVERIFY(child<NodeListModel>(s.dashboard(), "listModel")->node(row).canReactivate);
        child<CardActions>(s.dashboard(), "cardActions")
            ->trigger(CardActions::Action::Reactivate,
                      child<NodeListModel>(s.dashboard(), "listModel")->node(row).id());
        // This time the sheet belongs to the dashboard window, not to a viewer.
        auto *sheet = s.shell->dashboard()->findChild<PinConfirmSheet *>();
        QVERIFY(sheet && sheet->isVisible());
        s.enterPin(sheet, s.pin);
        // Success means the row is still there and its node now reports isActive.
        QTRY_VERIFY_WITH_TIMEOUT(s.rowOfTitle(QStringLiteral("지난 메모")) >= 0
                                     && child<NodeListModel>(s.dashboard(), "listModel")
                                            ->node(s.rowOfTitle(QStringLiteral("지난 메모")))
                                            .isActive,
                                 20000);
        QVERIFY(!s.nodes.errorMessage());
    }
};

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestViewsLocalbase)
#include "tst_views_localbase.moc"
