/*
 * Tests DownloadModel end to end against local HTTP servers: a recording fake server for ordinary
 * answers and RawHttpServer for hand-written ones. Each test builds a fresh Fixture whose model
 * saves into a folder, under a temporary directory, that does not exist yet. Most tests start a
 * download by card id, wait for downloadFinished or downloadFailed, and then check the returned
 * DownloadState and the files actually left in the folder, hidden ones included. Held-back answers
 * let a test watch a download while it runs, close the dashboard under it, or destroy the model
 * before the answer arrives. The fraction computation is also tested directly as a plain function.
 */
#include "transfers/downloadmodel.h"

#include "../board/boardfixtures.h"
#include "board/nodevm.h"

#include "fakefilereveal.h"
#include "fakeserver.h"
#include "rawhttpserver.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

namespace {
// Everything in the folder, hidden temporary files included.
QStringList entriesOf(const QString &directory)
{
    // Hidden and System entries are listed too, so a leftover temporary or partial file shows up
    // in the comparisons. A folder that does not exist gives an empty list, which the failure
    // tests rely on. Name sorting gives a stable order to compare against.
    return QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Deterministic filler: byte i is (i*7 + i/251) & 0xff, so byte 0 is 0 and byte 251 is (1757 + 1)
// & 0xff = 222. The i/251 term shifts the sequence every 251 bytes, so it does not simply repeat
// every 256 bytes.
QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

// Members are built in declaration order and destroyed in reverse. root exists before downloads is
// derived from it, reveal and network exist before the model that is handed them, and the model is
// torn down first. The unique_ptr lets a test destroy the model early while the server and network
// manager stay alive.
struct Fixture {
    FakeServer server;
    QTemporaryDir root;
    QString downloads = root.filePath(QStringLiteral("home/다운로드"));  // missing until the first download
    FakeFileReveal reveal;
    QNetworkAccessManager network;
    std::unique_ptr<DownloadModel> model = std::make_unique<DownloadModel>(downloads, &reveal, &network);

    // Joins the path onto the fake server's base URL as text, e.g. the base followed by "/f/x".
    QUrl url(const QString &path) const { return QUrl(server.url().toString() + path); }

    // Runs the card's download to its end and returns the final state.
    std::optional<DownloadState> downloadAndWait(const QString &cardId, const QUrl &fileUrl, const QString &fileName,
                                                 std::optional<qint64> known = std::nullopt)
    {
        // Either signal or a 30 second timer ends the loop.
        QEventLoop loop;
        QObject::connect(model.get(), &DownloadModel::downloadFinished, &loop, &QEventLoop::quit);
        QObject::connect(model.get(), &DownloadModel::downloadFailed, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        model->download(cardId, fileUrl, fileName, known);
        // The loop runs only if the state right after download() is downloading. A download that
        // is refused, or that ends during the call, returns at once instead of waiting out the
        // timer. After a timeout the returned state is still downloading, so the caller's
        // comparison fails.
        if (const auto s = model->state(cardId); s && s->isDownloading())
            loop.exec();
        return model->state(cardId);
    }
};
}  // namespace

class TestDownloads : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void savesUnderTheFirstFreeName_data()
    {
        // Rows give the requested name, the files already in the folder and the name the download
        // must take. A number " (n)" goes before the last extension and counts up from 2; a name
        // without an extension gets it at the end.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("savedAs");
        QTest::newRow("free") << "report.pdf" << QStringList {} << "report.pdf";
        QTest::newRow("taken once") << "report.pdf" << QStringList {"report.pdf"} << "report (2).pdf";
        QTest::newRow("taken twice") << "report.pdf" << QStringList {"report.pdf", "report (2).pdf"}
                                     << "report (3).pdf";
        QTest::newRow("no extension") << "notes" << QStringList {"notes"} << "notes (2)";
        QTest::newRow("two dots") << "a.tar.gz" << QStringList {"a.tar.gz"} << "a.tar (2).gz";
        // The number never makes a name longer than the file system takes.
        const QString longest = QString(251, QLatin1Char('a')) + QStringLiteral(".pdf");
        // The requested name is 251 + 4 = 255 characters, and adding " (2)" would make 259. So the
        // stem is cut to 247, and 247 + 4 + 4 = 255 again.
        QTest::newRow("longest name taken")
            << longest << QStringList {longest} << QString(247, QLatin1Char('a')) + QStringLiteral(" (2).pdf");
    }
    void savesUnderTheFirstFreeName()
    {
        QFETCH(QString, fileName);
        QFETCH(QStringList, existing);
        QFETCH(QString, savedAs);
        Fixture f;
        QDir().mkpath(f.downloads);
        // Each taken name is filled with "old" so the test can later prove none of them was
        // overwritten.
        for (const QString &name : existing) {
            QFile file(QDir(f.downloads).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("old");
        }
        // A patterned 700,000-byte body, compared byte for byte with the saved file.
        const QByteArray body = pattern(700'000);
        f.server.on("GET", QStringLiteral("/f/x"), FakeResponse::json(200, body));

        const auto state = f.downloadAndWait(QStringLiteral("card-1"), f.url(QStringLiteral("/f/x")), fileName);
        const QString expectedPath = QDir(f.downloads).filePath(savedAs);
        QCOMPARE(state, std::optional(DownloadState::done(expectedPath)));
        QFile saved(expectedPath);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), body);
        // Exactly one new entry: no temporary or partial file may remain beside the saved one.
        QCOMPARE(entriesOf(f.downloads).size(), existing.size() + 1);
        for (const QString &name : existing) {
            QFile old(QDir(f.downloads).filePath(name));
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("old"));
        }
        // Downloads are sent without an authorization header.
        QVERIFY(f.server.requests().first().header("authorization").isEmpty());
    }

