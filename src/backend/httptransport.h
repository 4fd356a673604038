#pragma once

#include "backenderror.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>

#include <qcoro/qcorotask.h>

#include <functional>

class QNetworkAccessManager;

// One HTTP answer, or the transport failure that stood in its way.
struct HttpResponse {
    int status = 0;  // 0 when the exchange failed before an HTTP status arrived
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    QString errorText;  // the network layer's own text
    bool timedOut = false;  // nothing moved for the request's transfer time-out

    bool transportFailed() const { return status == 0; }
    bool isSuccess() const { return status >= 200 && status < 300; }
    QByteArray header(const QByteArray &name) const;

    // What a failed exchange means to the caller: a transport failure (or
    // cancellation), or the service's error answer in its own shape.
    BackendError error() const;
    // The text of a transport failure: our own for a time-out, a
    // refused or lost connection and an unknown host, else the network
    // layer's text (which Qt's own catalogues translate).
    static QString transportMessage(QNetworkReply::NetworkError error, bool timedOut, const QString &errorText);

    Q_DECLARE_TR_FUNCTIONS(HttpResponse)
};

namespace HttpTransport {

// Requests give up when nothing moves for this long, like the platform's default.
constexpr int kInactivityTimeoutMs = 60'000;

// Bytes of the request body sent so far, and the body's whole size.
using UploadProgress = std::function<void(qint64 sent, qint64 total)>;

// Sends one request and waits for the whole answer, reporting the body's
// progress to `onUploadProgress` when given. The reply is released with
// deleteLater() once read.
QCoro::Task<HttpResponse> send(QNetworkAccessManager *network, QNetworkRequest request, QByteArray verb,
                               QByteArray body, UploadProgress onUploadProgress = {});

// The same with a body read from `body` while it is sent, never held whole:
// the request must carry the body's Content-Length. `body` is open for
// reading and outlives the reply, which is released with deleteLater() before
// this returns (so a `body` released the same way after it goes second).
QCoro::Task<HttpResponse> sendStreamed(QNetworkAccessManager *network, QNetworkRequest request, QByteArray verb,
                                       QIODevice *body, UploadProgress onUploadProgress = {});

}  // namespace HttpTransport
