#include "downloadmodel.h"

#include "filenames.h"

#include "board/nodevm.h"
#include "common/filereveal.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <qcoro/qcoronetworkreply.h>

#include <memory>

#include <sys/stat.h>

namespace {
// Bytes read from the reply at a time, and the most the reply buffers ahead
// of the disk. The buffer must not be small: every time it fills, the network
// thread pauses until the main thread has drained it, and with 256 KiB that
// made a download two and a half times slower than curl.
constexpr qint64 kChunkBytes = 1024 * 1024;
constexpr qint64 kReadBufferBytes = 4 * 1024 * 1024;
constexpr int kInactivityTimeoutMs = 60'000;

// The temporary file the body streams into. It lives in the destination folder
// so that the final move is a rename on the same file system, and never in
// /tmp, which is often memory. Where the file system allows, it has no name
// until it is moved, so nothing half-written is ever seen there.
struct Sink {
    QTemporaryFile file;
    bool accepted = false;  // the answer is a success and its body is the file
    bool writeFailed = false;

    explicit Sink(const QString &directory)
        : file(QDir(directory).filePath(QStringLiteral(".corvane-download-XXXXXX.part")))
    {
    }

    void drain(QNetworkReply *reply)
    {
        if (!accepted) {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            const int code = status.toInt();
            accepted = status.isValid() && code >= 200 && code < 300;
            // An error page is not the file, and its length is the server's
            // to choose: the download ends at its first bytes.
            if (status.isValid() && code >= 400) {
                reply->abort();
                return;
            }
        }
        while (reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(kChunkBytes);
            if (!accepted || writeFailed)
                continue;  // any other answer that is not the file is read and dropped
            if (file.write(chunk) != chunk.size()) {
                writeFailed = true;
                reply->abort();
                return;
            }
        }
    }
};

bool isSuccess(QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return reply->error() == QNetworkReply::NoError && status.isValid() && status.toInt() >= 200
        && status.toInt() < 300;
}

// Whether the body on disk is as long as the server said it would be. Qt
// now and then reports a connection closed halfway through the body as a
// normal end, and a file cut short must not be saved as the download. A
// compressed body is unpacked by Qt, so its announced length is not the
// length on disk and cannot be checked.
bool hasAnnouncedLength(QNetworkReply *reply, qint64 written)
{
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!announced.isValid() || !(encoding.isEmpty() || encoding == "identity"))
        return true;
    return announced.toLongLong() == written;
}

// The process's umask, read where reading it changes nothing: umask() can
// only be read by setting it, which other threads would see.
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
        }
    }
    return 0022;
}

QString folderUnwritable(const QString &directory)
{
    return DownloadModel::tr("“%1” 폴더에 저장할 수 없습니다. 폴더가 있는지, 쓰기 권한이 있는지 확인해 주세요.")
        .arg(QDir::toNativeSeparators(directory));
}

// Moves `from` to the first free name for `fileName` in `directory`. The
// rename refuses to replace a file, so a name taken in the meantime moves on
// to the next number.
QString moveToFreeName(const QString &from, const QString &directory, const QString &fileName)
{
    const QDir dir(directory);
    for (int n = 1; n < 10'000; ++n) {
        const QString candidate = dir.filePath(DownloadModel::numberedName(fileName, n));
        if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink())
            continue;
        if (QFile::rename(from, candidate))
            return candidate;
        if (!QFileInfo::exists(candidate))
            return {};  // not a name clash: the move itself failed
    }
    return {};
}
}  // namespace

DownloadModel::DownloadModel(QString destinationDirectory, FileReveal *reveal, QNetworkAccessManager *network,
                             QObject *parent)
    : QObject(parent), m_directory(std::move(destinationDirectory)), m_reveal(reveal), m_network(network)
{
}

QString DownloadModel::defaultDirectory()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return downloads.isEmpty() ? QDir::homePath() : downloads;
}

std::optional<double> DownloadModel::progressFraction(qint64 written, qint64 expected, std::optional<qint64> knownTotal)
{
    qint64 total = expected;
    if (total < 1)
        total = knownTotal.value_or(0);
    if (total < 1)
        return std::nullopt;
    return std::min(1.0, double(written) / double(total));
}

QString DownloadModel::numberedName(const QString &fileName, int n)
{
    if (n <= 1)
        return fileName;
    const QString ext = FileNames::pathExtension(fileName);
    const QString base = ext.isEmpty() ? fileName : fileName.left(fileName.size() - ext.size() - 1);
    // The number never pushes a name past the file system's limit.
    QString tail = QStringLiteral(" (%1)").arg(n);
    if (!ext.isEmpty())
        tail += QLatin1Char('.') + ext;
    return FileNames::fittedName(base, tail);
}