    // Saved as a browser saves: what the umask leaves of read and write for all.
    void savedFileFollowsTheUmask_data()
    {
        // The expected mode is 0666 with the mask's bits cleared: 0666 & ~022 = 0644, 0666 & ~002
        // = 0664, 0666 & ~077 = 0600.
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("mode");
        QTest::newRow("022") << 0022 << 0644;
        QTest::newRow("002") << 0002 << 0664;
        QTest::newRow("077") << 0077 << 0600;
    }
    void savedFileFollowsTheUmask()
    {
        QFETCH(int, mask);
        QFETCH(int, mode);
        Fixture f;
        f.server.on("GET", QStringLiteral("/f/m"), FakeResponse::json(200, QByteArray("bytes")));
        // The umask is process-wide. It is set only around the download and restored before any
        // check, so a failing check cannot leave the mask changed for later tests.
        const mode_t before = ::umask(mode_t(mask));
        const auto state
            = f.downloadAndWait(QStringLiteral("c"), f.url(QStringLiteral("/f/m")), QStringLiteral("m.txt"));
        ::umask(before);
        QVERIFY(state && state->isDone());
        struct stat info { };
        QCOMPARE(::stat(QFile::encodeName(state->savedPath).constData(), &info), 0);
        // Masking with 0777 keeps only the permission bits and drops the file type bits of
        // st_mode.
        QCOMPARE(int(info.st_mode & 0777), mode);
    }

    // The same card id may download again once its first download is done; the second file takes
    // the next free name.
    void downloadingAgainSavesASecondCopy()
    {
        Fixture f;
        f.server.on("GET", QStringLiteral("/f/r"), FakeResponse::json(200, QByteArray("pdf bytes")));
        QVERIFY(f.downloadAndWait(QStringLiteral("c"), f.url(QStringLiteral("/f/r")), QStringLiteral("report.pdf"))
                    ->isDone());
        const auto second
            = f.downloadAndWait(QStringLiteral("c"), f.url(QStringLiteral("/f/r")), QStringLiteral("report.pdf"));
        QCOMPARE(second,
                 std::optional(DownloadState::done(QDir(f.downloads).filePath(QStringLiteral("report (2).pdf")))));
        // A space sorts before a dot, so "report (2).pdf" comes first in the name-sorted list.
        QCOMPARE(entriesOf(f.downloads), (QStringList {"report (2).pdf", "report.pdf"}));
    }

