/*
 * Derives everything a card shows from a CardDTO and a moment in time: title, type label, dates,
 * expiry text, status, the reactivation flag, memo and the preview. derive recomputes every field
 * from the card, and refresh supplies the card's own creation time. The reactivation rule lives in
 * one static function used both by derive and by the check the store repeats before reactivating.
 * Links are accepted only as absolute http or https URLs with a host, and toJson writes a fixed
 * set of keys in a fixed order.
 */
#include "nodevm.h"

#include "backend/timestamp.h"

namespace {
constexpr qint64 kReactivationWindowSecs = 259200;  // 3 days, whatever the plan says

bool isTextType(const CardDTO &card)
{
    return card.type == QLatin1String("text");
}
}  // namespace

QString NodeVM::displayTitle(const CardDTO &card)
{
    // "Untitled" is what NodeService stores for an empty title, so a card with that title falls
    // back to its file name and then to a translated placeholder.
    if (!card.title.isEmpty() && card.title != QLatin1String("Untitled"))
        return card.title;
    if (card.content && card.content->fileName)
        return *card.content->fileName;
    return tr("제목 없음");
}

QString NodeVM::typeLabelOf(const CardDTO &card)
{
    if (isTextType(card))
        return tr("텍스트");
    if (card.fileType) {
        // The last non-empty "/"-separated part, in upper case.
        const QStringList parts = card.fileType->split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!parts.isEmpty())
            return parts.last().toUpper();
    }
    return QStringLiteral("FILE");
}

bool NodeVM::isReactivatable(const CardDTO &card, const QDateTime &now)
{
    return reactivatable(card, NodeFormatting::parseMSecs(card.archivedAt),
                         NodeFormatting::parseMSecs(card.permanentDeleteAt), now.toMSecsSinceEpoch());
}

// Reactivatable means all of the following: inactive, archived or auto-expired by a downgrade, not
// yet past its purge time, and archived no more than 259,200,000 ms ago. An auto-expired card
// without an archive time skips the window check.
bool NodeVM::reactivatable(const CardDTO &card, std::optional<qint64> archived, std::optional<qint64> purge, qint64 now)
{
    if (card.isActive)
        return false;
    if (!archived && !card.autoExpiredDueToDowngrade)
        return false;
    if (purge && *purge <= now)
        return false;
    if (archived && now - *archived > kReactivationWindowSecs * 1000)
        return false;
    return true;
}

void NodeVM::refresh(const QDateTime &now)
{
    // The creation time is the card's own: read directly, not remembered.
    derive(now, card.createdAt ? Timestamp::parseMSecs(*card.createdAt) : std::nullopt);
}

void NodeVM::derive(const QDateTime &now, std::optional<qint64> created)
{
    // The rules run on milliseconds since the epoch; QDateTime is made only
    // for the two dates a NodeVM shows.
    const qint64 nowMs = now.toMSecsSinceEpoch();
    isText = isTextType(card);
    kind = FileKinds::fromCard(card);
    title = displayTitle(card);
    typeLabel = typeLabelOf(card);
    sizeText = NodeFormatting::sizeText(card.fileSize);
    createdAt = NodeFormatting::dateOf(created);
    createdRelative = NodeFormatting::relativeCreatedMSecs(created, nowMs);
    const std::optional<qint64> expires = NodeFormatting::parseMSecs(card.expiresAt);
    expiresAt = NodeFormatting::dateOf(expires);
    expiry = NodeFormatting::expiryMSecs(expires, nowMs);
    isActive = card.isActive;
    // Set when archivedAt is present even if it cannot be parsed. The reactivation rule, by
    // contrast, uses only the parsed value.
    isArchived = card.archivedAt.has_value();
    autoExpired = card.autoExpiredDueToDowngrade;
    const std::optional<qint64> archived = NodeFormatting::parseMSecs(card.archivedAt);
    const std::optional<qint64> purge = NodeFormatting::parseMSecs(card.permanentDeleteAt);
    canReactivate = reactivatable(card, archived, purge, nowMs);
    mimeLabel = card.fileType ? *card.fileType : FileKinds::mimeLabel(kind);
    // An explicit memo is used first. For a file card, the text field serves as its memo; a text
    // card without a memo has none.
    if (card.content) {
        contentText = card.content->text;
        if (card.content->memo)
            memo = card.content->memo;
        else if (!isText)
            memo = card.content->text;
        else
            memo.reset();
    } else {
        contentText.reset();
        memo.reset();
    }
    // A passed purge time outranks the active flag.
    if (purge && *purge <= nowMs)
        status = NodeStatus::PermanentlyDeleted;
    else
        status = isActive ? NodeStatus::Active : NodeStatus::ExpiredArchived;
    isExpired = autoExpired || (isArchived && !isActive) || (expires && *expires <= nowMs);
}

bool NodeVM::isFetchable(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

std::optional<QUrl> NodeVM::fileURL() const
{
    if (!card.fileUrl)
        return std::nullopt;
    // StrictMode rejects malformed input instead of repairing it, and isFetchable then requires an
    // absolute http or https URL with a non-empty host.
    QUrl url(*card.fileUrl, QUrl::StrictMode);
    if (!isFetchable(url))
        return std::nullopt;
    return url;
}

NodeVM::PreviewContent NodeVM::previewContent() const
{
    // An expired card never shows its text or image, whatever its content.
    if (isExpired)
        return PreviewContent::locked();
    if (isText && contentText && !contentText->isEmpty())
        return PreviewContent::ofText(*contentText);
    if (kind == FileKind::Image) {
        if (auto url = fileURL())
            return PreviewContent::ofImage(std::move(*url));
    }
    return PreviewContent::placeholder();
}

bool NodeVM::canCopyText() const
{
    return isText && status == NodeStatus::Active && !isExpired && contentText && !contentText->isEmpty();
}

OrderedJson NodeVM::toJson() const
{
    // OrderedJson keeps the keys in this order. file_url is written as JSON null when the card has
    // no URL, and as the raw stored string otherwise, even if fileURL would reject it.
    return OrderedJson()
        .add(QStringLiteral("id"), card.id)
        .add(QStringLiteral("kind"), FileKinds::label(kind))
        .add(QStringLiteral("title"), title)
        .add(QStringLiteral("type_label"), typeLabel)
        .add(QStringLiteral("size_text"), sizeText)
        .add(QStringLiteral("expiry_text"), expiry.text)
        .add(QStringLiteral("is_urgent"), expiry.isUrgent)
        .add(QStringLiteral("is_expired"), isExpired)
        .add(QStringLiteral("status"), NodeStatuses::name(status))
        .add(QStringLiteral("can_reactivate"), canReactivate)
        .add(QStringLiteral("created_relative"), createdRelative)
        .add(QStringLiteral("file_url"), card.fileUrl ? QJsonValue(*card.fileUrl) : QJsonValue(QJsonValue::Null));
}
