#include "multipartbody.h"

#include <algorithm>
#include <cstring>

MultipartBody::MultipartBody(QByteArray head, std::unique_ptr<QIODevice> source, qint64 sourceSize, QByteArray tail,
                             QObject *parent)
    : QIODevice(parent),
      m_head(std::move(head)),
      m_source(std::move(source)),
      m_sourceSize(sourceSize),
      m_tail(std::move(tail))
{
}

MultipartBody::~MultipartBody() = default;

bool MultipartBody::open(OpenMode mode)
{
    if ((mode & WriteOnly) || !(mode & ReadOnly))
        return false;
    if (!m_source->isOpen() && !m_source->open(ReadOnly))
        return false;
    m_pos = 0;
    m_sourceFailed = false;
    // Unbuffered: the network layer reads in pieces of its own size, and a
    // second buffer here would only copy every byte once more.
    return QIODevice::open(ReadOnly | Unbuffered);
}

void MultipartBody::close()
{
    m_source->close();
    QIODevice::close();
}

qint64 MultipartBody::bytesAvailable() const
{
    return (isOpen() ? totalSize() - m_pos : 0) + QIODevice::bytesAvailable();
}

bool MultipartBody::reset()
{
    if (!isOpen() || m_sourceFailed || !m_source->seek(0))
        return false;
    m_pos = 0;
    return true;  // unbuffered: nothing of the earlier pass is held here
}

qint64 MultipartBody::copyFrom(const QByteArray &part, qint64 partStart, char *data, qint64 maxSize)
{
    const qint64 n = std::min(maxSize, partStart + part.size() - m_pos);
    std::memcpy(data, part.constData() + (m_pos - partStart), size_t(n));
    return n;
}

bool MultipartBody::sourceHasMore()
{
    char probe;
    return m_source->read(&probe, 1) != 0;
}

qint64 MultipartBody::readSource(char *data, qint64 maxSize)
{
    const qint64 sourceStart = m_head.size();
    const qint64 want = std::min(maxSize, sourceStart + m_sourceSize - m_pos);
    const qint64 got = m_source->read(data, want);
    // Fewer bytes than the size announced, or an error: the file shrank or
    // became unreadable under the upload.
    return got <= 0 ? -1 : got;
}

qint64 MultipartBody::readData(char *data, qint64 maxSize)
{
    if (m_sourceFailed)
        return -1;
    qint64 done = 0;
    while (done < maxSize && m_pos < totalSize()) {
        const qint64 sourceStart = m_head.size();
        const qint64 tailStart = sourceStart + m_sourceSize;
        qint64 n;
        if (m_pos < sourceStart)
            n = copyFrom(m_head, 0, data + done, maxSize - done);
        else if (m_pos < tailStart)
            n = readSource(data + done, maxSize - done);
        else if (m_pos == tailStart && sourceHasMore())
            n = -1;  // the file grew: what was announced and sent is not the file
        else
            n = copyFrom(m_tail, tailStart, data + done, maxSize - done);
        if (n < 0) {
            m_sourceFailed = true;
            return -1;
        }
        m_pos += n;
        done += n;
    }
    return done;
}
