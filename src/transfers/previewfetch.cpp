#include "previewfetch.h"

#include "backend/httptransport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <utility>

PreviewFetch::PreviewFetch(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent), m_network(network), m_idleLimitMs(HttpTransport::kInactivityTimeoutMs)
{
}

PreviewFetch::~PreviewFetch()
{
    cancel();
}

bool PreviewFetch::start(const QUrl &url, qint64 maxBytes, Overflow overflow)
{
    cancel();
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        return false;
    }
    m_maxBytes = maxBytes;
    m_overflow = overflow;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(m_idleLimitMs);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &PreviewFetch::onMetaDataChanged);
    connect(m_reply, &QNetworkReply::readyRead, this, &PreviewFetch::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &PreviewFetch::onFinished);
    return true;
}

void PreviewFetch::cancel()
{
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    m_bytes.clear();
}

bool PreviewFetch::failedOnErrorStatus()
{
    // An error page is not the file, and its length is the server's to
    // choose: the fetch ends at its head, before the network layer buffers
    // a body nobody reads.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 400) {
        return false;
    }
    cancel();
    Q_EMIT failed();
    return true;
}

void PreviewFetch::onMetaDataChanged()
{
    if (m_reply && sender() == m_reply) {
        failedOnErrorStatus();
    }
}

void PreviewFetch::onReadyRead()
{
    QNetworkReply *reply = m_reply;
    if (!reply || sender() != reply || failedOnErrorStatus()) {
        return;
    }
    // A file announced as too large is not read at all.
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (m_overflow == Overflow::Fail && announced > m_maxBytes) {
        cancel();
        Q_EMIT failed();
        return;
    }
    // Read as it comes, never more than one byte past the cap: that byte is
    // enough to know the file goes on.
    m_bytes += reply->read(m_maxBytes + 1 - m_bytes.size());
    if (m_bytes.size() > m_maxBytes) {
        if (m_overflow == Overflow::KeepPrefix) {
            m_bytes.truncate(m_maxBytes);
            finish(true);
        } else {
            cancel();
            Q_EMIT failed();
        }
    }
}

void PreviewFetch::onFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply || sender() != reply) {
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status >= 400) {
        cancel();
        Q_EMIT failed();
        return;
    }
    onReadyRead();
    if (m_reply) {
        finish(false);
    }
}

void PreviewFetch::finish(bool cut)
{
    const QByteArray bytes = std::exchange(m_bytes, QByteArray());
    cancel();
    Q_EMIT fetched(bytes, cut);
}
