/*
 * Runs one file of the free plan's maximum size through the whole client path against localbase. A
 * user signs up on the free plan and the file is queued and uploaded. It is then listed through
 * NodeStore and downloaded with DownloadModel. Its SHA-256 is compared with the hash taken before
 * upload. Finally the card is deleted, and the test checks that its stored object in the
 * user-files bucket is gone too.
 */
#include "fakefilereveal.h"
#include "../board/localboard.h"
#include "../transfers/testfiles.h"

#include "board/nodestore.h"
#include "transfers/downloadmodel.h"
#include "transfers/uploadqueuemodel.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QtTest>

// The largest file the free plan takes, through the client core against
// localbase: queued, uploaded, listed, downloaded intact, deleted with its
// stored object.
class TestE2eLargeFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fiftyMegabytesRoundTrip()
    {
        REQUIRE_LOCALBASE(env);
        LocalBoard user(env);
        QVERIFY(user.signUpAndIn(QStringLiteral("big"), QStringLiteral("free")));

        QTemporaryDir files;
        // 50 × 1024 × 1024 = 52,428,800 bytes.
        QByteArray bytes(50 * 1024 * 1024, Qt::Uninitialized);  // exactly the plan's 50 MB
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 131 + i / 4099) & 0xff);
        const QByteArray sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        const DropItem item = writeDropItem(files, QStringLiteral("archive.tar"), bytes);
        // Only the hash is needed later, so the 50 MB buffer is released once the file is on disk.
        bytes.clear();

        UploadQueueModel upload {UploadCoordinator(user.client(), user.clock()), user.session()};
        upload.enqueue({item});
        // prepare must finish before canUpload is checked and startUpload is called.
        QCoro::waitFor(upload.prepare());
        QVERIFY2(upload.canUpload(), qPrintable(upload.errorMessage()));
        QVERIFY2(QCoro::waitFor(upload.startUpload()), qPrintable(upload.errorMessage()));

        NodeStore nodes(NodeService(user.client(), user.clock()), TierService(user.client(), user.clock()),
                        user.clock());
        QCoro::waitFor(nodes.load(user.userId(), QStringLiteral("free")));
        QCOMPARE(nodes.nodes().size(), 1);
        const NodeVM node = nodes.nodes().first();
        QCOMPARE(node.card.fileSize, std::optional<qint64>(50 * 1024 * 1024));

        QTemporaryDir downloads;
        FakeFileReveal reveal;
        DownloadModel model(downloads.path(), &reveal, user.client()->network());
        QSignalSpy finished(&model, &DownloadModel::downloadFinished);
        model.download(node);
        // Waits up to 120,000 ms for downloadFinished. The signal's second argument is the path of
        // the saved file.
        QVERIFY(finished.wait(120000));
        QFile saved(finished.first().at(1).toString());
        QCOMPARE(saved.fileName(), downloads.filePath(QStringLiteral("archive.tar")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // Reading from the QIODevice hashes the file in pieces rather than loading all 50 MB at
        // once.
        QVERIFY(hash.addData(&saved));
        QCOMPARE(hash.result(), sha);

        // Deleting the card removes its stored file as well.
        const QString folder = QStringLiteral("uploads/%1/%2").arg(user.userId(), node.card.id);
        QCOMPARE(QCoro::waitFor(user.client()->storageList(QStringLiteral("user-files"), folder))->size(), 1);
        QVERIFY(QCoro::waitFor(nodes.deleteNode(node, user.userId())));
        QCOMPARE(QCoro::waitFor(user.client()->storageList(QStringLiteral("user-files"), folder))->size(), 0);
        QVERIFY(nodes.nodes().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestE2eLargeFile)
#include "tst_e2e_largefile.moc"
