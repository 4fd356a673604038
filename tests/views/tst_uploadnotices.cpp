#include "dunstsession.h"
#include "fakenotificationservice.h"
#include "shellfixture.h"

#include "platform/desktopnotifications.h"
#include "platform/systemtextclipboard.h"
#include "views/dashboard/dashboardview.h"
#include "views/dashboard/dashboardwindow.h"
#include "views/shell/uploadnotices.h"
#include "views/upload/textuploadwindow.h"
#include "views/upload/uploadsheet.h"
#include "views/viewer/viewerwindow.h"
#include "widgetlookup.h"

#include <QClipboard>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>

namespace {

// Runs an upload of `names` sent to the background (or watched), to its end.
void uploadInBackground(ShellFixture &f, const QStringList &names, bool background = true)
{
    f.up.backend.server.on("GET", QStringLiteral("/rest/v1/cards"), FakeResponse::json(200, QJsonArray {}));
    f.signIn();
    QList<QUrl> urls;
    for (const QString &name : names)
        urls << f.up.file(name, name.toUtf8()).url;
    f.shell->openFiles(urls);
    UploadSheet *sheet = child<UploadSheet>(f.shell->dashboard(), "uploadSheet");
    QTRY_VERIFY(child<QPushButton>(sheet, "uploadButton")->isEnabled());
    if (background) {
        // Held until the sheet has gone to the background.
        QObject::connect(&f.uploads, &UploadQueueModel::phaseChanged, &f.uploads, [&f] {
            if (f.uploads.phase() == UploadQueueModel::Phase::Uploading)
                f.uploads.setBackgrounded(true);
        });
    }
    child<QPushButton>(sheet, "uploadButton")->click();
    QTRY_VERIFY(f.uploads.phase() == UploadQueueModel::Phase::Done
                || f.uploads.phase() == UploadQueueModel::Phase::Failed);
}

// The address the fake backend's storage gives the file of `cardId`, as the card's link.
bool isLinkOf(const QUrl &url, const QString &cardId)
{
    return url.scheme() == QLatin1String("http") && url.path().contains(QStringLiteral("/%1/").arg(cardId));
}

// The links on the program's clipboard.
QList<QUrl> clipboardLinks()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data ? data->urls() : QList<QUrl>();
}

}  // namespace

