// An error answer's body is the server's to size: a preview or a download
// whose answer says 404 or 500 ends at its head, and neither buffers nor
// reads the gigabytes a hostile server may send after it.
#include "endlesshttpserver.h"
#include "fakefilereveal.h"

#include "transfers/downloadmodel.h"
#include "transfers/previewfetch.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// What the server offers after the head: far more than the kernel's socket
// buffers hold, so a client that hangs up early is told from one that reads
// or buffers it all.
constexpr qint64 kBodyOffered = 256 * 1024 * 1024;
constexpr qint64 kAtMostWritten = 64 * 1024 * 1024;
}  // namespace

class TestErrorPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void errorBodyIsNotRead_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<int>("status");
        for (const char *client : {"preview", "download"}) {
            for (const int status : {404, 500}) {
                QTest::addRow("%s %d", client, status) << QString::fromLatin1(client) << status;
            }
        }
    }
    void errorBodyIsNotRead()
    {
        QFETCH(QString, client);
        QFETCH(int, status);
        EndlessHttpServer server("HTTP/1.1 " + QByteArray::number(status) + " Error\r\nContent-Length: "
                                     + QByteArray::number(kBodyOffered) + "\r\nContent-Type: text/html\r\n\r\n",
                                 kBodyOffered);
        const QUrl url = server.url(QStringLiteral("/f/card.png"));
        QNetworkAccessManager network;
        QTemporaryDir folder;

        if (client == QLatin1String("preview")) {
            PreviewFetch fetch(&network);
            QSignalSpy failed(&fetch, &PreviewFetch::failed);
            QSignalSpy fetched(&fetch, &PreviewFetch::fetched);
            QVERIFY(fetch.start(url, 32 * 1024 * 1024, PreviewFetch::Overflow::Fail));
            QTRY_VERIFY_WITH_TIMEOUT(failed.size() + fetched.size() > 0, 60'000);
            QCOMPARE(failed.size(), 1);
            QCOMPARE(fetched.size(), 0);
            QVERIFY(!fetch.isRunning());
        } else {
            FakeFileReveal reveal;
            DownloadModel model(folder.path(), &reveal, &network);
            QSignalSpy failed(&model, &DownloadModel::downloadFailed);
            model.download(QStringLiteral("card-1"), url, QStringLiteral("card.png"), std::nullopt);
            QTRY_VERIFY_WITH_TIMEOUT(failed.size() == 1, 60'000);
            QCOMPARE(model.runningCount(), 0);
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        }
        QVERIFY2(server.bodyBytesWritten() < kAtMostWritten,
                 qPrintable(QStringLiteral("%1 bytes of the error page went out").arg(server.bodyBytesWritten())));
    }
};

QTEST_GUILESS_MAIN(TestErrorPages)
#include "tst_errorpages.moc"
