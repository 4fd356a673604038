#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>

#include <QPointer>

#include <functional>

class QTcpSocket;

// One request as it reached the fake server.
struct RecordedRequest {
    QByteArray method;
    QString path;  // decoded path, without the query
    QString rawQuery;  // as sent
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    QUrlQuery query() const { return QUrlQuery(rawQuery); }
    // A query parameter, fully decoded ("+" stays "+": PostgREST reads it as a space).
    QString param(const QString &key) const;
    QJsonValue json() const;  // the body as JSON (Undefined when it is not JSON)
};

// A scripted answer, or a fault.
struct FakeResponse {
    enum class Fault { None, CloseConnection, NeverAnswer };
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    Fault fault = Fault::None;
    bool held = false;  // kept back until the test releases it

    static FakeResponse json(int status, const QByteArray &body);
    static FakeResponse json(int status, const QJsonValue &value);
    static FakeResponse empty(int status);
    static FakeResponse closeConnection();
    static FakeResponse neverAnswer();
    FakeResponse &withHeader(const QByteArray &name, const QByteArray &value);
    // Kept back when its request arrives, until FakeServer::release(): the
    // test, not a delay, decides which answer comes first.
    FakeResponse &heldBack();
};

// A loopback HTTP/1.1 server that records every request and answers from
// routes (method + path), each a queue of answers whose last one repeats.
// Unrouted requests get 404.
class FakeServer : public QObject {
    Q_OBJECT
public:
    explicit FakeServer(QObject *parent = nullptr);
    ~FakeServer() override;

    QUrl url() const;  // http://127.0.0.1:<port>

    // Answers `method path` with `responses` in turn, then the last one forever.
    void on(const QByteArray &method, const QString &path, QList<FakeResponse> responses);
    void on(const QByteArray &method, const QString &path, FakeResponse response)
    {
        on(method, path, QList<FakeResponse> {std::move(response)});
    }
    // Decides for every request no route answers.
    void setFallback(std::function<FakeResponse(const RecordedRequest &)> handler) { m_fallback = std::move(handler); }

    // Answers kept back, waiting for release().
    int heldCount() const { return int(m_held.size()); }
    // Sends the oldest answer kept back for `method path` (any, when both are
    // empty); false when none waits.
    bool release(const QByteArray &method = {}, const QString &path = {});

    const QList<RecordedRequest> &requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString &path) const;
    int countOf(const QByteArray &method, const QString &path) const;
    void clearRequests() { m_requests.clear(); }

Q_SIGNALS:
    void requestReceived(const RecordedRequest &request);
    void answerHeld();

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    bool answer(QTcpSocket *socket, const RecordedRequest &request);  // false: connection closed
    FakeResponse pick(const RecordedRequest &request);
    static void send(QTcpSocket *socket, const FakeResponse &response);

    struct Held {
        QPointer<QTcpSocket> socket;
        QByteArray method;
        QString path;
        FakeResponse response;
    };

    QTcpServer m_server;
    QMap<QString, QList<FakeResponse>> m_routes;
    std::function<FakeResponse(const RecordedRequest &)> m_fallback;
    QList<RecordedRequest> m_requests;
    QMap<QTcpSocket *, QByteArray> m_buffers;
    QList<Held> m_held;
};
Q_DECLARE_METATYPE(FakeResponse)
