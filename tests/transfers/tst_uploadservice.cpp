/*
 * Tests the storage upload service and its streamed multipart body against a fake HTTP server. The
 * upload tests inspect the request as sent: headers, a fresh random boundary on each call, and the
 * exact multipart bytes. Other tests check how HTTP status, response body, a missing session, a
 * bad path and a dropped connection map to a result or a BackendError. MultipartBody is also read
 * directly through drain(). That checks that head, source and tail stream out the same in any
 * chunk size, and that a source of the wrong length or a failing read ends in a failure.
 */
#include "transfers/multipartbody.h"
#include "transfers/uploadservice.h"

#include "testbackend.h"

#include <QtTest>
#include <qcoro/qcorotask.h>

namespace {
// Object path shared by most tests. kRoute is the storage URL built from it, so handlers
// registered on kRoute match the request the service makes for kPath.
const QString kPath = QStringLiteral("uploads/u1/c1/1765447518000_0a1b2c3d.pdf");
const QString kRoute = QStringLiteral("/storage/v1/object/user-files/") + kPath;

// A source whose reads fail once `good` bytes have been read.
class FailingSource : public QIODevice {
public:
    FailingSource(QByteArray bytes, qint64 good) : m_bytes(std::move(bytes)), m_good(good) { }
    bool isSequential() const override { return true; }

protected:
    // Copies at most maxSize bytes, never past m_good or the end of m_bytes. Once m_good bytes
    // have been read, every call returns -1. Example: 20 bytes with good = 9 read in chunks of 7
    // yields 7, then 2, then -1.
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_pos >= m_good)
            return -1;
        const qint64 n = std::min({maxSize, m_good - m_pos, qint64(m_bytes.size()) - m_pos});
        std::memcpy(data, m_bytes.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    // Read-only device: every write fails.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_good;
    qint64 m_pos = 0;
};

// Everything `body` yields in reads of `chunk` bytes; none when a read fails.
std::optional<QByteArray> drain(QIODevice &body, qint64 chunk)
{
    QByteArray out;
    // One buffer of chunk bytes, reused for every read. It is left uninitialized because only the
    // n bytes each read fills are appended.
    QByteArray buffer(chunk, Qt::Uninitialized);
    // Stops on atEnd, not on a zero-length read, so the body must report atEnd once the tail is
    // out.
    while (!body.atEnd()) {
        const qint64 n = body.read(buffer.data(), chunk);
        if (n < 0)
            return std::nullopt;
        out.append(buffer.constData(), n);
    }
    return out;
}

// Returns the text after the exact "multipart/form-data; boundary=" prefix, or an empty array when
// the header does not start that way.
QByteArray boundaryOf(const RecordedRequest &request)
{
    const QByteArray type = request.header("content-type");
    const QByteArray prefix = "multipart/form-data; boundary=";
    return type.startsWith(prefix) ? type.mid(prefix.size()) : QByteArray();
}
}  // namespace