class TestUploadNotices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(service.start());
        service.notices.clear();
        service.capabilities = {QStringLiteral("body")};
    }
    void cleanup() { service.stop(); }

    void backgroundSuccessSaysHowManyArrived()
    {
        ShellFixture f;
        DesktopNotifications notifications;
        QStringList bubbles;
        UploadNotices notices(&f.uploads, f.shell, &notifications, &f.textClipboard, &f.up.clock, &f.preferences,
                              [&](const QString &t, const QString &) { bubbles << t; });
        uploadInBackground(f, {"a.txt", "b.txt"});
        QTRY_COMPARE(service.notices.size(), 1);
        const auto &n = service.notices.first();
        QCOMPARE(n.appName, QStringLiteral("Corvane"));
        QCOMPARE(n.icon, QStringLiteral("io.corvane.Corvane"));
        QCOMPARE(n.title, UploadNotices::doneTitle());
        QCOMPARE(n.body, QStringLiteral("파일 2개를 올렸습니다."));
        // A service without buttons gets no buttons, only the click.
        QCOMPARE(FakeNotificationService::keys(n), QStringList {QStringLiteral("default")});
        QVERIFY(bubbles.isEmpty());
        QVERIFY(f.textClipboard.links.isEmpty());
    }

    // Each button of a finished upload's notice, on one file and on several:
    // "링크 복사" copies the last card's link, "열기" opens the viewer on the
    // one card or the dashboard for several, a click opens the dashboard.
    void buttonsOfAFinishedUpload_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");  // "link CARD", "viewer CARD" or "dashboard"
        const QStringList one {"a.txt"};
        const QStringList two {"a.txt", "b.txt"};
        QTest::newRow("one: copy link") << one << "copy-link"
                                        << "link card-1";
        QTest::newRow("one: open") << one << "open"
                                   << "viewer card-1";
        QTest::newRow("one: click") << one << "default"
                                    << "dashboard";
        QTest::newRow("several: copy link") << two << "copy-link"
                                            << "link card-2";
        QTest::newRow("several: open") << two << "open"
                                       << "dashboard";
    }
    void buttonsOfAFinishedUpload()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        service.capabilities << QStringLiteral("actions");
        ShellFixture f;
        DesktopNotifications notifications;
        UploadNotices notices(&f.uploads, f.shell, &notifications, &f.textClipboard, &f.up.clock, &f.preferences, {});
        uploadInBackground(f, files);
        QTRY_COMPARE(service.notices.size(), 1);
        const auto &n = service.notices.first();
        QCOMPARE(FakeNotificationService::keys(n), (QStringList {"default", "copy-link", "open"}));
        QCOMPARE(n.actions.at(3), QStringLiteral("링크 복사"));
        QCOMPARE(n.actions.at(5), QStringLiteral("열기"));
        QCOMPARE(n.body, UploadNotices::doneBody(int(files.size())));
        f.shell->dashboard()->close();
        QVERIFY(f.textClipboard.links.isEmpty());

        // Another notice's buttons are not this one's.
        service.press(service.nextId + 7, key);
        QTest::qWait(20);
        QVERIFY(!f.shell->dashboard()->isVisible() && f.textClipboard.links.isEmpty() && !f.shell->viewer());

        service.press(service.nextId, key);
        const QStringList want = expected.split(QLatin1Char(' '));
        if (want.first() == QLatin1String("link")) {
            QTRY_COMPARE(f.textClipboard.links.size(), 1);
            QVERIFY2(isLinkOf(f.textClipboard.links.first(), want.last()),
                     qPrintable(f.textClipboard.links.first().toString()));
            QVERIFY(!f.shell->dashboard()->isVisible());
        } else if (want.first() == QLatin1String("viewer")) {
            QTRY_VERIFY(f.shell->viewer() && f.shell->viewer()->isVisible());
            QCOMPARE(f.shell->viewer()->currentNodeId(), want.last());
        } else {
            QTRY_VERIFY(f.shell->dashboard()->isVisible());
            QVERIFY(!f.shell->viewer());
        }
    }

    // "업로드 후 링크 복사": the link of the last card goes to the clipboard as
    // the upload ends and the notice says so, watched or not; where the
    // clipboard is out of reach the notice says the link is ready, and its
    // button copies it once a window of ours has the focus.
    void linkAfterUpload_data()
    {
        QTest::addColumn<bool>("switchedOn");
        QTest::addColumn<bool>("background");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("buttons");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("body");  // empty: no notice
        QTest::addColumn<bool>("copied");
        const QStringList one {"a.txt"};
        QTest::newRow("off") << false << true << true << true << one << UploadNotices::doneBody(1) << false;
        QTest::newRow("on") << true << true << true << true << one << "링크를 복사했습니다." << true;
        QTest::newRow("on, several") << true << true << true << false << QStringList {"a.txt", "b.txt"}
                                     << "파일 2개를 올렸습니다. 마지막 파일의 링크를 복사했습니다." << true;
        QTest::newRow("on, watched") << true << false << true << true << one << "링크를 복사했습니다." << true;
        QTest::newRow("on, clipboard out of reach")
            << true << true << false << true << one << UploadNotices::linkReadyBody(1) << false;
        QTest::newRow("on, out of reach, no buttons")
            << true << true << false << false << one << UploadNotices::doneBody(1) << false;
    }
    void linkAfterUpload()
    {
        QFETCH(bool, switchedOn);
        QFETCH(bool, background);
        QFETCH(bool, writable);
        QFETCH(bool, buttons);
        QFETCH(QStringList, files);
        QFETCH(QString, body);
        QFETCH(bool, copied);
        if (buttons)
            service.capabilities << QStringLiteral("actions");
        ShellFixture f;
        if (switchedOn)
            f.preferences.toggleCopyLinkAfterUpload();
        f.textClipboard.writable = writable;
        DesktopNotifications notifications;
        UploadNotices notices(&f.uploads, f.shell, &notifications, &f.textClipboard, &f.up.clock, &f.preferences, {});
        uploadInBackground(f, files, background);
        QTRY_COMPARE(service.notices.size(), 1);
        QCOMPARE(service.notices.first().body, body);
        QCOMPARE(f.textClipboard.links.size(), copied ? 1 : 0);
        if (copied)
            QVERIFY(isLinkOf(f.textClipboard.links.first(), QStringLiteral("card-%1").arg(files.size())));
        if (writable || !buttons)
            return;

        // The button while the clipboard is out of reach brings the dashboard
        // up, and the link follows once a window of ours has the focus.
        f.shell->dashboard()->close();
        service.press(service.nextId, QStringLiteral("copy-link"));
        QTRY_VERIFY(f.shell->dashboard()->isVisible());
        QTRY_VERIFY(QGuiApplication::focusWindow());
        QVERIFY(f.textClipboard.links.isEmpty());
        // The focus moving to a window of ours while the clipboard is within reach.
        f.textClipboard.writable = true;
        f.shell->openTextUpload();
        QTRY_COMPARE(f.textClipboard.links.size(), 1);
        QVERIFY(isLinkOf(f.textClipboard.links.first(), QStringLiteral("card-1")));

        // A press whose window never gets the focus lapses: the focus coming
        // back later does not put the old link over the clipboard.
        f.textClipboard.writable = false;
        f.shell->textUpload()->close();
        f.shell->dashboard()->close();
        service.press(service.nextId, QStringLiteral("copy-link"));
        QTRY_VERIFY(f.shell->dashboard()->isVisible());
        QTest::qWait(UploadNotices::kFocusWaitMs + 200);
        f.textClipboard.writable = true;
        f.shell->openTextUpload();
        QTRY_VERIFY(f.shell->textUpload()->isActiveWindow());
        QCoreApplication::processEvents();
        QCOMPARE(f.textClipboard.links.size(), 1);
    }

    void backgroundFailureOpensTheFailedSheet()
    {
        ShellFixture f;
        f.up.storageStatuses = {200, 403};
        DesktopNotifications notifications;
        UploadNotices notices(&f.uploads, f.shell, &notifications, &f.textClipboard, &f.up.clock, &f.preferences, {});
        uploadInBackground(f, {"a.txt", "b.txt"});
        QCOMPARE(f.uploads.phase(), UploadQueueModel::Phase::Failed);
        QTRY_COMPARE(service.notices.size(), 1);
        QCOMPARE(service.notices.first().title, UploadNotices::failedTitle());
        QVERIFY(!service.notices.first().body.isEmpty());
        QVERIFY(service.notices.first().actions.contains(QStringLiteral("default")));
        f.shell->dashboard()->close();
        QVERIFY(!child<UploadSheet>(f.shell->dashboard(), "uploadSheet")->isVisible());

        service.click(service.nextId);
        QTRY_VERIFY(f.shell->dashboard()->isVisible());
        UploadSheet *sheet = child<UploadSheet>(f.shell->dashboard(), "uploadSheet");
        QVERIFY(!f.uploads.backgrounded());
        QVERIFY(sheet->isVisible());
        QCOMPARE(child<QStackedWidget>(sheet, "pages")->currentWidget(), child<QWidget>(sheet, "failedPage"));

        // "다시 시도" from there; sent to the background again, its success replaces the failure's notice.
        QObject::connect(&f.uploads, &UploadQueueModel::phaseChanged, &f.uploads, [&f] {
            if (f.uploads.phase() == UploadQueueModel::Phase::Uploading)
                f.uploads.setBackgrounded(true);
        });
        child<QPushButton>(sheet, "retryButton")->click();
        QTRY_COMPARE(service.notices.size(), 2);
        QCOMPARE(service.notices.last().replaces, service.nextId);
        QCOMPARE(service.notices.last().body, QStringLiteral("파일 1개를 올렸습니다."));
    }

    // The same buttons on dunst, a real notification server: its context
    // menu picks "링크 복사" or "열기", a click on the notice opens the
    // dashboard; the link reaches the program's own clipboard.
    void realNotificationServer_data()
    {
        QTest::addColumn<QString>("button");  // empty: a click on the notice
        QTest::addColumn<QString>("expected");
        QTest::newRow("copy link") << "링크 복사"
                                   << "link";
        QTest::newRow("open") << "열기"
                              << "viewer";
        QTest::newRow("click") << ""
                               << "dashboard";
    }
    void realNotificationServer()
    {
        QFETCH(QString, button);
        QFETCH(QString, expected);
        service.stop();
        DunstSession dunst;
        if (const QString missing = dunst.start(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        DesktopNotifications notifications;
        QTRY_VERIFY(notifications.isAvailable());
        QVERIFY(notifications.hasActions());
        ShellFixture f;
        SystemTextClipboard clipboard;
        QGuiApplication::clipboard()->clear();
        UploadNotices notices(&f.uploads, f.shell, &notifications, &clipboard, &f.up.clock, &f.preferences, {});
        QSignalSpy shown(&notifications, &DesktopNotifications::shown);
        uploadInBackground(f, {"a.txt"});
        QTRY_COMPARE(shown.size(), 1);
        f.shell->dashboard()->close();

        if (button.isEmpty())
            QVERIFY(dunst.click());
        else
            QVERIFY(dunst.press(button));
        if (expected == QLatin1String("link")) {
            QTRY_COMPARE(clipboardLinks().size(), 1);
            QVERIFY(isLinkOf(clipboardLinks().first(), QStringLiteral("card-1")));
            QVERIFY(!f.shell->dashboard()->isVisible());
        } else if (expected == QLatin1String("viewer")) {
            QTRY_VERIFY(f.shell->viewer() && f.shell->viewer()->isVisible());
            QCOMPARE(f.shell->viewer()->currentNodeId(), QStringLiteral("card-1"));
        } else {
            QTRY_VERIFY(f.shell->dashboard()->isVisible());
            QVERIFY(clipboardLinks().isEmpty());
        }
    }

    void watchedUploadSendsNothing()
    {
        ShellFixture f;
        DesktopNotifications notifications;
        QStringList bubbles;
        UploadNotices notices(&f.uploads, f.shell, &notifications, &f.textClipboard, &f.up.clock, &f.preferences,
                              [&](const QString &t, const QString &) { bubbles << t; });
        uploadInBackground(f, {"a.txt"}, false);
        QCOMPARE(f.uploads.phase(), UploadQueueModel::Phase::Done);
        QTest::qWait(50);
        QVERIFY(service.notices.isEmpty());
        QVERIFY(bubbles.isEmpty());
    }

    void withoutAServiceTheTrayBubbleSpeaks()
    {
        service.stop();
        ShellFixture f;
        DesktopNotifications notifications;
        QVERIFY(!notifications.isAvailable());
        QStringList bubbles;
        UploadNotices notices(&f.uploads, f.shell, &notifications, &f.textClipboard, &f.up.clock, &f.preferences,
                              [&](const QString &t, const QString &) { bubbles << t; });
        uploadInBackground(f, {"a.txt"});
        QCOMPARE(bubbles, QStringList {UploadNotices::doneTitle()});

        // Neither service nor tray: the upload still ends well.
        ShellFixture g;
        UploadNotices silent(&g.uploads, g.shell, &notifications, &g.textClipboard, &g.up.clock, &g.preferences, {});
        uploadInBackground(g, {"b.txt"});
        QCOMPARE(g.uploads.phase(), UploadQueueModel::Phase::Done);
    }

private:
    FakeNotificationService service;
};

QTEST_MAIN(TestUploadNotices)
#include "tst_uploadnotices.moc"
