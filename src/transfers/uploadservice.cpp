#include "uploadservice.h"

#include "backend/backendclient.h"
#include "backend/httptransport.h"
#include "board/nodeservice.h"
#include "common/texts.h"

#include <QStringDecoder>
#include <QUuid>

namespace {
const QByteArray kCrlf = "\r\n";

QString utf8OrEmpty(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}
} // namespace

UploadService::UploadService(BackendClient *client) : m_client(client) {}

QByteArray UploadService::newBoundary()
{
    return "CorvaneBoundary-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper();
}

QByteArray UploadService::multipartBody(const QByteArray &boundary, const QByteArray &data, const QString &fileName,
                                        const QString &mimeType)
{
    const QByteArray name = fileName.toUtf8();
    const QByteArray type = mimeType.toUtf8();
    QByteArray body;
    body.reserve(data.size() + 2 * boundary.size() + name.size() + type.size() + 256);
    body += "--" + boundary + kCrlf;
    body += "Content-Disposition: form-data; name=\"cacheControl\"" + kCrlf + kCrlf;
    body += "3600" + kCrlf;
    body += "--" + boundary + kCrlf;
    body += "Content-Disposition: form-data; name=\"\"; filename=\"" + name + "\"" + kCrlf;
    body += "Content-Type: " + type + kCrlf + kCrlf;
    body += data;
    body += kCrlf + "--" + boundary + "--" + kCrlf;
    return body;
}

std::optional<double> UploadService::progressFraction(qint64 sent, qint64 total)
{
    if (total <= 0)
        return std::nullopt;
    return std::min(1.0, double(sent) / double(total));
}

BackendError UploadService::rejection(int status, const QByteArray &body)
{
    BackendError e = status > 0 ? BackendError::fromHttp(status, body) : BackendError{};
    e.kind = BackendError::Kind::Http;
    e.httpStatus = status;
    e.body = body;
    e.domain = QLatin1String(kErrorDomain);
    e.message = cvTr("Storage 업로드 실패 (%1) ").arg(status) + utf8OrEmpty(body);
    return e;
}

QCoro::Task<VoidResult> UploadService::upload(QByteArray data, QString path, QString fileName, QString mimeType,
                                              Progress onProgress) const
{
    BackendClient *client = m_client;
    const auto session = co_await client->auth().session();
    if (!session)
        co_return session.error();

    const QString objectPath =
        QStringLiteral("/storage/v1/object/") + QLatin1String(NodeService::kBucket) + QLatin1Char('/') + path;
    const QUrl url(client->config().baseText() + objectPath, QUrl::StrictMode);
    // A "?" or "#" in the path would send the bytes to another object than the
    // one named, so such a path is as bad as one that forms no URL.
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment()) {
        BackendError e;
        e.kind = BackendError::Kind::BadUrl;
        e.code = QStringLiteral("-1000");
        e.message = cvTr("잘못된 URL");
        co_return e;
    }

    const QByteArray boundary = newBoundary();
    QByteArray body = multipartBody(boundary, data, fileName, mimeType);
    data = QByteArray();  // the body holds the only copy we need from here on

    auto prepared = co_await client->authorizedRequest(objectPath);
    if (!prepared)
        co_return prepared.error();
    QNetworkRequest request = *prepared;
    request.setTransferTimeout(kTimeoutMs);
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    request.setRawHeader("x-upsert", "false");

    HttpTransport::UploadProgress progress;
    if (onProgress) {
        progress = [onProgress](qint64 sent, qint64 total) {
            if (const auto fraction = progressFraction(sent, total))
                onProgress(*fraction);
        };
    }
    const HttpResponse r = co_await HttpTransport::send(client->network(), request, "POST", std::move(body), progress);
    if (r.isSuccess())
        co_return Done{};
    if (!r.transportFailed() || r.networkError == QNetworkReply::NoError)
        co_return rejection(r.transportFailed() ? -1 : r.status, r.body);
    co_return r.error();
}