    void failureLeavesNoFile_data()
    {
        // Each row makes the download fail in a different way; a non-empty raw answer is served by
        // RawHttpServer exactly as written.
        QTest::addColumn<QByteArray>("rawAnswer");  // empty: the fake server's 404
        QTest::addColumn<bool>("closeAtOnce");
        QTest::newRow("404") << QByteArray() << false;
        QTest::newRow("connection closed") << QByteArray() << true;
        // Content-Length promises 100,000 bytes, but only 40,000 follow before the raw server
        // closes the connection.
        QTest::newRow("body cut short") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n"
                                                      + pattern(40'000))
                                        << false;
        // The declared length 24 is the 20-character JSON body plus four spaces. The row expects a
        // 400 to fail whatever status its body names.
        QTest::newRow("storage error inside a 400")
            << QByteArray("HTTP/1.1 400 Bad Request\r\nContent-Length: 24\r\n\r\n{\"statusCode\":\"404\"}    ")
            << false;
    }
    void failureLeavesNoFile()
    {
        QFETCH(QByteArray, rawAnswer);
        QFETCH(bool, closeAtOnce);
        Fixture f;
        // Built in every row but used only when rawAnswer is non-empty. The two empty rows go to
        // the fake server, which either has no route for the path or closes the connection.
        RawHttpServer raw(rawAnswer);
        if (closeAtOnce)
            f.server.on("GET", QStringLiteral("/f/x"), FakeResponse::closeConnection());
        const QUrl url = rawAnswer.isEmpty() ? f.url(QStringLiteral("/f/x")) : raw.url(QStringLiteral("/f/x"));
        QSignalSpy failed(f.model.get(), &DownloadModel::downloadFailed);

        const auto state = f.downloadAndWait(QStringLiteral("card-1"), url, QStringLiteral("report.pdf"));
        QCOMPARE(state, std::optional(DownloadState::failed()));
        QCOMPARE(failed.size(), 1);
        // Not even the downloads folder may hold anything, and a folder never created also gives
        // an empty list.
        QCOMPARE(entriesOf(f.downloads), QStringList());
        QCOMPARE(f.model->runningCount(), 0);
    }

    // A card is saved under its file's own name, else its title with the
    // URL's extension; a card without a file URL starts nothing.
    void downloadsACard_data()
    {
        // "forbidden characters" turns '/', ':' and '?' each into '_'. The right-to-left override
        // U+202E is dropped. The title row takes ".png" from the URL's last path segment,
        // 1_ab.png.
        QTest::addColumn<QJsonObject>("content");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("savedAs");
        QTest::newRow("file name from the content") << QJsonObject {{"fileName", "보고서.pdf"}} << "x"
                                                    << "보고서.pdf";
        QTest::newRow("title and the URL's extension") << QJsonObject {} << "notes"
                                                       << "notes.png";
        QTest::newRow("forbidden characters") << QJsonObject {{"fileName", "a/b:c?.txt"}} << "x"
                                              << "a_b_c_.txt";
        QTest::newRow("right-to-left override")
            << QJsonObject {{"fileName", QStringLiteral("evil\u202Efdp.exe")}} << "x"
            << "evilfdp.exe";
    }
    void downloadsACard()
    {
        QFETCH(QJsonObject, content);
        QFETCH(QString, title);
        QFETCH(QString, savedAs);
        Fixture f;
        f.server.on("GET", QStringLiteral("/storage/v1/object/public/user-files/uploads/u/c/1_ab.png"),
                    FakeResponse::json(200, QByteArray("png!")));
        QJsonObject row = BoardFixtures::cardRow(QStringLiteral("card-9"), QStringLiteral("file"));
        row.insert("content", content);
        row.insert("title", title);
        row.insert("file_url",
                   f.url(QStringLiteral("/storage/v1/object/public/user-files/uploads/u/c/1_ab.png")).toString());
        const NodeVM node(BoardFixtures::card(row), BoardFixtures::testNow());

        QSignalSpy finished(f.model.get(), &DownloadModel::downloadFinished);
        // This overload takes the card's view model instead of an id, URL and name.
        f.model->download(node);
        QVERIFY(finished.wait(30000));
        // The second argument of downloadFinished is the saved path.
        QCOMPARE(finished.first().at(1).toString(), QDir(f.downloads).filePath(savedAs));

        // The same row with a new id and a null file_url must leave that card without any state.
        row.insert("id", "card-10");
        row.insert("file_url", QJsonValue::Null);
        f.model->download(NodeVM(BoardFixtures::card(row), BoardFixtures::testNow()));
        QCOMPARE(f.model->state(QStringLiteral("card-10")), std::nullopt);
    }

    void oneDownloadPerCardAtATime()
    {
        Fixture f;
        f.server.on("GET", QStringLiteral("/f/a"), FakeResponse::json(200, QByteArray("a")).heldBack());
        f.server.on("GET", QStringLiteral("/f/b"), FakeResponse::json(200, QByteArray("b")).heldBack());
        QSignalSpy finished(f.model.get(), &DownloadModel::downloadFinished);
        // The second call for card "a" comes while its first download runs and is ignored: no
        // second request and no second file.
        f.model->download(QStringLiteral("a"), f.url(QStringLiteral("/f/a")), QStringLiteral("a.txt"), std::nullopt);
        f.model->download(QStringLiteral("a"), f.url(QStringLiteral("/f/a")), QStringLiteral("a.txt"), std::nullopt);
        f.model->download(QStringLiteral("b"), f.url(QStringLiteral("/f/b")), QStringLiteral("b.txt"), std::nullopt);
        QCOMPARE(f.model->state(QStringLiteral("a")), std::optional(DownloadState::downloading()));
        // Two downloads run: "a" once, and "b".
        QCOMPARE(f.model->runningCount(), 2);
        // Both answers are held at the server before either is released, so the two downloads
        // overlap.
        QTRY_COMPARE_WITH_TIMEOUT(f.server.heldCount(), 2, 30000);
        QVERIFY(f.server.release());
        QVERIFY(f.server.release());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 30000);
        // Each path was fetched exactly once.
        QCOMPARE(f.server.countOf("GET", QStringLiteral("/f/a")), 1);
        QCOMPARE(f.server.countOf("GET", QStringLiteral("/f/b")), 1);
        QCOMPARE(entriesOf(f.downloads), (QStringList {"a.txt", "b.txt"}));
    }

