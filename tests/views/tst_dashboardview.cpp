/*
 * Tests the dashboard over ShellFixture's fake backend: loading and empty states, error labels,
 * the usage count, the drop zone, row controls and menus, copy feedback, downloads, delete
 * confirmation and the upload sheet's phases. DashboardFixture serves the given cards from GET
 * /rest/v1/cards, signs in and opens the dashboard. It waits until the node store stops loading
 * before a test looks at widgets. fileRow and expiredRow build card rows on
 * BoardFixtures::cardRow. Time comes from the fixture's clock, so expiry and the fading copy
 * feedback are checked at exact milliseconds.
 */
#include "shellfixture.h"

#include "views/cards/cardactions.h"
#include "views/dashboard/dashboardview.h"
#include "views/dashboard/dashboardwindow.h"
#include "views/dashboard/dropzone.h"
#include "views/dashboard/nodelistmodel.h"
#include "views/dashboard/nodelistview.h"
#include "views/dashboard/noderowdelegate.h"
#include "views/dashboard/noderowlayout.h"
#include "views/design/busyindicator.h"
#include "views/upload/uploadsheet.h"

#include "board/nodeactionpolicy.h"
#include "widgetlookup.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>

namespace {

// A file card with the given life in seconds.
QJsonObject fileRow(const QString &id, const QString &fileUrl, qint64 lifeSecs = 3600)
{
    QJsonObject row = BoardFixtures::cardRow(id, QStringLiteral("file"), 60, lifeSecs);
    // An empty fileUrl leaves file_url out, giving a card with no address to download or copy.
    if (!fileUrl.isEmpty())
        row[QStringLiteral("file_url")] = fileUrl;
    return row;
}

// An inactive file card whose life ended an hour ago. It was archived at the test's now when
// reactivatable and four days earlier when not; permanent deletion is two days ahead either way.
QJsonObject expiredRow(const QString &id, bool reactivatable)
{
    QJsonObject row = BoardFixtures::cardRow(id, QStringLiteral("file"), 3 * 86400, -3600);
    row[QStringLiteral("is_active")] = false;
    // Reactivation is possible within three days of the archiving.
    row[QStringLiteral("archived_at")]
        = BoardFixtures::pgTime(BoardFixtures::testNow().addDays(reactivatable ? 0 : -4));
    row[QStringLiteral("permanent_delete_at")] = BoardFixtures::pgTime(BoardFixtures::testNow().addDays(2));
    return row;
}

struct DashboardFixture : ShellFixture {
    DashboardView *view = nullptr;
    void open(const QJsonArray &cards)
    {
        // The cards answer is registered before signing in, so the board load that follows opening
        // the dashboard gets it.
        up.backend.server.on("GET", QStringLiteral("/rest/v1/cards"), FakeResponse::json(200, cards));
        signIn();
        shell->openDashboard();
        view = child<DashboardView>(shell->dashboard(), "dashboardView");
        // Tests look at widgets only after loading ends, so the busy and empty states are settled.
        QTRY_VERIFY(!nodes.isLoading());
    }
    // Visibility relative to the view, so it holds even though the window itself is never shown.
    bool shown(QWidget *w) const { return w->isVisibleTo(view); }
};

// Flattens a menu to its entry texts, with a separator as "-", so a whole menu compares as one
// list.
QStringList menuTexts(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

}  // namespace

class TestDashboardView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstLoadShowsProgressThenTheEmptyText()
    {
        DashboardFixture f;
        // The first board load is held back so that the busy state can be seen while it waits.
        f.up.backend.server.on("GET", QStringLiteral("/rest/v1/cards"),
                               FakeResponse::json(200, QJsonArray {}).heldBack());
        f.signIn();
        f.shell->openDashboard();
        f.view = child<DashboardView>(f.shell->dashboard(), "dashboardView");
        // Loading starts once the dashboard opens after signing in.
        QTRY_VERIFY(f.nodes.isLoading());
        QVERIFY(f.shown(child<BusyIndicator>(f.view, "busyIndicator")));
        QVERIFY(!f.shown(child<QLabel>(f.view, "emptyLabel")));

