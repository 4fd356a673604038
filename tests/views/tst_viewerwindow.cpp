/*
 * Checks the viewer window, opened through the shell fixture on prepared card rows. It covers
 * stepping between cards without wrapping and the deleted page when a card vanishes on reload or
 * never existed. It also covers an edit ending on a change of card, the lock on expired cards,
 * image decoding and fetching, and link and copy buttons whose timed feedback runs on the
 * fixture's clock. Further cases check titles kept as plain text, long notes cut for display,
 * download progress, stalled images and closing on sign-out. jpeg builds image bytes in memory,
 * and StallingServer answers with a head and part of a body, then holds the connection so progress
 * and idle limits can be watched.
 */
#include "shellfixture.h"
#include "widgetlookup.h"

#include "views/cards/nodeeditform.h"
#include "views/design/busyindicator.h"
#include "views/viewer/imagepreview.h"
#include "views/viewer/viewerwindow.h"

#include "board/displaytext.h"
#include "board/nodeactionmodel.h"
#include "common/previewtext.h"
#include "transfers/previewfetch.h"

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBlock>

namespace {

// Adds the opened viewer to the shell fixture; viewer stays null until open is called, so each
// test calls open before touching it.
struct ViewerFixture : ShellFixture {
    ViewerWindow *viewer = nullptr;
    void open(const QJsonArray &cards, const QString &first) { viewer = openViewer(cards, first); }
};

// Newest first: a (10 s old), b, c.
QJsonArray threeNotes()
{
    // The third argument is the card's age in seconds, so smaller is newer; the viewer's "next"
    // direction therefore runs a, b, c.
    return QJsonArray {BoardFixtures::cardRow("a", "text", 10), BoardFixtures::cardRow("b", "text", 20),
                       BoardFixtures::cardRow("c", "text", 30)};
}

QByteArray jpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encodes by format name into the in-memory buffer; the returned bytes are what the fake
    // servers hand out as a file body.
    image.save(&buffer, "JPEG");
    return bytes;
}

// Answers every request with a head announcing `length` bytes and the first
// `sent` of them, then nothing more while the connection stays open (a body
// that stops moving), unless the test lets more drip.
struct StallingServer : QTcpServer {
    // Announced in Content-Length; when it exceeds sent the body never completes unless drip adds
    // to it.
    qint64 length;
    QByteArray sent;
    // QPointer turns sockets deleted after a disconnect into null, which drip skips.
    QList<QPointer<QTcpSocket>> answered;
    StallingServer(qint64 length, QByteArray sent) : length(length), sent(std::move(sent))
    {
        // Listens on a port the system picks; url reads it back with serverPort.
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Drains every queued connection, since one newConnection signal can stand for
            // several.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // The answer goes out only once a read contains the blank line ending the
                    // request head, and only for that read.
                    if (socket->readAll().contains("\r\n\r\n")) {
                        answered << socket;
                        // The head and the first part of the body go out in one write.
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                                      + QByteArray::number(this->length) + "\r\n\r\n" + this->sent);
                    }
                });
            }
        });
    }
    // Sends `bytes` more of the body on every answered connection; true, to
    // be used inside a QTRY condition.
    bool drip(int bytes)
    {
        for (QTcpSocket *socket : std::as_const(answered)) {
            if (socket)
                socket->write(QByteArray(bytes, 'x'));
        }
        // Always true, so drip can sit at the front of an && inside QTRY_VERIFY and run again on
        // each retry.
        return true;
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }
};

// A fixed id in UUID form for cards built by noteRow and the download test.
constexpr const char *kCardId = "5d0c3c0e-4c0a-4f3e-9a57-0b7b1b4f2a11";

