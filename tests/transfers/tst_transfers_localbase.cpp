// Uploads, text cards and downloads against localbase: the real storage
// bucket with its row-level security, the plan limits and public URLs.
#include "../board/localboard.h"
#include "fakefilereveal.h"
#include "testfiles.h"

#include "board/nodestore.h"
#include "transfers/downloadmodel.h"
#include "transfers/uploadqueuemodel.h"
#include "transfers/textuploadmodel.h"

#include <QSignalSpy>
#include <QtTest>

#include <qcoro/qcorotask.h>

namespace {
// Builds deterministic bytes from a size and a seed, so different seeds give different files. The
// i / 977 term keeps the sequence from repeating every 256 bytes.
QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed + i / 977) & 0xff);
    return bytes;
}
}  // namespace

// Each test gets a freshly signed-up user on localbase: init creates it, or skips the test when no
// environment is set, and cleanup drops it. The files directory lives as long as the test object
// and holds the local copies the tests upload.
class TestTransfersLocalbase : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalBoard> user;
    QTemporaryDir files;

    // Returns false when the environment is absent or the sign-up fails. The tier defaults to
    // free.
    bool start(const QString &tier = QStringLiteral("free"))
    {
        const auto env = LocalbaseEnv::fromEnvironment();
        if (!env)
            return false;
        user = std::make_unique<LocalBoard>(*env);
        return user->signUpAndIn(QStringLiteral("xfer"), tier);
    }
    DropItem file(const QString &name, const QByteArray &bytes) { return writeDropItem(files, name, bytes); }
    UploadCoordinator coordinator() { return UploadCoordinator(user->client(), user->clock()); }
    // A new NodeStore is built on each call, so the result reflects what the server kept and not a
    // cached list.
    QList<NodeVM> loadNodes()
    {
        NodeStore store(NodeService(user->client(), user->clock()), TierService(user->client(), user->clock()),
                        user->clock());
        QCoro::waitFor(store.load(user->userId(), QStringLiteral("free")));
        return store.nodes();
    }

