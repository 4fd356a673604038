/*
 * Serves scripted HTTP/1.1 answers on loopback for tests and records every request it parses.
 * Bytes from each socket collect in a per-socket buffer, and onReadyRead cuts complete requests
 * (head plus Content-Length body) out of it, records them and emits requestReceived. answer() then
 * takes a response from the route's queue, the fallback or a 404. A response can be dropped,
 * turned into an abort, or parked in m_held until release() sends it, so the test decides the
 * order of replies. Routes and recorded requests outlive single connections.
 */
#include "fakeserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>

QString RecordedRequest::param(const QString &key) const
{
    // Each name is decoded before it is compared, so an encoded key such as "a%20b" matches "a b",
    // and the first matching pair wins. A pair with no '=' gives eq = -1, left(-1) returns the
    // whole pair as the name, and the value is a null string.
    for (const QString &pair : rawQuery.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QString k = QUrl::fromPercentEncoding(pair.left(eq).toUtf8());
        if (k == key)
            return eq < 0 ? QString() : QUrl::fromPercentEncoding(pair.mid(eq + 1).toUtf8());
    }
    return {};
}

QJsonValue RecordedRequest::json() const
{
    QJsonParseError err {};
    // QJsonDocument holds only an array or object at its top, so wrapping the body in brackets
    // lets a bare scalar such as 42 or "x" be read as element 0. An empty body becomes "[]", and
    // at(0) of that is Undefined.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &err);
    if (err.error != QJsonParseError::NoError)
        return QJsonValue(QJsonValue::Undefined);
    return doc.array().at(0);
}

FakeResponse FakeResponse::json(int status, const QByteArray &body)
{
    FakeResponse r;
    r.status = status;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return r;
}

FakeResponse FakeResponse::json(int status, const QJsonValue &value)
{
    // The same wrapping in reverse: the value is written as a one-element compact array and the
    // outer brackets are cut off, so 5 gives "[5]" and then "5".
    QByteArray body = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    return json(status, body.mid(1, body.size() - 2));
}

FakeResponse FakeResponse::empty(int status)
{
    FakeResponse r;
    r.status = status;
    return r;
}

FakeResponse FakeResponse::closeConnection()
{
    FakeResponse r;
    r.fault = Fault::CloseConnection;
    return r;
}

FakeResponse FakeResponse::neverAnswer()
{
    FakeResponse r;
    r.fault = Fault::NeverAnswer;
    return r;
}

FakeResponse &FakeResponse::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append(qMakePair(name, value));
    return *this;
}

FakeResponse &FakeResponse::heldBack()
{
    held = true;
    return *this;
}

FakeServer::FakeServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeServer::onNewConnection);
    // Port 0 lets the system pick a free port, which url() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
}

FakeServer::~FakeServer() = default;

QUrl FakeServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

void FakeServer::on(const QByteArray &method, const QString &path, QList<FakeResponse> responses)
{
    // The key joins method and path with one space, exactly as pick() rebuilds it, and a second
    // on() for the same key replaces the whole queue.
    m_routes[QString::fromLatin1(method) + QLatin1Char(' ') + path] = std::move(responses);
}

QList<RecordedRequest> FakeServer::requestsTo(const QString &path) const
{
    QList<RecordedRequest> out;
    for (const auto &r : m_requests) {
        if (r.path == path)
            out << r;
    }
    return out;
}

int FakeServer::countOf(const QByteArray &method, const QString &path) const
{
    int n = 0;
    for (const auto &r : m_requests)
        n += (r.method == method && r.path == path) ? 1 : 0;
    return n;
}

void FakeServer::onNewConnection()
{
    // Sockets are parented to the server so they are deleted with it, and each one's buffer is
    // dropped when it disconnects.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeServer::onReadyRead(QTcpSocket *socket)
{
    // operator[] creates the buffer on first data. Bytes past the last complete request stay here
    // for the next readyRead, so the loop handles a request split across reads as well as several
    // requests in one read.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        RecordedRequest req;
        // Only the method and target of the request line are used, and a line with fewer than two
        // words drops the connection.
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() < 2) {
            socket->disconnectFromHost();
            return;
        }
        req.method = requestLine.at(0);
        const QByteArray target = requestLine.at(1);
        const qsizetype q = target.indexOf('?');
        // Only the path is percent-decoded here; the query stays raw for param() and query() to
        // decode.
        req.path = QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
        req.rawQuery = q < 0 ? QString() : QString::fromLatin1(target.mid(q + 1));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                req.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        // A missing Content-Length counts as 0, so the head alone completes the request. Otherwise
        // the loop waits for the whole body: with headerEnd 100 and length 20, the buffer must
        // hold 124 bytes.
        const qsizetype length = req.headers.value("content-length", "0").toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        req.body = buffer.mid(headerEnd + 4, length);
        // The request is removed from the buffer before it is answered, so the next pass starts on
        // whatever follows it.
        buffer.remove(0, headerEnd + 4 + length);
        m_requests.append(req);
        Q_EMIT requestReceived(req);
        if (!answer(socket, req))
            return;  // the connection is gone, and `buffer` with it
    }
}

FakeResponse FakeServer::pick(const RecordedRequest &request)
{
    // A queue with more than one answer gives up its first, and the last one is copied each time
    // so it repeats. For example on("GET", "/a", {A, B}) answers A, then B, B, and so on. An empty
    // queue falls through as if the path were unrouted.
    const QString key = QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
    auto it = m_routes.find(key);
    if (it != m_routes.end() && !it->isEmpty())
        return it->size() > 1 ? it->takeFirst() : it->first();
    if (m_fallback)
        return m_fallback(request);
    return FakeResponse::json(404, QByteArray(R"({"message":"no route"})"));
}

bool FakeServer::answer(QTcpSocket *socket, const RecordedRequest &request)
{
    const FakeResponse response = pick(request);
    // NeverAnswer leaves the socket open and silent, so only the client's own timeout ends the
    // request. held is checked before CloseConnection, so a held close is parked and aborts only
    // when released.
    if (response.fault == FakeResponse::Fault::NeverAnswer)
        return true;
    if (response.held) {
        m_held.append({socket, request.method, request.path, response});
        Q_EMIT answerHeld();
        return true;
    }
    if (response.fault == FakeResponse::Fault::CloseConnection) {
        socket->abort();
        return false;
    }
    send(socket, response);
    return true;
}

void FakeServer::send(QTcpSocket *socket, const FakeResponse &response)
{
    // The check is repeated here because release() passes held responses straight to send().
    if (response.fault == FakeResponse::Fault::CloseConnection) {
        socket->abort();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
    for (const auto &[name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    // Content-Length always comes last and is computed from the body, so an empty() response goes
    // out with length 0.
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
    out += response.body;
    socket->write(out);
}

bool FakeServer::release(const QByteArray &method, const QString &path)
{
    // The scan runs from oldest to newest and releases only the first match, and an empty method
    // or path matches any. The QPointer is null once the socket has been deleted, and the answer
    // is then dropped but still counts as released.
    for (qsizetype i = 0; i < m_held.size(); ++i) {
        const Held &held = m_held.at(i);
        if ((method.isEmpty() || held.method == method) && (path.isEmpty() || held.path == path)) {
            const Held taken = m_held.takeAt(i);
            if (taken.socket)
                send(taken.socket, taken.response);
            return true;
        }
    }
    return false;
}