// A note card with a UUID id, titled and holding `text`.
QJsonObject noteRow(const QString &title, const QString &text)
{
    // A 10-second-old text card whose title and content text are then replaced.
    QJsonObject row = BoardFixtures::cardRow(QString::fromLatin1(kCardId), QStringLiteral("text"), 10);
    row[QStringLiteral("title")] = title;
    row[QStringLiteral("content")] = QJsonObject {{QStringLiteral("text"), text}};
    return row;
}

}  // namespace

class TestViewerWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stepsWithoutWrapping()
    {
        ViewerFixture f;
        f.open(threeNotes(), QStringLiteral("a"));
        QCOMPARE(f.viewer->windowTitle(), QStringLiteral("Note a"));
        // On the first card there is nothing before it, so previous is disabled.
        QVERIFY(!child<QPushButton>(f.viewer, "previousButton")->isEnabled());
        QVERIFY(child<QPushButton>(f.viewer, "nextButton")->isEnabled());
        // The left arrow does nothing on the first card, even from the text view.
        QTest::keyClick(child<QPlainTextEdit>(f.viewer, "textBody"), Qt::Key_Left);
        QCOMPARE(f.viewer->currentNodeId(), QStringLiteral("a"));
        QTest::keyClick(child<QPlainTextEdit>(f.viewer, "textBody"), Qt::Key_Right);
        QTest::keyClick(child<QPlainTextEdit>(f.viewer, "textBody"), Qt::Key_Right);
        // Two steps right from a land on c, the last card.
        QCOMPARE(f.viewer->currentNodeId(), QStringLiteral("c"));
        QVERIFY(!child<QPushButton>(f.viewer, "nextButton")->isEnabled());
        // On the last card the right arrow leaves the card unchanged instead of wrapping to a.
        QTest::keyClick(f.viewer, Qt::Key_Right);
        QCOMPARE(f.viewer->currentNodeId(), QStringLiteral("c"));
        QCOMPARE(child<QPlainTextEdit>(f.viewer, "textBody")->toPlainText(), QStringLiteral("note c"));
        QTest::mouseClick(child<QPushButton>(f.viewer, "previousButton"), Qt::LeftButton);
        QCOMPARE(f.viewer->currentNodeId(), QStringLiteral("b"));
    }

    void deletedElsewhereShowsTheNotice()
    {
        ViewerFixture f;
        f.open(threeNotes(), QStringLiteral("b"));
        QCOMPARE(child<QStackedWidget>(f.viewer, "pages")->currentWidget(), child<QWidget>(f.viewer, "nodePage"));
        // The reload now returns only card a, so b, the card on screen, disappears.
        f.up.backend.server.on("GET", QStringLiteral("/rest/v1/cards"),
                               FakeResponse::json(200, QJsonArray {BoardFixtures::cardRow("a", "text", 10)}));
        QCoro::waitFor(f.nodes.load(f.session.user()->id, QStringLiteral("free")));
        // The open viewer notices the reload and moves to the deleted page without being reopened.
        QCOMPARE(child<QStackedWidget>(f.viewer, "pages")->currentWidget(), child<QWidget>(f.viewer, "deletedPage"));
        QCOMPARE(f.viewer->windowTitle(), QStringLiteral("미리보기"));
        // The deleted page's first button is taken as its close button.
        auto *close = child<QWidget>(f.viewer, "deletedPage")->findChild<QPushButton *>();
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!f.viewer->isVisible());
        f.shell->openViewer(QStringLiteral("a"));
        // Opening a card through the shell reuses the same, now hidden, viewer object.
        QCOMPARE(f.shell->viewer(), f.viewer);
        QVERIFY(f.viewer->isVisible());
    }

    void missingCardIsTitledPreview()
    {
        ViewerFixture f;
        // An id absent from the cards goes straight to the deleted page.
        f.open(threeNotes(), QStringLiteral("nope"));
        QCOMPARE(f.viewer->windowTitle(), QStringLiteral("미리보기"));
        QCOMPARE(child<QStackedWidget>(f.viewer, "pages")->currentWidget(), child<QWidget>(f.viewer, "deletedPage"));
    }

    void changingCardEndsAnEdit()
    {
        ViewerFixture f;
        // The PIN check answers success for the edit flow below.
        f.up.backend.server.on("POST", QStringLiteral("/rest/v1/rpc/verify_user_pin"),
                               FakeResponse::json(200, QByteArray(R"({"success":true})")));
        f.open(threeNotes(), QStringLiteral("a"));
        f.nodes.setErrorMessage(QStringLiteral("old"));
        QTest::mouseClick(child<QPushButton>(f.viewer, "editButton"), Qt::LeftButton);
        // Editing asks for a PIN first; the request is pending before any editing begins.
        QVERIFY(child<NodeActionModel>(f.viewer, "cardActionModel")->pinRequest().has_value());
        child<NodeActionModel>(f.viewer, "cardActionModel")->handlePinResult(PinConfirmResult::confirmed());
        // Editing starts asynchronously after the confirmed PIN, hence the polling.
        QTRY_VERIFY(child<NodeActionModel>(f.viewer, "cardActionModel")->editing().has_value());
        QVERIFY(f.viewer->findChild<NodeEditForm *>(QStringLiteral("editForm")));
        QCOMPARE(child<QStackedWidget>(f.viewer, "pages")->currentWidget(),
                 f.viewer->findChild<NodeEditForm *>(QStringLiteral("editForm"))->parentWidget());
        f.viewer->findChild<NodeEditForm *>(QStringLiteral("editForm"))
            ->titleField()
            ->setText(QStringLiteral("unsaved"));
        f.shell->openViewer(QStringLiteral("b"));
        QVERIFY(!child<NodeActionModel>(f.viewer, "cardActionModel")->editing());
        QCOMPARE(child<QStackedWidget>(f.viewer, "pages")->currentWidget(), child<QWidget>(f.viewer, "nodePage"));
        // No PATCH went out, and the error message set earlier was cleared.
        QCOMPARE(f.up.backend.server.countOf("PATCH", QStringLiteral("/rest/v1/cards")), 0);
        QVERIFY(!f.nodes.errorMessage());
    }

    void expiredCardShowsTheLock_data()
    {
        // Day 0 falls inside that window and shows the button; day 4 falls outside it and hides
        // it.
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
        // Archived an hour before the fixed test time, pushed back by archivedDays whole days.
        row[QStringLiteral("archived_at")]
            = BoardFixtures::pgTime(BoardFixtures::testNow().addSecs(-3600).addDays(-archivedDays));
        row[QStringLiteral("permanent_delete_at")] = BoardFixtures::pgTime(BoardFixtures::testNow().addDays(2));
        f.open(QJsonArray {row}, QStringLiteral("x"));
        // isVisibleTo judges visibility against the viewer, so it holds whether or not the window
        // is on screen.
        QVERIFY(child<QLabel>(f.viewer, "lockLabel")->isVisibleTo(f.viewer));
        QCOMPARE(child<QPushButton>(f.viewer, "reactivateButton")->isVisibleTo(f.viewer), button);
        QVERIFY(!child<QPushButton>(f.viewer, "editButton")->isVisibleTo(f.viewer));
    }

    void imageIsDecodedAtTheShownSize()
    {
        // Decoding straight to the bounds: never larger than asked, aspect kept.
        const QImage image = ImagePreview::decode(jpeg(4000, 2000), QSize(400, 400));
        // 4000x2000 into 400x400 scales by 0.1 to 400x200; the wider side sets the scale.
        QCOMPARE(image.size(), QSize(400, 200));
        // A smaller image keeps its own size; it is never enlarged to fill the bounds.
        QCOMPARE(ImagePreview::decode(jpeg(100, 50), QSize(400, 400)).size(), QSize(100, 50));
        // Bytes that do not decode give a null image.
        QVERIFY(ImagePreview::decode("not an image", QSize(400, 400)).isNull());
    }

    void imageBodyLoadsOrFallsBack()
    {
        ViewerFixture f;
        const QString base = f.up.backend.server.url().toString();
        f.up.backend.server.on("GET", QStringLiteral("/files/p.jpg"), FakeResponse {200, jpeg(64, 32), {}, {}, 0});
        f.up.backend.server.on("GET", QStringLiteral("/files/bad.jpg"), FakeResponse {200, "garbage", {}, {}, 0});
        QJsonObject good = BoardFixtures::cardRow("p", "file", 10);
        good[QStringLiteral("file_url")] = base + "/files/p.jpg";
        QJsonObject bad = BoardFixtures::cardRow("q", "file", 20);
        bad[QStringLiteral("file_url")] = base + "/files/bad.jpg";
        QJsonObject local = BoardFixtures::cardRow("r", "file", 30);
        local[QStringLiteral("file_url")] = QStringLiteral("file:///etc/hostname");
        // Three file cards: a real JPEG, undecodable bytes, and a local file address.
        f.open(QJsonArray {good, bad, local}, QStringLiteral("p"));
        QTRY_COMPARE(child<ImagePreview>(f.viewer, "imageBody")->state(), ImagePreview::State::Shown);
        // Each card's image is fetched once: not started, cancelled and started again.
        int fetches = 0;
        // Connected only after the first image is shown, so only later Loading transitions are
        // counted.
        connect(child<ImagePreview>(f.viewer, "imageBody"), &ImagePreview::stateChanged, this,
                [&fetches](ImagePreview::State state) { fetches += state == ImagePreview::State::Loading; });
        QTest::mouseClick(child<QPushButton>(f.viewer, "nextButton"), Qt::LeftButton);
        QTRY_COMPARE(child<ImagePreview>(f.viewer, "imageBody")->state(), ImagePreview::State::Failed);
        // Moving to q started exactly one fetch, and the garbage body ended it as Failed.
        QCOMPARE(fetches, 1);
        // A card whose address is not on the web has no preview at all: its
        // type in place of the picture, and nothing fetched.
        QTest::mouseClick(child<QPushButton>(f.viewer, "nextButton"), Qt::LeftButton);
        QVERIFY(child<QLabel>(f.viewer, "placeholderBody")->isVisibleTo(f.viewer));
        QVERIFY(child<ImagePreview>(f.viewer, "imageBody")->state() != ImagePreview::State::Loading);
        // The local address was never turned into a request on the fake server.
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
        f.open(QJsonArray {web, BoardFixtures::cardRow("t", "text", 20), expired}, QStringLiteral("w"));
        QVERIFY(child<QPushButton>(f.viewer, "linkButton")->isVisibleTo(f.viewer));
        QTest::mouseClick(child<QPushButton>(f.viewer, "linkButton"), Qt::LeftButton);
        // Copies the card's file address into the fake clipboard's link list.
        QCOMPARE(f.textClipboard.links, QList<QUrl> {QUrl(QStringLiteral("https://files.example/w.png"))});
        QCOMPARE(child<QPushButton>(f.viewer, "linkButton")->toolTip(), QStringLiteral("링크를 복사했어요."));
        // The tooltip reverts on the fixture's clock, so advancing 1500 ms replaces a real wait.
        f.up.clock.advance(1500);
        QCOMPARE(child<QPushButton>(f.viewer, "linkButton")->toolTip(), QStringLiteral("링크 복사"));
        QTest::mouseClick(child<QPushButton>(f.viewer, "nextButton"), Qt::LeftButton);
        QVERIFY(!child<QPushButton>(f.viewer, "linkButton")->isVisibleTo(f.viewer));  // a text card
        QTest::mouseClick(child<QPushButton>(f.viewer, "nextButton"), Qt::LeftButton);
        QVERIFY(!child<QPushButton>(f.viewer, "linkButton")->isVisibleTo(f.viewer));  // an expired card
    }

    // A title is shown as written: no markup read from it (an image tag once
    // made the viewer read /dev/zero until the process died), no bold.
    void titlesAreShownAsWritten_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("image") << QStringLiteral("<img src=\"/dev/zero\">zero");
        QTest::newRow("bold") << QStringLiteral("<b>x</b>");
    }
    void titlesAreShownAsWritten()
    {
        QFETCH(QString, title);
        ViewerFixture f;
        f.open(QJsonArray {noteRow(title, QStringLiteral("body"))}, QString::fromLatin1(kCardId));
        // The window title, label text and accessible name all carry the raw title, tags included.
        QCOMPARE(f.viewer->windowTitle(), title);
        QCOMPARE(child<QLabel>(f.viewer, "titleLabel")->text(), title);
        QCOMPARE(child<QLabel>(f.viewer, "titleLabel")->accessibleName(), title);
        // Every label of the window lays its text out as plain text; a label
        // that guessed markup would be narrower than the written title.
        const auto labels = f.viewer->findChildren<QLabel *>();
        for (const QLabel *label : labels) {
            // Empty labels are let through, since their format has nothing to show.
            QVERIFY2(label->textFormat() == Qt::PlainText || label->text().isEmpty(), qPrintable(label->text()));
        }
        f.viewer->resize(720, 560);
        // A label that rendered the tags would measure narrower than the raw title's advance
        // width.
        QCOMPARE(child<QLabel>(f.viewer, "titleLabel")->sizeHint().width()
                     >= child<QLabel>(f.viewer, "titleLabel")->fontMetrics().horizontalAdvance(title),
                 true);
    }

    // A note of megabytes shows its start and says so; copying takes it whole.
    void longNoteShowsItsStartAndCopiesAll()
    {
        ViewerFixture f;
        // 5000 characters past the limit, so the shown text must be cut.
        const QString note = QString(ViewerWindow::kShownTextLimit + 5000, QLatin1Char('n'));
        // Fifty times the title limit, to check the window title and accessible name are cut too.
        const QString title(DisplayText::kTitleLimit * 50, QLatin1Char('t'));
        f.open(QJsonArray {noteRow(title, note), BoardFixtures::cardRow("a", "text", 20)},
               QString::fromLatin1(kCardId));
        // Shown in lines that each cost little to lay out.
        QCOMPARE(child<QPlainTextEdit>(f.viewer, "textBody")->toPlainText().remove(QLatin1Char('\n')).size(),
                 ViewerWindow::kShownTextLimit);
        for (QTextBlock block = child<QPlainTextEdit>(f.viewer, "textBody")->document()->begin(); block.isValid();
             block = block.next()) {
            // A block's length counts its separator too, hence the extra one.
            QVERIFY(block.length() <= PreviewText::kLineLimit + 1);
        }
        QVERIFY(child<QLabel>(f.viewer, "textCutNotice")->isVisibleTo(f.viewer));
        QVERIFY(f.viewer->windowTitle().size() <= DisplayText::kTitleLimit);
        QVERIFY(child<QLabel>(f.viewer, "titleLabel")->accessibleName().size() <= DisplayText::kTitleLimit);
        QTest::mouseClick(child<QPushButton>(f.viewer, "copyButton"), Qt::LeftButton);
        // Copy writes the whole note, not the shown part.
        QCOMPARE(f.textClipboard.written, QStringList {note});
        // A note that fits is shown whole, without the notice.
        QTest::mouseClick(child<QPushButton>(f.viewer, "nextButton"), Qt::LeftButton);
        // The second card's body fits and is shown whole, and the cut notice is hidden.
        QCOMPARE(child<QPlainTextEdit>(f.viewer, "textBody")->toPlainText(), QStringLiteral("note a"));
        QVERIFY(!child<QLabel>(f.viewer, "textCutNotice")->isVisibleTo(f.viewer));
    }

    void copyShowsTheFeedbackText()
    {
        ViewerFixture f;
        f.open(threeNotes(), QStringLiteral("a"));
        QVERIFY(!child<QLabel>(f.viewer, "copyFeedbackLabel")->isVisibleTo(f.viewer));
        QTest::mouseClick(child<QPushButton>(f.viewer, "copyButton"), Qt::LeftButton);
        QVERIFY(child<QLabel>(f.viewer, "copyFeedbackLabel")->isVisibleTo(f.viewer));
        QCOMPARE(child<QLabel>(f.viewer, "copyFeedbackLabel")->text(), QStringLiteral("텍스트를 복사했어요."));
        // Feedback lasts 1500 ms on the fixture's clock; advancing it hides the label.
        f.up.clock.advance(1500);
        QVERIFY(!child<QLabel>(f.viewer, "copyFeedbackLabel")->isVisibleTo(f.viewer));
    }

    void downloadShowsItsFraction()
    {
        ViewerFixture f;
        // Announces 1000 bytes and sends 250, so the download neither fails nor finishes.
        StallingServer files(1000, QByteArray(250, 'x'));
        QJsonObject row = BoardFixtures::cardRow(QString::fromLatin1(kCardId), QStringLiteral("file"), 10);
        row[QStringLiteral("file_url")] = files.url(QStringLiteral("/f.bin"));
        f.open(QJsonArray {row}, QString::fromLatin1(kCardId));
        QTest::mouseClick(child<QPushButton>(f.viewer, "downloadButton"), Qt::LeftButton);
        QTRY_VERIFY(child<BusyIndicator>(f.viewer, "downloadProgress")->isVisibleTo(f.viewer));
        // Qt reports progress at most every 100 ms: the body drips until it has.
        const QString id = QString::fromLatin1(kCardId);
        // Each retry drips five more bytes until the download state reports a fraction.
        QTRY_VERIFY(files.drip(5) && f.downloads->state(id)->fraction.has_value());
        const double fraction = *f.downloads->state(id)->fraction;
        // Partway: 250 or more of 1000 bytes arrived, but never all.
        QVERIFY(fraction > 0 && fraction < 1);
        // value_or(-1) turns a missing fraction on the indicator into a failed comparison.
        QCOMPARE(child<BusyIndicator>(f.viewer, "downloadProgress")->fraction().value_or(-1), fraction);
    }

    // An image whose body stops coming gives up after the downloads' idle
    // limit (shortened here) and shows the placeholder.
    void stalledImageShowsThePlaceholder()
    {
        ShellFixture f;
        // 100,000 bytes announced, 100 sent, then silence.
        StallingServer images(100'000, QByteArray(100, 'x'));
        ImagePreview preview(f.up.backend.network);
        // The idle limit shortened to 300 ms so the stall ends within the test's timeout.
        child<PreviewFetch>(&preview, "imageFetch")->setIdleLimit(300);
        preview.show(QUrl(images.url(QStringLiteral("/p.jpg"))), QStringLiteral("[ 이미지 ]"));
        // show starts the fetch at once, before the event loop runs.
        QCOMPARE(preview.state(), ImagePreview::State::Loading);
        // The idle limit turns the stall into Failed; up to 10 s is allowed for it.
        QTRY_COMPARE_WITH_TIMEOUT(preview.state(), ImagePreview::State::Failed, 10'000);
    }

    void signingOutClosesIt()
    {
        ViewerFixture f;
        // The logout route answers 204 with no body, so sign-out completes.
        f.up.backend.server.on("POST", QStringLiteral("/auth/v1/logout"), FakeResponse::empty(204));
        f.open(threeNotes(), QStringLiteral("a"));
        QVERIFY(f.viewer->isVisible());
        QCoro::waitFor(f.session.signOut());
        // Sign-out alone hides the viewer, with no call on the window itself.
        QVERIFY(!f.viewer->isVisible());
    }
};

QTEST_MAIN(TestViewerWindow)
#include "tst_viewerwindow.moc"
