#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// The bytes of a card's file for a preview in the viewer: only from a web
// address, read as they arrive up to a cap, given up when the server goes
// quiet, and stopped when the viewer moves on. One fetch at a time: starting
// another or cancelling drops the one running, whose answer then never comes.
class PreviewFetch : public QObject {
    Q_OBJECT
public:
    // What to do with a file longer than the cap.
    enum class Overflow {
        Fail,  // a part of it is useless (an image, a PDF)
        KeepPrefix,  // its beginning is shown (text)
    };

    explicit PreviewFetch(QNetworkAccessManager *network, QObject *parent = nullptr);
    ~PreviewFetch() override;

    // Starts fetching `url`; false, with nothing started, when the address is
    // not http or https (a file:, data: or qrc: address in a card would show
    // a local file or something the card does not hold).
    bool start(const QUrl &url, qint64 maxBytes, Overflow overflow);
    void cancel();
    // No byte for this long: the server is not sending the file. As long as
    // a download waits, unless a test shortens it.
    void setIdleLimit(int ms) { m_idleLimitMs = ms; }
    bool isRunning() const { return !m_reply.isNull(); }

Q_SIGNALS:
    // `cut` when the file goes on past `maxBytes` (KeepPrefix only).
    void fetched(const QByteArray &bytes, bool cut);
    // An error status, a broken or quiet connection, or a file over the cap.
    void failed();

private:
    void onMetaDataChanged();
    void onReadyRead();
    // Ends the fetch as failed when the answer's status is an error.
    bool failedOnErrorStatus();
    void onFinished();
    void finish(bool cut);

    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_bytes;
    qint64 m_maxBytes = 0;
    Overflow m_overflow = Overflow::Fail;
    int m_idleLimitMs;
};