    // Only a web address is fetched: a file: or data: one would copy a
    // local file (or the server's bytes) in without a request.
    void noWebUrlStartsNothing()
    {
        // The URLs tried are empty, a local file, data: and qrc:. Each must leave card "a" without
        // state.
        Fixture f;
        QTemporaryFile secret;
        QVERIFY(secret.open());
        secret.write("secret");
        secret.close();
        for (const QUrl &url : {QUrl(), QUrl::fromLocalFile(secret.fileName()), QUrl(QStringLiteral("data:,secret")),
                                QUrl(QStringLiteral("qrc:/a.txt"))}) {
            f.model->download(QStringLiteral("a"), url, QStringLiteral("a.txt"), std::nullopt);
            QCOMPARE(f.model->state(QStringLiteral("a")), std::nullopt);
        }
        // No request reached the server, and the downloads folder was never created.
        QVERIFY(f.server.requests().isEmpty());
        QVERIFY(!QFileInfo::exists(f.downloads));
    }

    // Without a length from the server, the card's stored size gives the
    // fraction; without either, the state stays without a fraction to the end.
    void progressFallsBackToTheKnownSize_data()
    {
        QTest::addColumn<std::optional<qint64>>("known");
        QTest::addColumn<bool>("expectFractions");
        // 2,000,000 is exactly the body size, so the fractions can reach 1 at most.
        QTest::newRow("known size") << std::optional<qint64>(2'000'000) << true;
        QTest::newRow("nothing known") << std::optional<qint64>() << false;
    }
    void progressFallsBackToTheKnownSize()
    {
        QFETCH(std::optional<qint64>, known);
        QFETCH(bool, expectFractions);
        Fixture f;
        // The answer carries no Content-Length; Connection: close and the raw server closing the
        // socket mark the end of the body.
        RawHttpServer raw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + pattern(2'000'000));
        QList<DownloadState> seen;
        // Records every state the model reports, in order.
        connect(f.model.get(), &DownloadModel::stateChanged, this, [&](const QString &id) {
            if (auto s = f.model->state(id))
                seen.append(*s);
        });
        const auto state
            = f.downloadAndWait(QStringLiteral("c"), raw.url(QStringLiteral("/x")), QStringLiteral("x.bin"), known);
        QVERIFY(state && state->isDone());
        QCOMPARE(QFileInfo(state->savedPath).size(), qint64(2'000'000));
        QVERIFY(seen.size() >= 2);
        QCOMPARE(seen.first(), DownloadState::downloading());
        QCOMPARE(seen.last(), *state);
        bool sawFraction = false;
        double last = 0;
        // The loop skips the first state (downloading with no fraction) and the last (the final
        // one). Every state in between must still be downloading, and any fraction it carries must
        // not decrease and must stay at or below 1.
        for (qsizetype i = 1; i + 1 < seen.size(); ++i) {
            QVERIFY(seen.at(i).isDownloading());
            if (seen.at(i).fraction) {
                QVERIFY(*seen.at(i).fraction >= last && *seen.at(i).fraction <= 1.0);
                last = *seen.at(i).fraction;
                sawFraction = true;
            }
        }
        // With no length from the server and no known size, not a single fraction may appear.
        QCOMPARE(sawFraction, expectFractions);
    }

    void progressFraction_data()
    {
        QTest::addColumn<qint64>("written");
        // expected is the length the server announced, where -1 or 0 means none.
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<std::optional<qint64>>("known");
        QTest::addColumn<double>("fraction");  // -1: none
        // An announced length wins over the known size: 50 / 200 = 0.25, not 50 / 999.
        QTest::newRow("announced") << qint64(50) << qint64(200) << std::optional<qint64>(999) << 0.25;
        // With nothing announced, the known size is used: 50 / 100 = 0.5.
        QTest::newRow("unknown, known size") << qint64(50) << qint64(-1) << std::optional<qint64>(100) << 0.5;
        // A size of 0 on both sides gives no fraction at all rather than a division by zero.
        QTest::newRow("unknown, known size 0") << qint64(50) << qint64(0) << std::optional<qint64>(0) << -1.0;
        QTest::newRow("unknown, nothing known") << qint64(50) << qint64(-1) << std::optional<qint64>() << -1.0;
        // 300 bytes written of 200 announced is capped at 1.0.
        QTest::newRow("more than announced") << qint64(300) << qint64(200) << std::optional<qint64>() << 1.0;
    }
    void progressFraction()
    {
        QFETCH(qint64, written);
        QFETCH(qint64, expected);
        QFETCH(std::optional<qint64>, known);
        QFETCH(double, fraction);
        const auto got = DownloadModel::progressFraction(written, expected, known);
        // Presence is compared first, so the value is only read when there is one.
        QCOMPARE(got.has_value(), fraction >= 0);
        if (got)
            QCOMPARE(*got, fraction);
    }

    void closingTheDashboardForgetsFinishedDownloadsOnly()
    {
        Fixture f;
        f.server.on("GET", QStringLiteral("/f/ok"), FakeResponse::json(200, QByteArray("ok")));
        f.server.on("GET", QStringLiteral("/f/missing"), FakeResponse::json(404, QByteArray("{}")));
        f.server.on("GET", QStringLiteral("/f/slow"), FakeResponse::json(200, QByteArray("slow")).heldBack());
        QVERIFY(f.downloadAndWait(QStringLiteral("ok"), f.url(QStringLiteral("/f/ok")), QStringLiteral("ok.txt"))
                    ->isDone());
        QVERIFY(f.downloadAndWait(QStringLiteral("bad"), f.url(QStringLiteral("/f/missing")), QStringLiteral("m.txt"))
                    ->isFailed());
        f.model->download(QStringLiteral("slow"), f.url(QStringLiteral("/f/slow")), QStringLiteral("s.txt"),
                          std::nullopt);

        // Only a finished download can be revealed. The failed card and the running one add
        // nothing to the fake's list; the done one adds its saved path.
        f.model->reveal(QStringLiteral("bad"));
        f.model->reveal(QStringLiteral("slow"));
        f.model->reveal(QStringLiteral("ok"));
        QCOMPARE(f.reveal.revealed, QStringList {QDir(f.downloads).filePath(QStringLiteral("ok.txt"))});

        QSignalSpy changed(f.model.get(), &DownloadModel::stateChanged);
        // Closing the dashboard drops the done card's state alone, with one stateChanged for it.
        // The failed state and the running download stay.
        f.model->dashboardClosed();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(f.model->state(QStringLiteral("ok")), std::nullopt);
        QCOMPARE(f.model->state(QStringLiteral("bad")), std::optional(DownloadState::failed()));
        QVERIFY(f.model->state(QStringLiteral("slow"))->isDownloading());

        // A forgotten card has nothing left to reveal.
        f.model->reveal(QStringLiteral("ok"));
        QCOMPARE(f.reveal.revealed.size(), 1);

        // The running download goes on and lands.
        QSignalSpy finished(f.model.get(), &DownloadModel::downloadFinished);
        // The running download was never held up by the dashboard closing; its answer is released
        // now and still lands.
        QTRY_COMPARE_WITH_TIMEOUT(f.server.heldCount(), 1, 30000);
        QVERIFY(f.server.release());
        QVERIFY(finished.wait(30000));
        QVERIFY(f.model->state(QStringLiteral("slow"))->isDone());
    }

    // The download outlives the model that started it: when its answer comes,
    // it touches nothing of the model and leaves nothing behind.
    void modelGoneMidDownloadLeavesNoFile()
    {
        Fixture f;
        f.server.on("GET", QStringLiteral("/f/x"), FakeResponse::json(200, pattern(100'000)).heldBack());
        QSignalSpy held(&f.server, &FakeServer::answerHeld);
        // The test waits on the network manager's finished signal, because the model that would
        // emit downloadFinished or downloadFailed is gone by then.
        QSignalSpy replyDone(&f.network, &QNetworkAccessManager::finished);
        f.model->download(QStringLiteral("c"), f.url(QStringLiteral("/f/x")), QStringLiteral("x.bin"), std::nullopt);
        // Waiting until the answer is held makes sure the request is in flight before the model is
        // destroyed.
        QVERIFY(held.wait(30000));
        f.model.reset();
        QVERIFY(f.server.release());
        QVERIFY(replyDone.wait(30000));
        // Neither a partial file nor a finished one may remain once the reply ends without its
        // model.
        QCOMPARE(entriesOf(f.downloads), QStringList());
    }
};

// A core application only, with no GUI.
QTEST_GUILESS_MAIN(TestDownloads)
#include "tst_downloads.moc"
