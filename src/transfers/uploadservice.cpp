/*
 * Uploads one file to the storage bucket. upload and uploadFile wrap the bytes or the local file
 * in a QIODevice and pass it to send. send checks the session and the object URL, puts the source
 * between a multipart head and tail in a MultipartBody, and streams it as a POST through
 * HttpTransport. The answer becomes Done, the auth or transport error, a source failure, or a
 * rejection in kErrorDomain.
 */
#include "uploadservice.h"

#include "multipartbody.h"

#include "backend/backendclient.h"
#include "backend/httptransport.h"
#include "board/nodeservice.h"

#include <QBuffer>
#include <QFile>

#include <QStringDecoder>
#include <QUuid>

namespace {
const QByteArray kCrlf = "\r\n";

struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

// Its kind is Network, so only its domain tells it apart from a real network failure, which is
// what isSourceFailure checks.
BackendError sourceFailure()
{
    BackendError e;
    e.kind = BackendError::Kind::Network;
    e.domain = QLatin1String(UploadService::kSourceErrorDomain);
    e.message = UploadService::tr("파일을 읽을 수 없습니다.");
    return e;
}

// A body that is not valid UTF-8 adds nothing to the message rather than replacement characters.
QString utf8OrEmpty(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}
}  // namespace

UploadService::UploadService(BackendClient *client) : m_client(client) { }

QByteArray UploadService::newBoundary()
{
    return "CorvaneBoundary-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper();
}

QByteArray UploadService::multipartHead(const QByteArray &boundary, const QString &fileName, const QString &mimeType)
{
    // A cacheControl part with the value 3600 comes first, then the headers of the file part,
    // whose field name is empty. The file's bytes follow right after the blank line this ends
    // with.
    return "--" + boundary + kCrlf + "Content-Disposition: form-data; name=\"cacheControl\"" + kCrlf + kCrlf + "3600"
        + kCrlf + "--" + boundary + kCrlf + "Content-Disposition: form-data; name=\"\"; filename=\"" + fileName.toUtf8()
        + "\"" + kCrlf + "Content-Type: " + mimeType.toUtf8() + kCrlf + kCrlf;
}

QByteArray UploadService::multipartTail(const QByteArray &boundary)
{
    return kCrlf + "--" + boundary + "--" + kCrlf;
}

bool UploadService::isSourceFailure(const BackendError &error)
{
    return error.domain == QLatin1String(kSourceErrorDomain);
}

std::optional<double> UploadService::progressFraction(qint64 sent, qint64 total)
{
    // Example: 50 of 200 gives 0.25, 250 of 200 is held to 1.0, and a total of 0 or -1 gives none,
    // so no report is made.
    if (total <= 0)
        return std::nullopt;
    return std::min(1.0, double(sent) / double(total));
}

BackendError UploadService::rejection(int status, const QByteArray &body)
{
    // A positive status lets fromHttp fill the rest from the body. The fields set below override
    // it either way, so the kind is always Http and the domain always kErrorDomain.
    BackendError e = status > 0 ? BackendError::fromHttp(status, body) : BackendError {};
    e.kind = BackendError::Kind::Http;
    e.httpStatus = status;
    e.body = body;
    e.domain = QLatin1String(kErrorDomain);
    e.message = tr("Storage 업로드 실패 (%1) ").arg(status) + utf8OrEmpty(body);
    return e;
}

QCoro::Task<VoidResult> UploadService::upload(QByteArray data, QString path, QString fileName, QString mimeType,
                                              Progress onProgress) const
{
    // Taken before data is emptied below, since send needs the byte count for the body's length.
    const qint64 size = data.size();
    auto source = std::make_unique<QBuffer>();
    source->setData(data);
    data = QByteArray();  // the buffer holds the only copy we need from here on
    const VoidResult result = co_await send(std::move(source), size, path, fileName, mimeType, std::move(onProgress));
    co_return result;
}

QCoro::Task<VoidResult> UploadService::uploadFile(QString localPath, qint64 size, QString path, QString fileName,
                                                  QString mimeType, Progress onProgress) const
{
    const VoidResult result
        = co_await send(std::make_unique<QFile>(localPath), size, path, fileName, mimeType, std::move(onProgress));
    co_return result;
}

QCoro::Task<VoidResult> UploadService::send(std::unique_ptr<QIODevice> source, qint64 size, QString path,
                                            QString fileName, QString mimeType, Progress onProgress) const
{
    BackendClient *client = m_client;
    const auto session = co_await client->auth().session();
    if (!session)
        co_return session.error();

    const QString objectPath
        = QStringLiteral("/storage/v1/object/") + QLatin1String(NodeService::kBucket) + QLatin1Char('/') + path;
    const QUrl url(client->config().baseText() + objectPath, QUrl::StrictMode);
    // A "?" or "#" in the path would send the bytes to another object than the
    // one named, so such a path is as bad as one that forms no URL.
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment()) {
        BackendError e;
        e.kind = BackendError::Kind::BadUrl;
        e.code = QStringLiteral("-1000");
        e.message = tr("잘못된 URL");
        co_return e;
    }

    // The same boundary goes into the body's head and tail and into the Content-Type header, so
    // the server can split the parts.
    const QByteArray boundary = newBoundary();
    // Released with deleteLater(), after the reply that reads it.
    const std::unique_ptr<MultipartBody, DeleteLater> body(new MultipartBody(
        multipartHead(boundary, fileName, mimeType), std::move(source), size, multipartTail(boundary)));
    // A source that cannot be opened, such as an unreadable local file, ends here as a source
    // failure before any request is made.
    if (!body->open(QIODevice::ReadOnly))
        co_return sourceFailure();

    auto prepared = co_await client->authorizedRequest(objectPath);
    if (!prepared)
        co_return prepared.error();
    QNetworkRequest request = *prepared;
    // The transfer is aborted when no data moves for 60,000 ms.
    request.setTransferTimeout(kTimeoutMs);
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body->totalSize());
    request.setRawHeader("x-upsert", "false");

    HttpTransport::UploadProgress progress;
    if (onProgress) {
        progress = [onProgress](qint64 sent, qint64 total) {
            if (const auto fraction = progressFraction(sent, total))
                onProgress(*fraction);
        };
    }
    const HttpResponse r
        = co_await HttpTransport::sendStreamed(client->network(), request, "POST", body.get(), progress);
    // This is checked before the answer: a file that changed size or stopped being readable on the
    // way fails as a source failure, whatever the server said.
    if (body->sourceFailed())
        co_return sourceFailure();
    if (r.isSuccess())
        co_return Done {};
    // An HTTP answer outside 200 to 299 is a rejection with its status. A transport failure
    // without a network error is a rejection with -1. Any other transport failure keeps the
    // transport's own error.
    if (!r.transportFailed() || r.networkError == QNetworkReply::NoError)
        co_return rejection(r.transportFailed() ? -1 : r.status, r.body);
    co_return r.error();
}
