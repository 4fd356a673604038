#pragma once

#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// Answers every request with a head and then a body that goes on for as long
// as the client reads it, up to `limit` bytes: the hostile server's error page
// of gigabytes, kept small enough for a test. Counts the body bytes written,
// which shows whether the client hung up at the start or read it all.
class EndlessHttpServer : public QObject {
    Q_OBJECT
public:
    EndlessHttpServer(QByteArray head, qint64 limit, QObject *parent = nullptr)
        : QObject(parent), m_head(std::move(head)), m_limit(limit)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_request += socket->readAll();
                    if (!m_request.contains("\r\n\r\n") || socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    socket->write(m_head);
                    writeMore(socket);
                });
                connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] {
                    if (socket->bytesToWrite() < kChunk)
                        writeMore(socket);
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    qint64 bodyBytesWritten() const { return m_written; }

private:
    static constexpr qint64 kChunk = 64 * 1024;

    void writeMore(QTcpSocket *socket)
    {
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        if (m_written >= m_limit) {
            socket->disconnectFromHost();
            return;
        }
        const QByteArray chunk(int(std::min(kChunk, m_limit - m_written)), 'x');
        const qint64 n = socket->write(chunk);
        if (n > 0)
            m_written += n;
    }

    QTcpServer m_server;
    QByteArray m_head;
    qint64 m_limit;
    qint64 m_written = 0;
    QByteArray m_request;
};