class TestUploadService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sendsTheExactMultipartBody_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("mimeType");
        // An empty file with no extension goes out as application/octet-stream.
        QTest::newRow("pdf") << QByteArray("%PDF-1.7 hello") << "1765447518000_0a1b2c3d.pdf"
                             << "application/pdf";
        QTest::newRow("empty file") << QByteArray() << "1765447518000_0a1b2c3d"
                                    << "application/octet-stream";
        // All 256 byte values plus CRLF and a line that looks like a boundary, so the data must be
        // copied as raw bytes without escaping.
        QByteArray binary;
        for (int i = 0; i < 256; ++i)
            binary.append(char(i));
        binary += "\r\n--CorvaneBoundary-\r\n";
        QTest::newRow("binary with CRLF and dashes") << binary << "x_y.bin"
                                                     << "application/octet-stream";
    }
    void sendsTheExactMultipartBody()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, fileName);
        QFETCH(QString, mimeType);
        TestBackend backend;
        backend.storeSession(QStringLiteral("access-xyz"));
        backend.server.on("POST", kRoute, FakeResponse::json(200, QByteArray(R"({"Id":"1","Key":"k"})")));

        // The service is a temporary here: the awaited task must carry the whole upload through to
        // the result.
        const auto result = QCoro::waitFor(UploadService(backend.client.get()).upload(data, kPath, fileName, mimeType));
        QVERIFY(result.ok());
        QCOMPARE(backend.server.requests().size(), 1);
        const RecordedRequest request = backend.server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, kRoute);
        QCOMPARE(request.header("authorization"), QByteArray("Bearer access-xyz"));
        QCOMPARE(request.header("apikey"), QByteArray(TestBackend::kAnonKey));
        QCOMPARE(request.header("x-upsert"), QByteArray("false"));
        QVERIFY(request.header("x-client-info").startsWith("corvane-linux/"));

        const QByteArray b = boundaryOf(request);
        // 52 characters: 16 for the "CorvaneBoundary-" prefix plus 36 for an uppercase UUID with
        // five hex groups.
        QCOMPARE(b.size(), 52);
        QVERIFY(QRegularExpression(
                    QStringLiteral("^CorvaneBoundary-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(QString::fromLatin1(b))
                    .hasMatch());
        // A cacheControl part holding 3600, then the file part with an empty field name, the
        // filename and Content-Type, then the raw data, and finally the closing boundary followed
        // by --.
        const QByteArray expected = "--" + b + "\r\n" + "Content-Disposition: form-data; name=\"cacheControl\"\r\n\r\n"
            + "3600\r\n" + "--" + b + "\r\n" + "Content-Disposition: form-data; name=\"\"; filename=\""
            + fileName.toUtf8() + "\"\r\n" + "Content-Type: " + mimeType.toUtf8() + "\r\n\r\n" + data + "\r\n--" + b
            + "--\r\n";
        QCOMPARE(request.body, expected);
    }

    // The streamed body yields exactly head + source + tail, whatever the
    // read size, and again after a rewind; a source that is not the size
    // announced, or fails to read, ends it with a failure instead.
    void streamedBody_data()
    {
        // announced is the size MultipartBody is told the source has. failAfter makes
        // FailingSource stop after that many bytes.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<qint64>("failAfter");  // -1: reads never fail
        QTest::addColumn<bool>("ok");
        const QByteArray data = "0123456789abcdefghij";
        QTest::newRow("whole") << data << qint64(20) << qint64(-1) << true;
        QTest::newRow("empty") << QByteArray() << qint64(0) << qint64(-1) << true;
        QTest::newRow("shrank") << data.left(12) << qint64(20) << qint64(-1) << false;
        QTest::newRow("grew") << data << qint64(12) << qint64(-1) << false;
        QTest::newRow("grew from empty") << data << qint64(0) << qint64(-1) << false;
        QTest::newRow("read error") << data << qint64(20) << qint64(9) << false;
    }
    // Each row is read in chunks of 1, 7 and 4096 bytes, so reads fall on every seam between head,
    // source and tail.
    void streamedBody()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, announced);
        QFETCH(qint64, failAfter);
        QFETCH(bool, ok);
        for (const qint64 chunk : {qint64(1), qint64(7), qint64(4096)}) {
            std::unique_ptr<QIODevice> source;
            if (failAfter >= 0) {
                source = std::make_unique<FailingSource>(bytes, failAfter);
            } else {
                auto buffer = std::make_unique<QBuffer>();
                buffer->setData(bytes);
                source = std::move(buffer);
            }
            MultipartBody body("head\r\n", std::move(source), announced, "\r\ntail");
            QVERIFY(body.open(QIODevice::ReadOnly));
            // 12 is 6 bytes of head plus 6 bytes of tail. The count uses the announced size rather
            // than the real one, so the "grew" row reports 12 + 12 = 24 even though its source
            // holds 20 bytes.
            QCOMPARE(body.bytesAvailable(), announced + 12);
            const auto read = drain(body, chunk);
            QCOMPARE(read.has_value(), ok);
            // The failure must also show on the body as sourceFailed, not only as a failed read.
            QCOMPARE(body.sourceFailed(), !ok);
            if (!ok)
                continue;
            QCOMPARE(*read, "head\r\n" + bytes + "\r\ntail");
            // reset() must rewind head, source and tail, so a second pass yields the same bytes.
            QVERIFY(body.reset());
            QCOMPARE(drain(body, chunk), read);
        }
    }

    // Two uploads through one service must use different boundaries. Each boundary appears 3 times
    // in its body: two part delimiters and the closing one.
    void boundaryIsNewOnEveryCall()
    {
        TestBackend backend;
        backend.storeSession();
        backend.server.on("POST", kRoute, FakeResponse::json(201, QByteArray("{}")));
        UploadService service(backend.client.get());
        QVERIFY(QCoro::waitFor(service.upload("a", kPath, QStringLiteral("a.pdf"), QStringLiteral("application/pdf")))
                    .ok());
        QVERIFY(QCoro::waitFor(service.upload("a", kPath, QStringLiteral("a.pdf"), QStringLiteral("application/pdf")))
                    .ok());
        const auto requests = backend.server.requests();
        QCOMPARE(requests.size(), 2);
        const QByteArray first = boundaryOf(requests.at(0));
        QVERIFY(!first.isEmpty());
        QVERIFY(first != boundaryOf(requests.at(1)));
        QCOMPARE(requests.at(0).body.count(first), 3);
    }

    // 200 and 201 succeed whatever the body says. Any other status is a rejection whose message is
    // the status followed by the body text, and a body that is not valid UTF-8 leaves that text
    // empty.
    void statusDecidesTheOutcome_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::newRow("200") << 200 << QByteArray("{}") << true << QString();
        QTest::newRow("201") << 201 << QByteArray() << true << QString();
        const QByteArray dup
            = R"({"statusCode":"409","code":"KeyAlreadyExists","error":"Duplicate","message":"The resource already exists"})";
        QTest::newRow("400 duplicate") << 400 << dup << false
                                       << QString::fromUtf8("Storage 업로드 실패 (400) ") + QString::fromUtf8(dup);
        QTest::newRow("401") << 401 << QByteArray("no") << false << QString::fromUtf8("Storage 업로드 실패 (401) no");
        QTest::newRow("403") << 403 << QByteArray("거부") << false
                             << QString::fromUtf8("Storage 업로드 실패 (403) 거부");
        QTest::newRow("409") << 409 << QByteArray("dup") << false << QString::fromUtf8("Storage 업로드 실패 (409) dup");
        QTest::newRow("413 empty body") << 413 << QByteArray() << false
                                        << QString::fromUtf8("Storage 업로드 실패 (413) ");
        QTest::newRow("500 not UTF-8") << 500 << QByteArray("\xff\xfe\x80 bad") << false
                                       << QString::fromUtf8("Storage 업로드 실패 (500) ");
    }
    void statusDecidesTheOutcome()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        TestBackend backend;
        backend.storeSession();
        backend.server.on("POST", kRoute, FakeResponse::json(status, body));
        const auto result
            = QCoro::waitFor(UploadService(backend.client.get())
                                 .upload("x", kPath, QStringLiteral("a.pdf"), QStringLiteral("application/pdf")));
        QCOMPARE(result.ok(), ok);
        if (ok)
            return;
        // Rejections carry the service's error domain together with the HTTP status.
        QCOMPARE(result.error().domain, QString::fromLatin1(UploadService::kErrorDomain));
        QCOMPARE(result.error().httpStatus, status);
        QCOMPARE(result.error().message, message);
    }

    // rejection() keeps the outer HTTP status but reads statusCode and code from a JSON body, so a
    // 400 carrying 413 gives serviceStatus 413 with code EntityTooLarge. Status -1 with no body
    // still yields a message.
    void storageStatusInsideA400IsKept()
    {
        const BackendError e = UploadService::rejection(
            400, R"({"statusCode":"413","code":"EntityTooLarge","error":"Payload too large","message":"too large"})");
        QCOMPARE(e.httpStatus, 400);
        QCOMPARE(e.serviceStatus, 413);
        QCOMPARE(e.code, QStringLiteral("EntityTooLarge"));
        QCOMPARE(UploadService::rejection(-1, {}).message, QString::fromUtf8("Storage 업로드 실패 (-1) "));
    }

    // No session is stored, so the upload fails as NoSession with an empty domain and sends no
    // request.
    void noSessionFailsBeforeAnyRequest()
    {
        TestBackend backend;
        const auto result
            = QCoro::waitFor(UploadService(backend.client.get())
                                 .upload("x", kPath, QStringLiteral("a.pdf"), QStringLiteral("application/pdf")));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().kind, BackendError::Kind::NoSession);
        QVERIFY(result.error().domain.isEmpty());
        QVERIFY(backend.server.requests().isEmpty());
    }

    void badUrlFailsBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("space") << "uploads/u/c/a b.pdf";
        QTest::newRow("broken escape") << "uploads/u/c/a%zz.pdf";
        QTest::newRow("fragment") << "uploads/u/c/1_abc.p#f";
        QTest::newRow("query") << "uploads/u/c/1_abc.p?f";
    }
    // The fallback answers 200 to anything, so any request the service did send would show up in
    // requests().
    void badUrlFailsBeforeAnyRequest()
    {
        QFETCH(QString, path);
        TestBackend backend;
        backend.storeSession();
        backend.server.setFallback([](const RecordedRequest &) { return FakeResponse::json(200, QByteArray("{}")); });
        const auto result = QCoro::waitFor(
            UploadService(backend.client.get()).upload("x", path, QStringLiteral("a"), QStringLiteral("text/plain")));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().kind, BackendError::Kind::BadUrl);
        QVERIFY(backend.server.requests().isEmpty());
    }

    // A dropped connection is a Network error with an empty domain, unlike the status-based
    // rejections, which carry kErrorDomain.
    void transportFailureIsNotARejection()
    {
        TestBackend backend;
        backend.storeSession();
        backend.server.on("POST", kRoute, FakeResponse::closeConnection());
        const auto result
            = QCoro::waitFor(UploadService(backend.client.get())
                                 .upload("x", kPath, QStringLiteral("a.pdf"), QStringLiteral("application/pdf")));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().kind, BackendError::Kind::Network);
        QVERIFY(result.error().domain.isEmpty());
    }

    // No value when total is 0 or negative; otherwise sent/total capped at 1. For example, 5/10
    // gives 0.5 and 15/10 gives 1.0.
    void progressFraction_data()
    {
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<double>("fraction");  // -1: no report
        QTest::newRow("unknown total 0") << qint64(5) << qint64(0) << -1.0;
        QTest::newRow("unknown total -1") << qint64(5) << qint64(-1) << -1.0;
        QTest::newRow("half") << qint64(5) << qint64(10) << 0.5;
        QTest::newRow("over the total") << qint64(15) << qint64(10) << 1.0;
    }
    void progressFraction()
    {
        QFETCH(qint64, sent);
        QFETCH(qint64, total);
        QFETCH(double, fraction);
        const auto got = UploadService::progressFraction(sent, total);
        QCOMPARE(got.has_value(), fraction >= 0);
        if (got)
            QCOMPARE(*got, fraction);
    }

    // Uploads a 3 MiB payload. Whatever progress reports arrive must never decrease, the last must
    // be exactly 1.0, and the data must appear intact in the body.
    void reportsProgressWhileSending()
    {
        TestBackend backend;
        backend.storeSession();
        backend.server.on("POST", kRoute, FakeResponse::json(200, QByteArray("{}")));
        QList<double> reports;
        const QByteArray data(3 * 1024 * 1024, 'z');
        const auto result = QCoro::waitFor(UploadService(backend.client.get())
                                               .upload(data, kPath, QStringLiteral("a.bin"),
                                                       QStringLiteral("application/octet-stream"),
                                                       [&reports](double f) { reports.append(f); }));
        QVERIFY(result.ok());
        QVERIFY(!reports.isEmpty());
        QCOMPARE(reports.last(), 1.0);
        for (qsizetype i = 1; i < reports.size(); ++i)
            QVERIFY(reports.at(i) >= reports.at(i - 1));
        QVERIFY(backend.server.requests().first().body.contains(data));
    }
};

QTEST_GUILESS_MAIN(TestUploadService)
#include "tst_uploadservice.moc"