void DownloadModel::download(const NodeVM &node)
{
    const std::optional<QUrl> url = node.fileURL();
    if (!url)
        return;
    const std::optional<QString> preferred = node.card.content ? node.card.content->fileName : std::nullopt;
    download(node.id(), *url, FileNames::downloadFileName(preferred, node.title, url), node.card.fileSize);
}

void DownloadModel::download(const QString &cardId, const QUrl &fileUrl, const QString &fileName,
                             std::optional<qint64> knownTotalBytes)
{
    if (!NodeVM::isFetchable(fileUrl))
        return;
    if (const auto current = state(cardId); current && current->isDownloading())
        return;
    setState(cardId, DownloadState::downloading());
    run(cardId, fileUrl, fileName, knownTotalBytes);
}

void DownloadModel::reveal(const QString &cardId)
{
    const auto current = state(cardId);
    if (current && current->isDone())
        m_reveal->reveal(current->savedPath);
}

std::optional<DownloadState> DownloadModel::state(const QString &cardId) const
{
    const auto it = m_states.constFind(cardId);
    if (it == m_states.constEnd())
        return std::nullopt;
    return *it;
}

void DownloadModel::dashboardClosed()
{
    QStringList forgotten;
    for (auto it = m_states.begin(); it != m_states.end();) {
        if (it->isDone()) {
            forgotten.append(it.key());
            it = m_states.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString &cardId : forgotten)
        Q_EMIT stateChanged(cardId);
    if (!forgotten.isEmpty())
        Q_EMIT statesChanged();
}

void DownloadModel::setState(const QString &cardId, const DownloadState &state)
{
    const auto it = m_states.constFind(cardId);
    if (it != m_states.constEnd() && *it == state)
        return;
    m_states.insert(cardId, state);
    Q_EMIT stateChanged(cardId);
    Q_EMIT statesChanged();
}

void DownloadModel::applyProgress(const QString &cardId, double fraction)
{
    // A state that changed in the meantime is not overwritten.
    if (const auto current = state(cardId); current && current->isDownloading())
        setState(cardId, DownloadState::downloading(fraction));
}

void DownloadModel::finish(const QString &cardId, const DownloadState &state)
{
    m_running.remove(cardId);
    setState(cardId, state);
    if (state.isDone())
        Q_EMIT downloadFinished(cardId, state.savedPath);
    else
        Q_EMIT downloadFailed(cardId);
}

QCoro::Task<void> DownloadModel::run(QString cardId, QUrl fileUrl, QString fileName,
                                     std::optional<qint64> knownTotalBytes)
{
    QPointer<DownloadModel> self(this);
    const QString directory = m_directory;

    auto sink = std::make_shared<Sink>(directory);
    if (!QDir().mkpath(directory) || !sink->file.open()) {
        finish(cardId, DownloadState::failed(folderUnwritable(directory)));
        co_return;
    }

    QNetworkRequest request(fileUrl);
    request.setTransferTimeout(kInactivityTimeoutMs);
    QNetworkReply *reply = m_network->get(request);
    reply->setReadBufferSize(kReadBufferBytes);
    m_running.insert(cardId, reply);
    connect(reply, &QNetworkReply::readyRead, reply, [sink, reply] { sink->drain(reply); });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply, cardId, knownTotalBytes](qint64 received, qint64 total) {
                // Only a length the server announced counts: at the end Qt reports
                // the received count as the total, which is no announcement.
                if (!reply->header(QNetworkRequest::ContentLengthHeader).isValid())
                    total = -1;
                if (const auto fraction = progressFraction(received, total, knownTotalBytes))
                    applyProgress(cardId, *fraction);
            });

    co_await reply;
    sink->drain(reply);
    const bool received = isSuccess(reply) && sink->accepted && !sink->writeFailed && sink->file.flush()
        && hasAnnouncedLength(reply, sink->file.size());
    reply->disconnect();
    reply->deleteLater();
    // A temporary file is private (0600); the download is saved as any file
    // the user makes, as browsers do.
    if (received)
        ::fchmod(sink->file.handle(), 0666 & ~currentUmask());
    sink->file.close();

    if (!self)
        co_return;  // the temporary file goes with the sink
    if (sink->writeFailed) {
        finish(cardId, DownloadState::failed(tr("파일을 저장하지 못했습니다. 저장 공간이 남아 있는지 확인해 주세요.")));
        co_return;
    }
    if (!received) {
        finish(cardId, DownloadState::failed());
        co_return;
    }
    const QString saved = moveToFreeName(sink->file.fileName(), directory, fileName);
    if (saved.isEmpty()) {
        finish(cardId, DownloadState::failed(folderUnwritable(directory)));
        co_return;
    }
    sink->file.setAutoRemove(false);
    finish(cardId, DownloadState::done(saved));
}
