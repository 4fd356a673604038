#pragma once

#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// Answers every request with the same raw bytes and then closes the
// connection: for answers the recording fake server cannot give, such as a
// body without a length or one cut short.
class RawHttpServer : public QObject {
    Q_OBJECT
public:
    explicit RawHttpServer(QByteArray answer, QObject *parent = nullptr) : QObject(parent), m_answer(std::move(answer))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_request += socket->readAll();
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    socket->write(m_answer);
                    socket->disconnectFromHost();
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

private:
    QTcpServer m_server;
    QByteArray m_answer;
    QByteArray m_request;
};
