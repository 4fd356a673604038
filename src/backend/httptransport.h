#pragma once

#include "backenderror.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

// One HTTP answer, or the transport failure that stood in its way.
struct HttpResponse {
    int status = 0;  // 0 when the exchange failed before an HTTP status arrived
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    QString errorText;

    bool transportFailed() const { return status == 0; }
    bool isSuccess() const { return status >= 200 && status < 300; }
    QByteArray header(const QByteArray &name) const;

    // What a failed exchange means to the caller: a transport failure (or
    // cancellation), or the service's error answer in its own shape.
    BackendError error() const;
};

namespace HttpTransport {

// Requests give up when nothing moves for this long, like the platform's default.
constexpr int kInactivityTimeoutMs = 60'000;

// Sends one request and waits for the whole answer. The reply is released with
// deleteLater() once read.
QCoro::Task<HttpResponse> send(QNetworkAccessManager *network, QNetworkRequest request, QByteArray verb,
                               QByteArray body);

} // namespace HttpTransport
