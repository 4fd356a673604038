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

namespace HttpTransport {

QCoro::Task<HttpResponse> send(QNetworkAccessManager *network, QNetworkRequest request, QByteArray verb,
                               QByteArray body, UploadProgress onUploadProgress)
{
    if (request.transferTimeout() == 0)
        request.setTransferTimeout(kInactivityTimeoutMs);

    QNetworkReply *reply = body.isNull() && (verb == "GET" || verb == "DELETE" || verb == "HEAD")
        ? network->sendCustomRequest(request, verb)
        : network->sendCustomRequest(request, verb, body);
    body = QByteArray();  // the reply keeps its own reference while sending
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

} // namespace HttpTransport
