// Transfers when something goes wrong on the way: the server gone before or
// during an upload, a connection cut or a full disk during a download, a
// download folder that cannot be written. Whatever happens, the queue stays
// for a retry, no card is left without its file, and no file (finished or
// half-written) is left behind by a failed download.
#include "uploadfixture.h"

#include "../board/localboard.h"
#include "fakefilereveal.h"
#include "rawhttpserver.h"

#include "board/nodestore.h"
#include "transfers/downloadmodel.h"
#include "transfers/uploadqueuemodel.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>
#include <qcoro/qcorotask.h>

#include <csignal>
#include <sys/resource.h>

using Phase = UploadQueueModel::Phase;

namespace {
const char *kDiskFullChild = "CORVANE_DISK_FULL_CHILD";  // "<url>\n<folder>": run one download, then exit
constexpr rlim_t kFileSizeLimit = 64 * 1024;

QStringList everythingIn(const QString &directory)
{
    return QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + i / 509) & 0xff);
    return bytes;
}

// Runs one download to its end; the final state.
std::optional<DownloadState> downloadAndWait(DownloadModel &model, const QUrl &url)
{
    QEventLoop loop;
    QObject::connect(&model, &DownloadModel::downloadFinished, &loop, &QEventLoop::quit);
    QObject::connect(&model, &DownloadModel::downloadFailed, &loop, &QEventLoop::quit);
    QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
    model.download(QStringLiteral("card-1"), url, QStringLiteral("report.bin"), std::nullopt);
    if (const auto state = model.state(QStringLiteral("card-1")); state && state->isDownloading())
        loop.exec();
    return model.state(QStringLiteral("card-1"));
}

// The child of the disk-full row: a process whose files may not grow beyond
// kFileSizeLimit, with the signal for that ignored so that a write fails as
// on a full disk. Prints the failure text; exit 0 when the download failed.
int diskFullChild(int argc, char **argv)
{
    const rlimit limit {kFileSizeLimit, kFileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR)
        return 3;
    QCoreApplication app(argc, argv);
    const QStringList parts = qEnvironmentVariable(kDiskFullChild).split(QLatin1Char('\n'));
    QNetworkAccessManager network;
    FakeFileReveal reveal;
    DownloadModel model(parts.value(1), &reveal, &network);
    const auto state = downloadAndWait(model, QUrl(parts.value(0)));
    std::fputs(qPrintable(state ? state->failureMessage() : QString()), stdout);
    return state && state->isFailed() ? 0 : 1;
}
}  // namespace

class TestTransferFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two files queued; the server fails the way the row says. The queue
    // keeps every file not uploaded, a half-made card is taken back, and the
    // retry with the server answering again starts at the failed file.
    void uploadFaults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("left");  // files still queued after the failure
        QTest::addColumn<QStringList>("removed");  // cards taken back
        QTest::newRow("server gone before the upload") << "gone" << 2 << QStringList();
        QTest::newRow("connection cut during the second file") << "cut card-2" << 1 << QStringList {"eq.card-2"};
    }
    void uploadFaults()
    {
        QFETCH(QString, fault);
        QFETCH(int, left);
        QFETCH(QStringList, removed);
        UploadFixture f;
        f.backend.server.on("DELETE", QStringLiteral("/rest/v1/cards"), FakeResponse::empty(204));
        f.backend.server.on("POST", QStringLiteral("/storage/v1/object/list/user-files"),
                            FakeResponse::json(200, QByteArray("[]")));
        const DropItem a = f.file(QStringLiteral("a.pdf"), "first");
        const DropItem b = f.file(QStringLiteral("b.pdf"), "second");
        UploadQueueModel model(f.coordinator(), f.session());
        model.enqueue({a, b});
        QCoro::waitFor(model.prepare());

        bool serverUp = false;
        f.fault = [&](const RecordedRequest &r) -> std::optional<FakeResponse> {
            if (serverUp)
                return std::nullopt;
            if (fault == QLatin1String("gone"))
                return FakeResponse::closeConnection();
            const QString card = fault.mid(4);
            if (r.path.startsWith(QLatin1String(UploadFixture::kStoragePrefix))
                && r.path.contains(QLatin1Char('/') + card + QLatin1Char('/')))
                return FakeResponse::closeConnection();
            return std::nullopt;
        };
        QVERIFY(!QCoro::waitFor(model.startUpload()));
        QCOMPARE(model.phase(), Phase::Failed);
        QCOMPARE(model.errorMessage(), QString::fromUtf8("서버와의 연결이 끊어졌습니다."));
        QCOMPARE(model.queue(), QList<DropItem>({a, b}).mid(2 - left));
        QStringList deleted;
        for (const RecordedRequest &r : f.requests("DELETE", QStringLiteral("/rest/v1/cards")))
            deleted << r.param(QStringLiteral("id"));
        QCOMPARE(deleted, removed);
        // Every card that stayed got its file URL.
        QCOMPARE(f.requests("PATCH", QStringLiteral("/rest/v1/cards")).size(), 2 - left);

        serverUp = true;
        f.backend.server.clearRequests();
        QVERIFY(QCoro::waitFor(model.startUpload()));
        QCOMPARE(model.phase(), Phase::Done);
        const auto sent = f.storageUploads();
        QCOMPARE(sent.size(), left);
        QVERIFY(sent.last().body.contains("\r\n\r\nsecond\r\n"));
        if (left == 2)
            QVERIFY(sent.first().body.contains("\r\n\r\nfirst\r\n"));
    }

    // Against localbase: a file cut short while it is sent fails with the
    // read-failure text, and the server keeps neither a card nor an object of
    // it; put back, the same queue uploads it.
    void fileCutShortWhileSentOnLocalbase()
    {
        REQUIRE_LOCALBASE(env);
        LocalBoard user(env);
        QVERIFY(user.signUpAndIn(QStringLiteral("faults"), QStringLiteral("free")));
        QTemporaryDir files;
        const QByteArray bytes = pattern(24 * 1024 * 1024);
        const DropItem item = writeDropItem(files, QStringLiteral("big.bin"), bytes);
        UploadQueueModel model(UploadCoordinator(user.client(), user.clock()), user.session());
        model.enqueue({item});
        QCoro::waitFor(model.prepare());
        const auto cut = connect(&model, &UploadQueueModel::progressChanged, &model, [&item] {
            if (QFile::resize(item.url.toLocalFile(), 1000))
                return;
            qFatal("cannot cut the file");
        });
        QVERIFY(!QCoro::waitFor(model.startUpload()));
        disconnect(cut);
        QCOMPARE(model.errorMessage(), UploadFailure::fileUnreadable(QStringLiteral("big.bin")).description());
        QCOMPARE(model.queue(), QList<DropItem> {item});
        NodeStore store(NodeService(user.client(), user.clock()), TierService(user.client(), user.clock()),
                        user.clock());
        QCoro::waitFor(store.load(user.userId(), QStringLiteral("free")));
        QVERIFY(store.nodes().isEmpty());
        QCOMPARE(user.listFolder(QStringLiteral("uploads/") + user.userId()), QStringList());

        writeTestFile(files, QStringLiteral("big.bin"), bytes);
        QVERIFY2(QCoro::waitFor(model.startUpload()), qPrintable(model.errorMessage()));
        QCoro::waitFor(store.load(user.userId(), QStringLiteral("free")));
        QCOMPARE(store.nodes().size(), 1);
        QVERIFY(store.nodes().first().fileURL());
    }

    // A download that cannot finish leaves nothing under the final name and
    // no temporary file, and says why when it knows more than "it failed".
    void downloadFaults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("connection cut mid-download") << "cut"
                                                     << "다운로드에 실패했습니다";
        QTest::newRow("disk full") << "disk full"
                                   << "파일을 저장하지 못했습니다. 저장 공간이 남아 있는지 확인해 주세요.";
        QTest::newRow("folder not writable")
            << "folder"
            << "폴더에 저장할 수 없습니다. 폴더가 있는지, 쓰기 권한이 있는지 확인해 주세요.";
    }
    void downloadFaults()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QTemporaryDir root;
        QString folder = root.filePath(QStringLiteral("다운로드"));
        QVERIFY(QDir().mkpath(folder));
        FakeServer server;
        const QByteArray body = pattern(1024 * 1024);
        // Half the announced body, then the connection closes.
        RawHttpServer cutter("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
                             + body.left(body.size() / 2));
        QUrl url(server.url().toString() + QStringLiteral("/f/report.bin"));
        server.on("GET", url.path(), FakeResponse::json(200, body));

        std::optional<DownloadState> state;
        if (fault == QLatin1String("cut")) {
            url = cutter.url(QStringLiteral("/f/report.bin"));
        } else if (fault == QLatin1String("folder")) {
            // A file where the folder should be: no one, root included, can
            // save in it.
            QFile blocker(root.filePath(QStringLiteral("blocked")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            folder = blocker.fileName() + QStringLiteral("/다운로드");
        }

        if (fault == QLatin1String("disk full")) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QLatin1String(kDiskFullChild), url.toString() + QLatin1Char('\n') + folder);
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QSignalSpy done(&child, &QProcess::finished);
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(done.wait(60'000));
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
            state = DownloadState::failed(QString::fromUtf8(child.readAllStandardOutput()));
        } else {
            QNetworkAccessManager network;
            FakeFileReveal reveal;
            DownloadModel model(folder, &reveal, &network);
            state = downloadAndWait(model, url);
            QCOMPARE(model.runningCount(), 0);
        }
        QVERIFY(state && state->isFailed());
        QVERIFY2(state->failureMessage().endsWith(message), qPrintable(state->failureMessage()));
        QCOMPARE(everythingIn(folder), QStringList());
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kDiskFullChild))
        return diskFullChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestTransferFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_transferfaults.moc"
