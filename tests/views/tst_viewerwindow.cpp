#include "shellfixture.h"

#include "views/imagepreview.h"
#include "views/nodeeditform.h"
#include "views/viewerwindow.h"

#include "board/nodeactionmodel.h"

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

struct ViewerFixture : ShellFixture {
    ViewerWindow *viewer = nullptr;
    void open(const QJsonArray &cards, const QString &first)
    {
        up.backend.server.on("GET", QStringLiteral("/rest/v1/cards"), FakeResponse::json(200, cards));
        signIn();
        QCoro::waitFor(nodes.load(session.user()->id, QStringLiteral("free")));
        shell->openViewer(first);
        viewer = shell->viewer();
    }
};

// Newest first: a (10 s old), b, c.
QJsonArray threeNotes()
{
    return QJsonArray{BoardFixtures::cardRow("a", "text", 10), BoardFixtures::cardRow("b", "text", 20),
                      BoardFixtures::cardRow("c", "text", 30)};
}

QByteArray jpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

} // namespace

class TestViewerWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stepsWithoutWrapping()
    {
        ViewerFixture f;
        f.open(threeNotes(), QStringLiteral("a"));
        QCOMPARE(f.viewer->windowTitle(), QStringLiteral("Note a"));
        QVERIFY(!f.viewer->previousButton()->isEnabled());
        QVERIFY(f.viewer->nextButton()->isEnabled());
        // The left arrow does nothing on the first card, even from the text view.
        QTest::keyClick(f.viewer->textBody(), Qt::Key_Left);
        QCOMPARE(f.viewer->currentNodeId(), QStringLiteral("a"));
        QTest::keyClick(f.viewer->textBody(), Qt::Key_Right);
        QTest::keyClick(f.viewer->textBody(), Qt::Key_Right);
        QCOMPARE(f.viewer->currentNodeId(), QStringLiteral("c"));
        QVERIFY(!f.viewer->nextButton()->isEnabled());
        QTest::keyClick(f.viewer, Qt::Key_Right);
        QCOMPARE(f.viewer->currentNodeId(), QStringLiteral("c"));
        QCOMPARE(f.viewer->textBody()->toPlainText(), QStringLiteral("note c"));
        QTest::mouseClick(f.viewer->previousButton(), Qt::LeftButton);
        QCOMPARE(f.viewer->currentNodeId(), QStringLiteral("b"));
    }

    void deletedElsewhereShowsTheNotice()
    {
        ViewerFixture f;
        f.open(threeNotes(), QStringLiteral("b"));
        QCOMPARE(f.viewer->currentPage(), f.viewer->nodePage());
        f.up.backend.server.on("GET", QStringLiteral("/rest/v1/cards"),
                               FakeResponse::json(200, QJsonArray{BoardFixtures::cardRow("a", "text", 10)}));
        QCoro::waitFor(f.nodes.load(f.session.user()->id, QStringLiteral("free")));
        QCOMPARE(f.viewer->currentPage(), f.viewer->deletedPage());
        QCOMPARE(f.viewer->windowTitle(), QStringLiteral("미리보기"));
        auto *close = f.viewer->deletedPage()->findChild<QPushButton *>();
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!f.viewer->isVisible());
        f.shell->openViewer(QStringLiteral("a"));
        QCOMPARE(f.shell->viewer(), f.viewer);
        QVERIFY(f.viewer->isVisible());
    }

    void missingCardIsTitledPreview()
    {
        ViewerFixture f;
        f.open(threeNotes(), QStringLiteral("nope"));
        QCOMPARE(f.viewer->windowTitle(), QStringLiteral("미리보기"));
        QCOMPARE(f.viewer->currentPage(), f.viewer->deletedPage());
    }

    void changingCardEndsAnEdit()
    {
        ViewerFixture f;
        f.up.backend.server.on("POST", QStringLiteral("/rest/v1/rpc/verify_user_pin"),
                               FakeResponse::json(200, QByteArray(R"({"success":true})")));
        f.open(threeNotes(), QStringLiteral("a"));
        f.nodes.setErrorMessage(QStringLiteral("old"));
        QTest::mouseClick(f.viewer->editButton(), Qt::LeftButton);
        QVERIFY(f.viewer->actions()->pinRequest().has_value());
        f.viewer->actions()->handlePinResult(PinConfirmResult::confirmed());
        QTRY_VERIFY(f.viewer->actions()->editing().has_value());
        QVERIFY(f.viewer->editForm());
        QCOMPARE(f.viewer->currentPage(), f.viewer->editForm()->parentWidget());
        f.viewer->editForm()->titleField()->setText(QStringLiteral("unsaved"));
        f.viewer->move(+1);
        QVERIFY(!f.viewer->actions()->editing());
        QCOMPARE(f.viewer->currentPage(), f.viewer->nodePage());
        QCOMPARE(f.up.backend.server.countOf("PATCH", QStringLiteral("/rest/v1/cards")), 0);
        QVERIFY(!f.nodes.errorMessage());
    }

    void expiredCardShowsTheLock_data()
    {
        QTest::addColumn<int>("archivedDays");  // reactivation is possible within three days
        QTest::addColumn<bool>("button");
        QTest::newRow("within the window") << 0 << true;
        QTest::newRow("past it") << 4 << false;
    }
    void expiredCardShowsTheLock()
    {
        QFETCH(int, archivedDays);
        QFETCH(bool, button);
        ViewerFixture f;
        QJsonObject row = BoardFixtures::cardRow("x", "file", 3 * 86400, -3600);
        row[QStringLiteral("is_active")] = false;
        row[QStringLiteral("archived_at")] =
            BoardFixtures::pgTime(BoardFixtures::testNow().addSecs(-3600).addDays(-archivedDays));
        row[QStringLiteral("permanent_delete_at")] = BoardFixtures::pgTime(BoardFixtures::testNow().addDays(2));
        f.open(QJsonArray{row}, QStringLiteral("x"));
        QVERIFY(f.viewer->lockLabel()->isVisibleTo(f.viewer));
        QCOMPARE(f.viewer->reactivateButton()->isVisibleTo(f.viewer), button);
        QVERIFY(!f.viewer->editButton()->isVisibleTo(f.viewer));
    }

    void imageIsDecodedAtTheShownSize()
    {
        // Decoding straight to the bounds: never larger than asked, aspect kept.
        const QImage image = ImagePreview::decode(jpeg(4000, 2000), QSize(400, 400));
        QCOMPARE(image.size(), QSize(400, 200));
        QCOMPARE(ImagePreview::decode(jpeg(100, 50), QSize(400, 400)).size(), QSize(100, 50));
        QVERIFY(ImagePreview::decode("not an image", QSize(400, 400)).isNull());
    }

    void imageBodyLoadsOrFallsBack()
    {
        ViewerFixture f;
        const QString base = f.up.backend.server.url().toString();
        f.up.backend.server.on("GET", QStringLiteral("/files/p.jpg"), FakeResponse{200, jpeg(64, 32), {}, {}, 0});
        f.up.backend.server.on("GET", QStringLiteral("/files/bad.jpg"), FakeResponse{200, "garbage", {}, {}, 0});
        QJsonObject good = BoardFixtures::cardRow("p", "file", 10);
        good[QStringLiteral("file_url")] = base + "/files/p.jpg";
        QJsonObject bad = BoardFixtures::cardRow("q", "file", 20);
        bad[QStringLiteral("file_url")] = base + "/files/bad.jpg";
        QJsonObject local = BoardFixtures::cardRow("r", "file", 30);
        local[QStringLiteral("file_url")] = QStringLiteral("file:///etc/hostname");
        f.open(QJsonArray{good, bad, local}, QStringLiteral("p"));
        QTRY_COMPARE(f.viewer->imageBody()->state(), ImagePreview::State::Shown);
        // Each card's image is fetched once: not started, cancelled and started again.
        int fetches = 0;
        connect(f.viewer->imageBody(), &ImagePreview::stateChanged, this,
                [&fetches](ImagePreview::State state) { fetches += state == ImagePreview::State::Loading; });
        f.viewer->move(+1);
        QTRY_COMPARE(f.viewer->imageBody()->state(), ImagePreview::State::Failed);
        QCOMPARE(fetches, 1);
        // A card whose address is not on the web has no preview at all: its
        // type in place of the picture, and nothing fetched.
        f.viewer->move(+1);
        QVERIFY(f.viewer->placeholderBody()->isVisibleTo(f.viewer));
        QVERIFY(f.viewer->imageBody()->state() != ImagePreview::State::Loading);
        QCOMPARE(f.up.backend.server.requestsTo(QStringLiteral("/etc/hostname")).size(), 0);
    }

    void linkButtonOnlyForAnActiveWebFile()
    {
        ViewerFixture f;
        QJsonObject web = BoardFixtures::cardRow("w", "file", 10);
        web[QStringLiteral("file_url")] = QStringLiteral("https://files.example/w.png");
        QJsonObject expired = BoardFixtures::cardRow("x", "file", 3 * 86400, -3600);
        expired[QStringLiteral("file_url")] = QStringLiteral("https://files.example/x.png");
        expired[QStringLiteral("is_active")] = false;
        expired[QStringLiteral("archived_at")] = BoardFixtures::pgTime(BoardFixtures::testNow().addSecs(-3600));
        expired[QStringLiteral("permanent_delete_at")] = BoardFixtures::pgTime(BoardFixtures::testNow().addDays(2));
        f.open(QJsonArray{web, BoardFixtures::cardRow("t", "text", 20), expired}, QStringLiteral("w"));
        QVERIFY(f.viewer->linkButton()->isVisibleTo(f.viewer));
        QTest::mouseClick(f.viewer->linkButton(), Qt::LeftButton);
        QCOMPARE(f.textClipboard.links, QList<QUrl>{QUrl(QStringLiteral("https://files.example/w.png"))});
        QCOMPARE(f.viewer->linkButton()->toolTip(), QStringLiteral("링크를 복사했어요."));
        f.up.clock.advance(1500);
        QCOMPARE(f.viewer->linkButton()->toolTip(), QStringLiteral("링크 복사"));
        f.viewer->move(+1);
        QVERIFY(!f.viewer->linkButton()->isVisibleTo(f.viewer));  // a text card
        f.viewer->move(+1);
        QVERIFY(!f.viewer->linkButton()->isVisibleTo(f.viewer));  // an expired card
    }

    void signingOutClosesIt()
    {
        ViewerFixture f;
        f.up.backend.server.on("POST", QStringLiteral("/auth/v1/logout"), FakeResponse::empty(204));
        f.open(threeNotes(), QStringLiteral("a"));
        QVERIFY(f.viewer->isVisible());
        QCoro::waitFor(f.session.signOut());
        QVERIFY(!f.viewer->isVisible());
    }
};

QTEST_MAIN(TestViewerWindow)
#include "tst_viewerwindow.moc"
