#include "uploadcoordinator.h"

#include "filenames.h"

#include "backend/backendclient.h"
#include "common/clock.h"

#include <QFileInfo>
#include <QUuid>

#include <algorithm>

UploadCoordinator::UploadCoordinator(BackendClient *client, Clock *clock)
    : m_nodes(client, clock), m_tiers(client, clock), m_uploads(client), m_clock(clock)
{
}

std::optional<UploadError> UploadCoordinator::validate(qint64 fileSize, const QString &fileName,
                                                       const TierLimits &limits)
{
    if (limits.isTooLarge(fileSize))
        return UploadError::fileTooLarge(limits.maxFileSizeMB);
    if (!limits.allowsExtension(FileNames::pathExtension(fileName).toLower()))
        return UploadError::unsupportedType(limits.allowedFileTypes);
    return std::nullopt;
}

std::optional<UploadError> UploadCoordinator::validateQueue(const QList<DropItem> &items, const TierLimits &limits)
{
    for (const DropItem &item : items) {
        if (auto error = validate(item.fileSize, item.fileName, limits))
            return error;
    }
    if (limits.currentActiveNodes + items.size() > limits.maxActiveNodes)
        return UploadError::nodeLimitReached(limits.tier, limits.maxActiveNodes);
    return std::nullopt;
}

QString UploadCoordinator::objectName(const QString &fileName, const QDateTime &now)
{
    const QString random = QUuid::createUuid().toString(QUuid::Id128).left(8).toLower();
    QString name = QString::number(now.toMSecsSinceEpoch()) + QLatin1Char('_') + random;
    const QString ext = FileNames::pathExtension(fileName).toLower();
    // Only letters and digits: a "%", "?", "#" or space would change what
    // the upload's address names, or make it no address at all.
    const bool plain = std::all_of(ext.cbegin(), ext.cend(), [](QChar c) { return c.isLetterOrNumber(); });
    if (!ext.isEmpty() && plain)
        name += QLatin1Char('.') + ext;
    return name;
}

QString UploadCoordinator::objectPath(const QString &userId, const QString &cardId, const QString &objectName)
{
    return NodeService::storageFolder(userId, cardId) + QLatin1Char('/') + objectName;
}

QCoro::Task<UploadResult> UploadCoordinator::uploadFile(QString userId, QString boardId, DropItem item, QString memo,
                                                        qint64 hours, TierLimits limits,
                                                        UploadService::Progress onProgress) const
{
    if (auto refusal = validate(item.fileSize, item.fileName, limits))
        co_return UploadFailure(*refusal);
    if (!limits.canCreateCard())
        co_return UploadFailure(UploadError::nodeLimitReached(limits.tier, limits.maxActiveNodes));

    // A file gone, unreadable or of another size than when it was queued is
    // refused before its card is made; a change after this is caught as the
    // bytes are sent.
    const QFileInfo local(item.url.toLocalFile());
    if (!local.isFile() || !local.isReadable() || local.size() != item.fileSize)
        co_return UploadFailure::fileUnreadable(item.fileName);

    CardContent content;
    content.fileName = item.fileName;
    content.fileType = item.mimeType;
    if (!memo.isEmpty())
        content.memo = memo;

    // The services are copied into the frame: this coordinator may be gone
    // by the time an await returns.
    NodeService nodes = m_nodes;
    const UploadService uploads = m_uploads;
    Clock *clock = m_clock;

    const auto card = co_await nodes.createCard(boardId, QStringLiteral("file"), item.fileName, content, item.fileSize,
                                                item.mimeType, hours);
    if (!card)
        co_return UploadFailure(card.error());

    const QString name = objectName(item.fileName, clock->now());
    const QString path = objectPath(userId, card->id, name);
    // The size is the one the checks passed: a file grown since is refused
    // on the way rather than sent beyond the plan's limit.
    const auto stored = co_await uploads.uploadFile(item.url.toLocalFile(), item.fileSize, path, name, item.mimeType,
                                                    std::move(onProgress));
    std::optional<UploadFailure> failure;
    CardDTO made = *card;
    if (!stored) {
        failure = UploadService::isSourceFailure(stored.error()) ? UploadFailure::fileUnreadable(item.fileName)
                                                                 : UploadFailure(stored.error());
    } else {
        const QString url = uploads.client()->storagePublicUrl(QLatin1String(NodeService::kBucket), path);
        const auto written = co_await nodes.setFileUrl(card->id, url);
        if (!written)
            failure = UploadFailure(written.error());
        made.fileUrl = url;
    }
    if (!failure)
        co_return made;
    // Best effort: with the backend gone this fails too, and the card stays
    // without a file URL, which the board shows as a file still on its way.
    co_await nodes.deleteCard(*card, userId);
    co_return *failure;
}

QCoro::Task<UploadResult> UploadCoordinator::createTextCard(QString boardId, TierLimits limits, QString title,
                                                            QString text, qint64 hours) const
{
    if (!limits.canCreateCard())
        co_return UploadFailure(UploadError::nodeLimitReached(limits.tier, limits.maxActiveNodes));
    CardContent content;
    content.text = text;
    // Decided outside the co_await: GCC 12 destroys a conditional's temporary
    // twice when it stands in a co_await's operand.
    const QString cardTitle = title.isEmpty() ? QStringLiteral("텍스트") : title;
    NodeService nodes = m_nodes;
    const auto card = co_await nodes.createCard(boardId, QStringLiteral("text"), cardTitle, content, std::nullopt,
                                                std::nullopt, hours);
    if (!card)
        co_return UploadFailure(card.error());
    co_return CardDTO(*card);
}

int UploadCoordinator::defaultHours(const QList<qint64> &durations)
{
    if (durations.contains(3) || durations.isEmpty())
        return 3;
    return int(durations.first());
}

QString UploadCoordinator::userMessage(const UploadFailure &failure)
{
    if (failure.isStorageRejection())
        return tr("업로드에 실패했습니다");
    return failure.description();
}
