#include "httptransport.h"

#include <QNetworkAccessManager>
#include <qcoro/qcoronetworkreply.h>

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

BackendError HttpResponse::error() const
{
    if (transportFailed()) {
        BackendError e = BackendError::network(errorText);
        if (networkError == QNetworkReply::OperationCanceledError)
            e.kind = BackendError::Kind::Cancelled;
        return e;
    }
    return BackendError::fromHttp(status, body, header("x-sb-error-code"));
}

namespace {
QNetworkRequest withTimeout(QNetworkRequest request)
{
    if (request.transferTimeout() == 0)
        request.setTransferTimeout(HttpTransport::kInactivityTimeoutMs);
    return request;
}

QCoro::Task<HttpResponse> answerOf(QNetworkReply *reply, HttpTransport::UploadProgress onUploadProgress)
{
    if (onUploadProgress)
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply, onUploadProgress);
    co_await reply;

    HttpResponse response;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        response.status = status.toInt();
        response.body = reply->readAll();
        response.headers = reply->rawHeaderPairs();
    }
    response.networkError = reply->error();
    if (reply->error() != QNetworkReply::NoError)
        response.errorText = reply->errorString();
    reply->deleteLater();
    co_return response;
}
} // namespace

namespace HttpTransport {

QCoro::Task<HttpResponse> send(QNetworkAccessManager *network, QNetworkRequest request, QByteArray verb,
                               QByteArray body, UploadProgress onUploadProgress)
{
    request = withTimeout(std::move(request));
    QNetworkReply *reply = body.isNull() && (verb == "GET" || verb == "DELETE" || verb == "HEAD")
        ? network->sendCustomRequest(request, verb)
        : network->sendCustomRequest(request, verb, body);
    body = QByteArray();  // the reply keeps its own reference while sending
    HttpResponse response = co_await answerOf(reply, std::move(onUploadProgress));
    co_return response;
}

QCoro::Task<HttpResponse> sendStreamed(QNetworkAccessManager *network, QNetworkRequest request, QByteArray verb,
                                       QIODevice *body, UploadProgress onUploadProgress)
{
    request = withTimeout(std::move(request));
    // Without this the network layer would read the whole body into memory
    // before sending its first byte.
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    QNetworkReply *reply = network->sendCustomRequest(request, verb, body);
    HttpResponse response = co_await answerOf(reply, std::move(onUploadProgress));
    co_return response;
}

} // namespace HttpTransport