        // A second answer, not held, lets a direct load finish with an empty board.
        f.up.backend.server.on("GET", QStringLiteral("/rest/v1/cards"), FakeResponse::json(200, QJsonArray {}));
        QCoro::waitFor(f.nodes.load(f.session.user()->id, QStringLiteral("free")));
        QVERIFY(!f.shown(child<BusyIndicator>(f.view, "busyIndicator")));
        QVERIFY(f.shown(child<QLabel>(f.view, "emptyLabel")));
        QCOMPARE(child<QLabel>(f.view, "emptyLabel")->text(), QStringLiteral("아직 파일이 없습니다"));
        QCOMPARE(child<QLabel>(f.view, "usernameLabel")->text(), QStringLiteral("demo"));
        // No cards yet: the usage reads 0 used out of 3.
        QCOMPARE(child<QLabel>(f.view, "usageLabel")->text(), QStringLiteral("0/3"));
    }

    // A failed load (500) and a later delete error are shown at once, the load error above the
    // other.
    void loadErrorAboveTheOtherError()
    {
        DashboardFixture f;
        f.up.backend.server.on("GET", QStringLiteral("/rest/v1/cards"),
                               FakeResponse::json(500, QByteArray(R"({"message":"boom"})")));
        f.signIn();
        f.shell->openDashboard();
        f.view = child<DashboardView>(f.shell->dashboard(), "dashboardView");
        QTRY_VERIFY(f.nodes.loadErrorMessage().has_value());
        // The delete error is set directly on the store; no delete request is made.
        f.nodes.setErrorMessage(NodeStore::deleteFailedMessage());
        QVERIFY(f.shown(child<QLabel>(f.view, "loadErrorLabel")) && f.shown(child<QLabel>(f.view, "errorLabel")));
        QCOMPARE(child<QLabel>(f.view, "errorLabel")->text(), NodeStore::deleteFailedMessage());
        // Order is checked by y position within the view.
        QVERIFY(child<QLabel>(f.view, "loadErrorLabel")->y() < child<QLabel>(f.view, "errorLabel")->y());
    }

    void usageCountsActiveUnexpiredCards()
    {
        DashboardFixture f;
        // Two live cards and one expired card: the list holds all three, but usage counts only the
        // two that are active and unexpired, 2/3.
        f.open(QJsonArray {fileRow("a", QString()), fileRow("b", QString()), expiredRow("c", true)});
        QCOMPARE(child<QLabel>(f.view, "usageLabel")->text(), QStringLiteral("2/3"));
        QCOMPARE(child<NodeListModel>(f.view, "listModel")->rowCount(), 3);
        QVERIFY(!f.shown(child<QLabel>(f.view, "emptyLabel")));
    }

    void dropZoneHighlightsAndQueuesFilesOnly()
    {
        DashboardFixture f;
        f.open(QJsonArray {});
        const DropItem a = f.up.file(QStringLiteral("a.txt"), "a");
        const DropItem b = f.up.file(QStringLiteral("b.txt"), "b");
        QMimeData data;
        // Two files and the folder that holds them in one drag.
        data.setUrls({a.url, QUrl::fromLocalFile(f.up.files.path()), b.url});
        DropZone *zone = child<DropZone>(f.view, "dropZone");
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &enter);
        // A drag carrying these URLs is accepted and highlights the zone; leaving clears the
        // highlight.
        QVERIFY(enter.isAccepted());
        QVERIFY(zone->isTargeted());
        QDragLeaveEvent leave;
        QApplication::sendEvent(zone, &leave);
        QVERIFY(!zone->isTargeted());

        QMimeData text;
        text.setText(QStringLiteral("not a file"));
        QDragEnterEvent enterText(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &enterText);
        // Text with no URLs is refused.
        QVERIFY(!enterText.isAccepted());

