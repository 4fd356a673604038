#include "fakenotificationservice.h"
#include "shellfixture.h"

#include "platform/desktopnotifications.h"
#include "views/dashboardview.h"
#include "views/dashboardwindow.h"
#include "views/uploadnotices.h"
#include "views/uploadsheet.h"

#include <QPushButton>

namespace {

// Runs an upload of `names` sent to the background (or watched), to its end.
void uploadInBackground(ShellFixture &f, const QStringList &names, bool background = true)
{
    f.up.backend.server.on("GET", QStringLiteral("/rest/v1/cards"), FakeResponse::json(200, QJsonArray{}));
    f.signIn();
    QList<QUrl> urls;
    for (const QString &name : names)
        urls << f.up.file(name, name.toUtf8()).url;
    f.shell->openFiles(urls);
    UploadSheet *sheet = f.shell->dashboard()->dashboardView()->uploadSheet();
    QTRY_VERIFY(sheet->uploadButton()->isEnabled());
    if (background) {
        // Held until the sheet has gone to the background.
        QObject::connect(&f.uploads, &UploadQueueModel::phaseChanged, &f.uploads, [&f] {
            if (f.uploads.phase() == UploadQueueModel::Phase::Uploading)
                f.uploads.setBackgrounded(true);
        });
    }
    sheet->uploadButton()->click();
    QTRY_VERIFY(f.uploads.phase() == UploadQueueModel::Phase::Done || f.uploads.phase() == UploadQueueModel::Phase::Failed);
}

} // namespace

class TestUploadNotices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QVERIFY(service.start()); service.notices.clear(); }
    void cleanup() { service.stop(); }

    void backgroundSuccessSaysHowManyArrived()
    {
        ShellFixture f;
        DesktopNotifications notifications;
        QStringList bubbles;
        UploadNotices notices(&f.uploads, f.shell, &notifications, [&](const QString &t, const QString &) { bubbles << t; });
        uploadInBackground(f, {"a.txt", "b.txt"});
        QTRY_COMPARE(service.notices.size(), 1);
        const auto &n = service.notices.first();
        QCOMPARE(n.appName, QStringLiteral("Corvane"));
        QCOMPARE(n.icon, QStringLiteral("io.corvane.Corvane"));
        QCOMPARE(n.title, UploadNotices::doneTitle());
        QCOMPARE(n.body, QStringLiteral("파일 2개를 올렸습니다."));
        QVERIFY(n.actions.isEmpty());
        QVERIFY(bubbles.isEmpty());
    }

    void backgroundFailureOpensTheFailedSheet()
    {
        ShellFixture f;
        f.up.storageStatuses = {200, 403};
        DesktopNotifications notifications;
        UploadNotices notices(&f.uploads, f.shell, &notifications, {});
        uploadInBackground(f, {"a.txt", "b.txt"});
        QCOMPARE(f.uploads.phase(), UploadQueueModel::Phase::Failed);
        QTRY_COMPARE(service.notices.size(), 1);
        QCOMPARE(service.notices.first().title, UploadNotices::failedTitle());
        QVERIFY(!service.notices.first().body.isEmpty());
        QVERIFY(service.notices.first().actions.contains(QStringLiteral("default")));
        f.shell->dashboard()->close();
        QVERIFY(!f.shell->dashboard()->dashboardView()->uploadSheet()->isVisible());

        service.click(service.nextId);
        QTRY_VERIFY(f.shell->dashboard()->isVisible());
        UploadSheet *sheet = f.shell->dashboard()->dashboardView()->uploadSheet();
        QVERIFY(!f.uploads.backgrounded());
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->currentPage(), sheet->failedPage());

        // "다시 시도" from there; sent to the background again, its success replaces the failure's notice.
        QObject::connect(&f.uploads, &UploadQueueModel::phaseChanged, &f.uploads, [&f] {
            if (f.uploads.phase() == UploadQueueModel::Phase::Uploading)
                f.uploads.setBackgrounded(true);
        });
        sheet->retryButton()->click();
        QTRY_COMPARE(service.notices.size(), 2);
        QCOMPARE(service.notices.last().replaces, service.nextId);
        QCOMPARE(service.notices.last().body, QStringLiteral("파일 1개를 올렸습니다."));
    }

    void watchedUploadSendsNothing()
    {
        ShellFixture f;
        DesktopNotifications notifications;
        QStringList bubbles;
        UploadNotices notices(&f.uploads, f.shell, &notifications, [&](const QString &t, const QString &) { bubbles << t; });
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
        UploadNotices notices(&f.uploads, f.shell, &notifications, [&](const QString &t, const QString &) { bubbles << t; });
        uploadInBackground(f, {"a.txt"});
        QCOMPARE(bubbles, QStringList{UploadNotices::doneTitle()});

        // Neither service nor tray: the upload still ends well.
        ShellFixture g;
        UploadNotices silent(&g.uploads, g.shell, &notifications, {});
        uploadInBackground(g, {"b.txt"});
        QCOMPARE(g.uploads.phase(), UploadQueueModel::Phase::Done);
    }

private:
    FakeNotificationService service;
};

QTEST_MAIN(TestUploadNotices)
#include "tst_uploadnotices.moc"
