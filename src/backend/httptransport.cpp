/*
 * Sends HTTP requests through a QNetworkAccessManager as QCoro tasks and turns each reply into an
 * HttpResponse. send and sendStreamed both give the request a default transfer time-out and start
 * it. They then hand the reply to answerOf, which awaits it, copies its status, body, headers and
 * error, and counts a cancellation as a time-out when nothing moved for about the time-out.
 * HttpResponse::error later turns that record into a BackendError, telling apart user
 * cancellation, refused connections and the service's HTTP error answers.
 */
#include "httptransport.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <qcoro/qcoronetworkreply.h>

#include <memory>
#include <utility>

QByteArray HttpResponse::header(const QByteArray &name) const
{
    // Header names are compared case-insensitively and the first match wins; an absent header
    // gives an empty array.
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

BackendError HttpResponse::error() const
{
    if (transportFailed()) {
        BackendError e = BackendError::network(transportMessage(networkError, timedOut, errorText));
        // A cancellation that was not a stall is the caller's own cancel. A timed-out one stays a
        // network error carrying the time-out text.
        if (networkError == QNetworkReply::OperationCanceledError && !timedOut)
            e.kind = BackendError::Kind::Cancelled;
        // Tagging refused connections with this code lets ConnectionProblem::messageFor recognise
        // a local server that is not running.
        if (networkError == QNetworkReply::ConnectionRefusedError)
            e.code = BackendError::connectionRefusedCode();
        return e;
    }
    // Once a status arrived, the service's error code header is passed along with status and body.
    return BackendError::fromHttp(status, body, header("x-sb-error-code"));
}

QString HttpResponse::transportMessage(QNetworkReply::NetworkError error, bool timedOut, const QString &errorText)
{
    // timedOut is checked before the switch: a stall is reported by the network layer as a
    // cancellation, and it must get the time-out text, not "cancelled".
    if (timedOut || error == QNetworkReply::TimeoutError)
        return tr("서버가 제때 응답하지 않았습니다. 잠시 후 다시 시도해 주세요.");
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return tr("서버가 연결을 거부했습니다. 잠시 후 다시 시도해 주세요.");
    case QNetworkReply::RemoteHostClosedError:
        return tr("서버와의 연결이 끊어졌습니다.");
    case QNetworkReply::HostNotFoundError:
        return tr("서버를 찾을 수 없습니다. 인터넷 연결을 확인해 주세요.");
    case QNetworkReply::OperationCanceledError:
        return tr("요청이 취소되었습니다.");
    default:
        return errorText.isEmpty() ? tr("네트워크 오류가 발생했습니다.") : errorText;
    }
}

namespace {
QNetworkRequest withTimeout(QNetworkRequest request)
{
    // A request that sets its own time-out keeps it; only one without a time-out (0) gets the
    // default.
    if (request.transferTimeout() == 0)
        request.setTransferTimeout(HttpTransport::kInactivityTimeoutMs);
    return request;
}

QCoro::Task<HttpResponse> answerOf(QNetworkReply *reply, HttpTransport::UploadProgress onUploadProgress)
{
    if (onUploadProgress)
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply, onUploadProgress);
    // The network layer ends a request that stalled for its transfer time-out
    // as if it had been cancelled; the time since the last movement tells the
    // two apart.
    // Only a count that grew is movement: the reply reports its counts once
    // more as it ends.
    struct Activity {
        QElapsedTimer since;
        qint64 sent = 0;
        qint64 received = 0;
    };
    // Shared between this coroutine and both progress lambdas, so the counters live as long as the
    // longest of them.
    auto activity = std::make_shared<Activity>();
    activity->since.start();
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [activity](qint64 sent, qint64) {
        // std::exchange stores the new count and returns the old one. A final report that repeats
        // 500 after 500 therefore does not restart the timer.
        if (sent > std::exchange(activity->sent, sent))
            activity->since.start();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [activity](qint64 received, qint64) {
        if (received > std::exchange(activity->received, received))
            activity->since.start();
    });
    // The time-out actually applied, needed below to judge whether a cancellation was a stall.
    const int timeoutMs = reply->request().transferTimeout();
    co_await reply;

    HttpResponse response;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status the exchange failed in transport. Status then stays 0, so transportFailed()
    // holds and no partial body or headers are kept.
    if (status.isValid()) {
        response.status = status.toInt();
        response.body = reply->readAll();
        response.headers = reply->rawHeaderPairs();
    }
    response.networkError = reply->error();
    if (reply->error() != QNetworkReply::NoError)
        response.errorText = reply->errorString();
    // With the default 60000 ms, a cancellation after 54000 ms or more of silence counts as a
    // time-out; an earlier one counts as a real cancellation. The 9/10 margin allows for timer
    // slack.
    response.timedOut = reply->error() == QNetworkReply::OperationCanceledError && timeoutMs > 0
        && activity->since.elapsed() >= timeoutMs * 9 / 10;
    reply->deleteLater();
    co_return response;
}
}  // namespace

namespace HttpTransport {

QCoro::Task<HttpResponse> send(QNetworkAccessManager *network, QNetworkRequest request, QByteArray verb,
                               QByteArray body, UploadProgress onUploadProgress)
{
    request = withTimeout(std::move(request));
    // Only bodiless GET, DELETE and HEAD use the overload without a body; every other verb sends
    // its body, even an empty one.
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

}  // namespace HttpTransport