private Q_SLOTS:
    void init()
    {
        if (!LocalbaseEnv::fromEnvironment())
            QSKIP("localbase is not running (run the tests through scripts/test.sh)");
        QVERIFY2(start(), "could not sign a new user in");
    }
    void cleanup() { user.reset(); }

    // Two files go up, their cards carry public URLs that serve the same bytes
    // with the file's type; a download saves them under their names.
    void uploadThenDownload()
    {
        // The 3 MiB + 17 byte file uses seed 1. Its name, with a space and an upper-case
        // extension, must come back unchanged on disk.
        const QByteArray pdf = pattern(3 * 1024 * 1024 + 17, 1);
        const DropItem report = file(QStringLiteral("보고서 최종.PDF"), pdf);
        const DropItem notes = file(QStringLiteral("notes"), "plain notes");
        UploadQueueModel uploads(coordinator(), user->session());
        uploads.enqueue({report, notes});
        QCoro::waitFor(uploads.prepare());
        QVERIFY(uploads.canUpload());
        // The memo is set once before the start and lands on both cards, as the loop below checks.
        uploads.setMemo(QStringLiteral("메모"));
        QVERIFY2(QCoro::waitFor(uploads.startUpload()), qPrintable(uploads.errorMessage()));
        QCOMPARE(uploads.phase(), UploadQueueModel::Phase::Done);

        const QList<NodeVM> nodes = loadNodes();
        QCOMPARE(nodes.size(), 2);
        QTemporaryDir downloadsRoot;
        const QString downloads = downloadsRoot.filePath(QStringLiteral("Downloads"));
        FakeFileReveal reveal;
        // The Downloads folder is never created by the test, yet both files are expected inside
        // it.
        DownloadModel model(downloads, &reveal, user->client()->network());
        QSignalSpy finished(&model, &DownloadModel::downloadFinished);
        for (const NodeVM &node : nodes) {
            QVERIFY(node.fileURL());
            QCOMPARE(node.memo, std::optional<QString>(QString::fromUtf8("메모")));
            model.download(node);
        }
        // Both downloads run at once, and the wait allows up to 60 seconds for two finished
        // signals.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 60000);
        QFile savedPdf(QDir(downloads).filePath(QString::fromUtf8("보고서 최종.PDF")));
        QVERIFY(savedPdf.open(QIODevice::ReadOnly));
        QCOMPARE(savedPdf.readAll(), pdf);
        QFile savedNotes(QDir(downloads).filePath(QStringLiteral("notes")));
        QVERIFY(savedNotes.open(QIODevice::ReadOnly));
        QCOMPARE(savedNotes.readAll(), QByteArray("plain notes"));

        // Again: a second copy beside the first.
        const NodeVM notesNode = nodes.at(0).title == QLatin1String("notes") ? nodes.at(0) : nodes.at(1);
        model.download(notesNode);
        QVERIFY(finished.wait(60000));
        // "notes" already exists in the folder, so the second copy is saved as "notes (2)".
        QCOMPARE(model.state(notesNode.id())->savedPath, QDir(downloads).filePath(QStringLiteral("notes (2)")));
        // Reveal hands the path of that card's latest saved copy to the fake.
        model.reveal(notesNode.id());
        QCOMPARE(reveal.revealed, QStringList {QDir(downloads).filePath(QStringLiteral("notes (2)"))});

        // The object's stored type is the file's.
        const HttpResponse head = QCoro::waitFor(
            HttpTransport::send(user->client()->network(), QNetworkRequest(*notesNode.fileURL()), "GET", QByteArray()));
        // The file without an extension is served as application/octet-stream.
        QCOMPARE(head.header("content-type"), QByteArray("application/octet-stream"));
    }

    // An object that is gone answers an error: the download fails and leaves nothing.
    void missingObjectLeavesNoFile()
    {
        const DropItem gone = file(QStringLiteral("gone.txt"), "soon gone");
        UploadQueueModel uploads(coordinator(), user->session());
        uploads.enqueue({gone});
        QCoro::waitFor(uploads.prepare());
        QVERIFY(QCoro::waitFor(uploads.startUpload()));
        const NodeVM node = loadNodes().first();
        const QString folder = NodeService::storageFolder(user->userId(), node.id());
        // Deletes the card's stored objects while its row stays, so the card still points at a
        // file that is gone.
        QCoro::waitFor(NodeService(user->client(), user->clock()).removeStoredFiles(user->userId(), node.id()));
        QCOMPARE(user->listFolder(folder), QStringList());

        QTemporaryDir downloads;
        FakeFileReveal reveal;
        DownloadModel model(downloads.path(), &reveal, user->client()->network());
        QSignalSpy failed(&model, &DownloadModel::downloadFailed);
        model.download(node);
        QVERIFY(failed.wait(60000));
        // The state is the plain failed() one, with no extra detail text.
        QCOMPARE(model.state(node.id()), std::optional(DownloadState::failed()));
        // Hidden entries are listed too, so a leftover temporary file would also fail the check.
        QCOMPARE(QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // The storage refuses a second object at the same path, one over the plan's
    // size and one in another user's folder; the user sees one fixed text.
    void storageRefusals()
    {
        // Talks to UploadService directly, without the coordinator's checks, so any refusal below
        // comes from the storage's own rules.
        UploadService service(user->client());
        const QString mine = QStringLiteral("uploads/%1/card/1_aaaaaaaa.txt").arg(user->userId());
        QVERIFY(QCoro::waitFor(
                    service.upload("first", mine, QStringLiteral("1_aaaaaaaa.txt"), QStringLiteral("text/plain")))
                    .ok());

        struct Case {
            QString path;
            QByteArray data;
            int serviceStatus;
        };
        // Three refusals: the same path again gives 409, 50 MiB + 1 byte (52,428,801) gives 413,
        // and a folder under another user id gives 403.
        const QList<Case> cases {
            {mine, "second", 409},
            {QStringLiteral("uploads/%1/card/big.bin").arg(user->userId()), QByteArray(50 * 1048576 + 1, 'b'), 413},
            {QStringLiteral("uploads/00000000-0000-4000-8000-000000000000/card/x.txt"), "x", 403},
        };
        for (const Case &c : cases) {
            const auto result
                = QCoro::waitFor(service.upload(c.data, c.path, QStringLiteral("f"), QStringLiteral("text/plain")));
            QVERIFY2(!result.ok(), qPrintable(c.path));
            QCOMPARE(result.error().domain, QStringLiteral("UploadService"));
            QCOMPARE(result.error().serviceStatus, c.serviceStatus);
            // The service error keeps the status and a prefixed message for logs, while
            // userMessage maps every one of them to the same fixed text.
            QVERIFY(result.error().message.startsWith(QString::fromUtf8("Storage 업로드 실패 (")));
            QCOMPARE(UploadCoordinator::userMessage(result.error()), QString::fromUtf8("업로드에 실패했습니다"));
        }
        // The first object is unchanged.
        const HttpResponse body = QCoro::waitFor(HttpTransport::send(
            user->client()->network(),
            QNetworkRequest(QUrl(user->client()->storagePublicUrl(QStringLiteral("user-files"), mine))), "GET",
            QByteArray()));
        // Reading the public URL back still yields "first", so the 409 left the object untouched.
        QCOMPARE(body.body, QByteArray("first"));
    }

    // A file that cannot be read stops the queue there; the retry starts with it.
    void retryStartsFromTheFailedFile()
    {
        const DropItem one = file(QStringLiteral("1.txt"), "one");
        const DropItem two = file(QStringLiteral("2.txt"), "two");
        const DropItem three = file(QStringLiteral("3.txt"), "three");
        UploadQueueModel uploads(coordinator(), user->session());
        uploads.enqueue({one, two, three});
        QCoro::waitFor(uploads.prepare());
        // The file is moved away after prepare, so the queued item passed its checks and fails
        // only when it is read.
        QVERIFY(QFile::rename(two.url.toLocalFile(), files.filePath(QStringLiteral("away"))));

        QVERIFY(!QCoro::waitFor(uploads.startUpload()));
        // The first file went up; the queue keeps the failed file followed by the rest, in order.
        QCOMPARE(uploads.queue(), (QList<DropItem> {two, three}));
        QVERIFY(QFile::rename(files.filePath(QStringLiteral("away")), two.url.toLocalFile()));
        QVERIFY(QCoro::waitFor(uploads.startUpload()));

        QStringList titles;
        for (const NodeVM &node : loadNodes()) {
            QVERIFY(node.fileURL());
            titles << node.title;
        }
        // Sorted because the server's order is not assumed.
        titles.sort();
        QCOMPARE(titles, (QStringList {"1.txt", "2.txt", "3.txt"}));
    }

    // Text cards: written and shown; refused by the plan once three are active.
    void textUploads()
    {
        // The store is shared with the model, so the model's reload after each upload refills it.
        NodeStore store(NodeService(user->client(), user->clock()), TierService(user->client(), user->clock()),
                        user->clock());
        TextUploadModel text(&store, coordinator(), user->session());
        for (int i = 1; i <= 3; ++i) {
            // The titles and bodies are padded with white space and come back trimmed.
            QVERIFY2(QCoro::waitFor(text.upload(QStringLiteral(" 제목 "), QStringLiteral("  본문 %1\n").arg(i), 3)),
                     qPrintable(text.errorMessage()));
        }
        QCOMPARE(store.nodes().size(), 3);
        // The card written last comes first, carrying body 3.
        QCOMPARE(store.nodes().first().title, QString::fromUtf8("제목"));
        QCOMPARE(store.nodes().first().contentText, std::optional(QString::fromUtf8("본문 3")));

        // A fourth card, with a blank title, is refused because three are already active.
        QVERIFY(!QCoro::waitFor(text.upload(QString(), QStringLiteral("넷"), 3)));
        QCOMPARE(text.errorMessage(),
                 QString::fromUtf8(
                     "활성 파일은 3개까지만 생성할 수 있습니다. 기존 파일을 삭제하거나 만료된 뒤 다시 시도해 주세요."));
        QCOMPARE(store.errorMessage(), std::optional(text.errorMessage()));
        // The server still holds exactly three cards.
        QCOMPARE(loadNodes().size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestTransfersLocalbase)
#include "tst_transfers_localbase.moc"