        // A drop follows the drag that entered with it.
        QDragEnterEvent again(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &again);
        // The drop is sent after a fresh enter, as a real drag would send it.
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &drop);
        QCOMPARE(f.uploads.queueCount(), 2);  // the folder is not a file
    }

    void rowControlsFollowTheCard_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<bool>("download");
        QTest::addColumn<bool>("reactivate");
        QTest::addColumn<QStringList>("menu");
        const QString url = QStringLiteral("https://files.example/x.png");
        // Menu entries follow the card. The link, QR and download entries need a file address, and
        // a text card gets a copy entry instead. An expired card gets reactivation only within its
        // window; past it, only open and delete remain.
        QTest::newRow("file with address")
            << fileRow("f", url) << true << false
            << QStringList {"열기", "링크 복사", "QR 코드", "수정", "다운로드", "-", "삭제"};
        QTest::newRow("file without address")
            << fileRow("f", QString()) << false << false << QStringList {"열기", "수정", "-", "삭제"};
        QTest::newRow("text") << BoardFixtures::cardRow("t") << false << false
                              << QStringList {"열기", "복사", "수정", "-", "삭제"};
        QTest::newRow("expired, reactivatable")
            << expiredRow("e", true) << false << true << QStringList {"열기", "재활성화", "-", "삭제"};
        QTest::newRow("expired, past its window")
            << expiredRow("e", false) << false << false << QStringList {"열기", "-", "삭제"};
    }
    void rowControlsFollowTheCard()
    {
        QFETCH(QJsonObject, row);
        QFETCH(bool, download);
        QFETCH(bool, reactivate);
        QFETCH(QStringList, menu);
        DashboardFixture f;
        f.open(QJsonArray {row});
        NodeListView *list = f.view->listView();
        const NodeListModel *model = child<NodeListModel>(f.view, "listModel");
        // Whether the row has a download control comes from NodeActionPolicy for the model's first
        // node.
        QCOMPARE(NodeActionPolicy::offers(model->node(0), NodeActionPolicy::Action::Download), download);
        const QRect rect = list->visualRect(model->index(0));
        // The layout reserves a reactivate capsule only when offered; a width of zero leaves its
        // rect empty.
        const NodeRowLayout layout
            = NodeRowLayout::of(rect, download, reactivate ? NodeRowDelegate::capsuleWidth(list->font()) : 0);
        QCOMPARE(layout.reactivate.isEmpty(), !reactivate);
        // Hit-testing the layout's own rects: the trash centre maps to Trash and the text centre
        // to the row itself.
        QCOMPARE(NodeRowDelegate::partAt(model->index(0), rect, layout.trash.center(), list->font()),
                 NodeRowDelegate::Part::Trash);
        QCOMPARE(NodeRowDelegate::partAt(model->index(0), rect, layout.texts.center(), list->font()),
                 NodeRowDelegate::Part::Row);
        // The test owns the returned menu and frees it through unique_ptr.
        std::unique_ptr<QMenu> rowMenu(list->menuFor(0));
        QCOMPARE(menuTexts(rowMenu.get()), menu);
    }

    void linkCopyOnlyForWebAddressesAndItsFeedbackFades()
    {
        DashboardFixture f;
        // A file: address is not a web address, so that card's menu has no copy-link entry.
        f.open(QJsonArray {fileRow("web", QStringLiteral("https://files.example/a.png")),
                           fileRow("local", QStringLiteral("file:///etc/passwd"))});
        NodeListView *list = f.view->listView();
        const NodeListModel *model = child<NodeListModel>(f.view, "listModel");
        const int web = model->rowOf(QStringLiteral("web"));
        std::unique_ptr<QMenu> localMenu(list->menuFor(model->rowOf(QStringLiteral("local"))));
        QVERIFY(!menuTexts(localMenu.get()).contains(QStringLiteral("링크 복사")));

        std::unique_ptr<QMenu> menu(list->menuFor(web));
        QAction *copyLink = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == QStringLiteral("링크 복사"))
                copyLink = a;
        QVERIFY(copyLink);
        copyLink->trigger();
        // Copying a link writes a URL to the clipboard's link list and no plain text.
        QCOMPARE(f.textClipboard.links, QList<QUrl> {QUrl(QStringLiteral("https://files.example/a.png"))});
        QVERIFY(f.textClipboard.written.isEmpty());
        QCOMPARE(model->index(web).data(NodeListModel::CopyFeedbackRole).toString(),
                 QStringLiteral("링크를 복사했어요."));
        // The feedback lasts 1500 ms on the fake clock: it is still shown at 1499 and gone at
        // 1500.
        f.up.clock.advance(1499);
        QVERIFY(!model->index(web).data(NodeListModel::CopyFeedbackRole).toString().isEmpty());
        f.up.clock.advance(1);
        QVERIFY(model->index(web).data(NodeListModel::CopyFeedbackRole).toString().isEmpty());
    }

    void urgentExpiryIsMarked()
    {
        DashboardFixture f;
        // Thirty minutes left counts as urgent; three days does not.
        f.open(QJsonArray {fileRow("soon", QString(), 1800), fileRow("later", QString(), 3 * 86400)});
        const NodeListModel *model = child<NodeListModel>(f.view, "listModel");
        QVERIFY(model->index(model->rowOf("soon")).data(NodeListModel::ExpiryUrgentRole).toBool());
        QVERIFY(!model->index(model->rowOf("later")).data(NodeListModel::ExpiryUrgentRole).toBool());
    }

    void downloadControlThroughItsStates()
    {
        DashboardFixture f;
        // File addresses point at the fake server, so the downloads run through it: one succeeds,
        // one is held open and one answers 404.
        const QString base = f.up.backend.server.url().toString();
        f.up.backend.server.on("GET", QStringLiteral("/files/ok.png"), FakeResponse {200, "PNGDATA", {}, {}, 0});
        f.up.backend.server.on("GET", QStringLiteral("/files/held.png"),
                               FakeResponse {200, "HELD", {}, {}, 0}.heldBack());
        f.up.backend.server.on("GET", QStringLiteral("/files/gone.png"), FakeResponse::json(404, QByteArray("{}")));
        f.open(QJsonArray {fileRow("ok", base + "/files/ok.png"), fileRow("held", base + "/files/held.png"),
                           fileRow("gone", base + "/files/gone.png")});
        const NodeListModel *model = child<NodeListModel>(f.view, "listModel");
        auto tip = [&](const char *id) {
            return NodeRowDelegate::toolTipOf(model->index(model->rowOf(id)), NodeRowDelegate::Part::Download);
        };
        auto kind = [&](const char *id) {
            return model->index(model->rowOf(id)).data(NodeListModel::DownloadKindRole).toInt();
        };
        QCOMPARE(tip("ok"), QStringLiteral("Downloads 폴더에 저장"));
        // -1 means the card has no download state yet.
        QCOMPARE(kind("ok"), -1);

        CardActions *actions = child<CardActions>(f.view, "cardActions");
        // All three start at once; ok and gone finish while held stays downloading.
        for (const char *id : {"ok", "held", "gone"})
            actions->trigger(CardActions::Action::Download, QString::fromLatin1(id));
        QTRY_COMPARE(kind("ok"), int(DownloadState::Kind::Done));
        QTRY_COMPARE(kind("gone"), int(DownloadState::Kind::Failed));
        QCOMPARE(kind("held"), int(DownloadState::Kind::Downloading));
        QCOMPARE(tip("ok"), QStringLiteral("다운로드 완료 — 파일 관리자에서 보기"));
        QCOMPARE(tip("gone"), QStringLiteral("다운로드에 실패했습니다 — 클릭해서 다시 시도"));
        // A running download has no tooltip for its control.
        QVERIFY(tip("held").isEmpty());
        // The finished file lands in the fixture's downloads folder under the last part of its
        // address.
        QVERIFY(QFile::exists(QDir(f.downloadsDir.path()).filePath(QStringLiteral("ok.png"))));

        // The check mark reveals the file; closing the window forgets the finished download.
        actions->trigger(CardActions::Action::Reveal, QStringLiteral("ok"));
        QCOMPARE(f.reveal.revealed.size(), 1);
        f.shell->dashboard()->close();
        QCOMPARE(kind("ok"), -1);
        // The failed download keeps its state after the close.
        QCOMPARE(kind("gone"), int(DownloadState::Kind::Failed));
        // The held download is released, and the test waits until none runs, so no request
        // outlives the fixture.
        f.releaseHeld();
        QTRY_VERIFY(f.downloads->runningCount() == 0);
    }

    void deleteAsksFirst()
    {
        DashboardFixture f;
        f.up.backend.server.on("DELETE", QStringLiteral("/rest/v1/cards"), FakeResponse::empty(204));
        f.open(QJsonArray {BoardFixtures::cardRow("t")});
        // The fake dialog answers with a button index; 1 is the second button, so nothing is
        // deleted.
        f.dialogs.nextAnswers = {1};  // "취소"
        child<CardActions>(f.view, "cardActions")->trigger(CardActions::Action::Delete, QStringLiteral("t"));
        QCOMPARE(f.dialogs.questions.last().title, QStringLiteral("이 파일을 삭제할까요?"));
        QCOMPARE(f.dialogs.questions.last().buttons, (QStringList {"삭제", "취소"}));
        QCOMPARE(f.up.backend.server.countOf("DELETE", QStringLiteral("/rest/v1/cards")), 0);
        QCOMPARE(f.nodes.nodes().size(), 1);

        f.dialogs.nextAnswers = {0};  // "삭제"
        child<CardActions>(f.view, "cardActions")->trigger(CardActions::Action::Delete, QStringLiteral("t"));
        // Answering 0 sends one DELETE, which arrives asynchronously.
        QTRY_COMPARE(f.up.backend.server.countOf("DELETE", QStringLiteral("/rest/v1/cards")), 1);
    }

    // A row's menu acts on the card it was opened for, wherever a reload
    // moves that card, and on nothing once the card is gone.
    void rowMenuFollowsItsCardNotItsRow()
    {
        DashboardFixture f;
        const QString cards = QStringLiteral("/rest/v1/cards");
        f.up.backend.server.on("DELETE", cards, FakeResponse::empty(204));
        // Both menus are built while a is at row 0 and b at row 1.
        f.open(QJsonArray {BoardFixtures::cardRow("a", "text", 100), BoardFixtures::cardRow("b", "text", 200)});
        const NodeListModel *model = child<NodeListModel>(f.view, "listModel");
        QCOMPARE(model->rowOf(QStringLiteral("a")), 0);
        std::unique_ptr<QMenu> menuOfA(f.view->listView()->menuFor(0));
        std::unique_ptr<QMenu> menuOfB(f.view->listView()->menuFor(1));
        // Finds a menu action by its text, or null if there is none.
        const auto entry = [](QMenu *menu, const QString &text) {
            for (QAction *a : menu->actions())
                if (a->text() == text)
                    return a;
            return static_cast<QAction *>(nullptr);
        };

        // A reload while the menus are open puts a newer card first and drops "b".
        f.up.backend.server.on(
            "GET", cards,
            FakeResponse::json(
                200, QJsonArray {BoardFixtures::cardRow("new", "text", 10), BoardFixtures::cardRow("a", "text", 100)}));
        QCoro::waitFor(f.nodes.load(f.session.user()->id, QStringLiteral("free")));
        QCOMPARE(model->rowOf(QStringLiteral("a")), 1);

        f.dialogs.nextAnswers = {0};  // "삭제"
        entry(menuOfA.get(), QStringLiteral("삭제"))->trigger();
        QTRY_COMPARE(f.up.backend.server.countOf("DELETE", cards), 1);
        // The DELETE names a by id in its query, not whichever card now sits at row 0.
        QCOMPARE(f.up.backend.server.requestsTo(cards).last().param(QStringLiteral("id")), QStringLiteral("eq.a"));
        // Once the delete succeeds a leaves the model and the new card is at row 0.
        QTRY_COMPARE(model->rowOf(QStringLiteral("a")), -1);
        QCOMPARE(model->rowOf(QStringLiteral("new")), 0);

        // "b" is gone: its menu asks nothing, deletes nothing and opens nothing.
        const qsizetype asked = f.dialogs.questions.size();
        // The question count before this point is compared afterwards, so any dialog raised by b's
        // menu would show.
        f.dialogs.nextAnswers = {0};
        entry(menuOfB.get(), QStringLiteral("삭제"))->trigger();
        entry(menuOfB.get(), QStringLiteral("열기"))->trigger();
        QCOMPARE(f.dialogs.questions.size(), asked);
        QCOMPARE(f.up.backend.server.countOf("DELETE", cards), 1);
        QVERIFY(!f.shell->viewer());
        // The board still holds only the new card.
        QCOMPARE(f.nodes.nodes().size(), 1);
    }

    void uploadSheetFollowsThePhase()
    {
        DashboardFixture f;
        // A policy row is served so that upload limits can be fetched; the 2 MiB file is then
        // expected to break one of them.
        f.up.backend.server.on(
            "GET", QStringLiteral("/rest/v1/tier_policies"),
            FakeResponse::json(
                200, BoardFixtures::policyRow(QStringLiteral("free"), 3, QJsonArray {3, 24}, 3, 1, QJsonArray {"*"})));
        f.open(QJsonArray {});
        // No upload sheet exists before any file is opened.
        QVERIFY(!f.view->window()->findChild<UploadSheet *>(QStringLiteral("uploadSheet")));
        const DropItem big = f.up.file(QStringLiteral("big.bin"), QByteArray(2 * 1024 * 1024, 'x'));
        f.shell->openFiles({big.url});
        // Opening files shows the sheet on its form page.
        QVERIFY(child<UploadSheet>(f.view->window(), "uploadSheet")
                && child<UploadSheet>(f.view->window(), "uploadSheet")->isVisible());
        UploadSheet *sheet = child<UploadSheet>(f.view->window(), "uploadSheet");
        QCOMPARE(child<QStackedWidget>(sheet, "pages")->currentWidget(), child<QWidget>(sheet, "formPage"));
        // Limits are fetched once the sheet shows; then the violation label is filled and Upload
        // stays disabled.
        QTRY_VERIFY(f.uploads.hasLimits());  // prepared when shown
        QVERIFY(child<QLabel>(sheet, "violationLabel")->isVisibleTo(sheet));
        QVERIFY(!child<QLabel>(sheet, "violationLabel")->text().isEmpty());
        QVERIFY(!child<QPushButton>(sheet, "uploadButton")->isEnabled());

        // Escape in the form drops the queue and the sheet.
        QTest::keyClick(sheet, Qt::Key_Escape);
        // Escape in the form returns the queue to Idle and hides the sheet.
        QCOMPARE(f.uploads.phase(), UploadQueueModel::Phase::Idle);
        QVERIFY(!sheet->isVisible());
    }

    void percentIsTruncated_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("text");
        // Progress turns into a whole percent by truncation: 0.999 shows 99%, and only 1.0 shows
        // 100%.
        QTest::newRow("0") << 0.0 << "0%";
        QTest::newRow("0.999") << 0.999 << "99%";
        QTest::newRow("0.5") << 0.5 << "50%";
        QTest::newRow("1") << 1.0 << "100%";
    }
    void percentIsTruncated()
    {
        QFETCH(double, progress);
        QFETCH(QString, text);
        QCOMPARE(UploadSheet::percentText(progress), text);
    }

    void escapeWhileUploadingGoesToTheBackground()
    {
        DashboardFixture f;
        f.open(QJsonArray {});
        // Storage uploads are held back, so the run stays in the Uploading phase until released.
        f.up.backend.server.setFallback([&f](const RecordedRequest &r) {
            FakeResponse answer = f.up.answer(r);
            if (r.method == "POST" && r.path.startsWith(QLatin1String(UploadFixture::kStoragePrefix)))
                answer.heldBack();
            return answer;
        });
        f.shell->openFiles({f.up.file(QStringLiteral("a.txt"), "a").url});
        UploadSheet *sheet = child<UploadSheet>(f.view->window(), "uploadSheet");
        // Upload is enabled only once the queue has been prepared.
        QTRY_VERIFY(child<QPushButton>(sheet, "uploadButton")->isEnabled());
        QTest::mouseClick(child<QPushButton>(sheet, "uploadButton"), Qt::LeftButton);
        QTRY_COMPARE(f.uploads.phase(), UploadQueueModel::Phase::Uploading);
        QCOMPARE(child<QStackedWidget>(sheet, "pages")->currentWidget(), child<QWidget>(sheet, "progressPage"));
        // Escape during an upload only hides the sheet; the upload carries on in the background
        // and finishes once released.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(f.uploads.backgrounded());
        QCOMPARE(f.uploads.phase(), UploadQueueModel::Phase::Uploading);
        QVERIFY(!sheet->isVisible());
        f.releaseHeld();
        QTRY_COMPARE(f.uploads.phase(), UploadQueueModel::Phase::Done);
    }

    void retryStartsAtTheFailedFile()
    {
        DashboardFixture f;
        f.open(QJsonArray {});
        // With 200 and then 403 from storage, the run fails at the second file and leaves two
        // files queued.
        f.up.storageStatuses = {200, 403};
        const QList<DropItem> files {f.up.file(QStringLiteral("1.txt"), "1"), f.up.file(QStringLiteral("2.txt"), "2"),
                                     f.up.file(QStringLiteral("3.txt"), "3")};
        f.shell->openFiles({files[0].url, files[1].url, files[2].url});
        UploadSheet *sheet = child<UploadSheet>(f.view->window(), "uploadSheet");
        QTRY_VERIFY(child<QPushButton>(sheet, "uploadButton")->isEnabled());
        QTest::mouseClick(child<QPushButton>(sheet, "uploadButton"), Qt::LeftButton);
        QTRY_COMPARE(f.uploads.phase(), UploadQueueModel::Phase::Failed);
        QCOMPARE(child<QStackedWidget>(sheet, "pages")->currentWidget(), child<QWidget>(sheet, "failedPage"));
        QVERIFY(!child<QLabel>(sheet, "failureLabel")->text().isEmpty());
        QCOMPARE(f.uploads.queueCount(), 2);
        // Card inserts are counted before the retry, so only those of the retried files are
        // checked.
        const int before = f.up.cardInserts().size();
        QTest::mouseClick(child<QPushButton>(sheet, "retryButton"), Qt::LeftButton);
        QTRY_COMPARE(f.uploads.phase(), UploadQueueModel::Phase::Done);
        QCOMPARE(child<QStackedWidget>(sheet, "pages")->currentWidget(), child<QWidget>(sheet, "donePage"));
        const QList<RecordedRequest> cards = f.up.cardInserts().mid(before);
        QCOMPARE(cards.size(), 2);
        // The retry resumes at 2.txt, and 1.txt is not inserted again.
        QCOMPARE(cards[0].json()[QLatin1String("title")].toString(), QStringLiteral("2.txt"));
        QCOMPARE(cards[1].json()[QLatin1String("title")].toString(), QStringLiteral("3.txt"));
        QTest::mouseClick(child<QPushButton>(sheet, "closeDoneButton"), Qt::LeftButton);
        // Closing the done page returns the queue to Idle.
        QCOMPARE(f.uploads.phase(), UploadQueueModel::Phase::Idle);
    }
};

QTEST_MAIN(TestDashboardView)
#include "tst_dashboardview.moc"
