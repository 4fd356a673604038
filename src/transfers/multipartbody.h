#pragma once

#include <QByteArray>
#include <QIODevice>

#include <memory>

// One upload's multipart body, read while it is sent: the head, the source's
// bytes, the tail, exactly as one joined array would hold them. The source is
// read in pieces as the network asks, so memory does not grow with the file.
//
// The source must yield exactly `sourceSize` bytes: a file that shrinks,
// grows or fails to read while it is sent makes read() answer -1, which ends
// the request, and sourceFailed() tells the caller why it ended.
class MultipartBody : public QIODevice {
    Q_OBJECT
public:
    MultipartBody(QByteArray head, std::unique_ptr<QIODevice> source, qint64 sourceSize, QByteArray tail,
                  QObject *parent = nullptr);
    ~MultipartBody() override;

    // Opens the source too; false when it cannot be opened for reading.
    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    // Starts again from the first byte: the network layer rewinds a body it
    // has to send once more on a new connection.
    bool reset() override;

    qint64 totalSize() const { return m_head.size() + m_sourceSize + m_tail.size(); }
    bool sourceFailed() const { return m_sourceFailed; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 copyFrom(const QByteArray &part, qint64 partStart, char *data, qint64 maxSize);
    qint64 readSource(char *data, qint64 maxSize);
    bool sourceHasMore();

    QByteArray m_head;
    std::unique_ptr<QIODevice> m_source;
    qint64 m_sourceSize;
    QByteArray m_tail;
    qint64 m_pos = 0;
    bool m_sourceFailed = false;
};
