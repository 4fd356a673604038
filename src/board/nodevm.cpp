#include "nodevm.h"

#include "backend/timestamp.h"
#include "platform/texts.h"

namespace {
constexpr qint64 kReactivationWindowSecs = 259200;  // 3 days, whatever the plan says

bool isTextType(const CardDTO &card)
{
    return card.type == QLatin1String("text");
}
} // namespace

QString NodeVM::displayTitle(const CardDTO &card)
{
    if (!card.title.isEmpty() && card.title != QLatin1String("Untitled"))
        return card.title;
    if (card.content && card.content->fileName)
        return *card.content->fileName;
    return cvTr("제목 없음");
}

QString NodeVM::typeLabelOf(const CardDTO &card)
{
    if (isTextType(card))
        return cvTr("텍스트");
    if (card.fileType) {
        const QStringList parts = card.fileType->split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!parts.isEmpty())
            return parts.last().toUpper();
    }
    return QStringLiteral("FILE");
}

bool NodeVM::isReactivatable(const CardDTO &card, const QDateTime &now)
{
    return reactivatable(card, NodeFormatting::parseDate(card.archivedAt),
                         NodeFormatting::parseDate(card.permanentDeleteAt), now);
}

bool NodeVM::reactivatable(const CardDTO &card, const std::optional<QDateTime> &archived,
                           const std::optional<QDateTime> &purge, const QDateTime &now)
{
    if (card.isActive)
        return false;
    if (!archived && !card.autoExpiredDueToDowngrade)
        return false;
    if (purge && *purge <= now)
        return false;
    if (archived && archived->msecsTo(now) > kReactivationWindowSecs * 1000)
        return false;
    return true;
}

NodeVM::NodeVM(CardDTO c, const QDateTime &now) : card(std::move(c))
{
    kind = FileKinds::fromCard(card);
    title = displayTitle(card);
    typeLabel = typeLabelOf(card);
    sizeText = NodeFormatting::sizeText(card.fileSize);
    createdAt = NodeFormatting::parseDate(card.createdAt);
    createdRelative = NodeFormatting::relativeCreated(createdAt, now);
    expiresAt = NodeFormatting::parseTimestamp(card.expiresAt);
    expiry = NodeFormatting::expiry(expiresAt, now);
    isText = isTextType(card);
    isActive = card.isActive;
    isArchived = card.archivedAt.has_value();
    autoExpired = card.autoExpiredDueToDowngrade;
    const auto archived = NodeFormatting::parseDate(card.archivedAt);
    const auto purge = NodeFormatting::parseDate(card.permanentDeleteAt);
    canReactivate = reactivatable(card, archived, purge, now);
    if (card.fileUrl) {
        const QUrl url(*card.fileUrl, QUrl::StrictMode);
        if (url.isValid() && !url.isEmpty())
            fileURL = url;
    }
    mimeLabel = card.fileType ? *card.fileType : FileKinds::mimeLabel(kind);
    if (card.content) {
        contentText = card.content->text;
        if (card.content->memo)
            memo = card.content->memo;
        else if (!isText)
            memo = card.content->text;
    }
    if (purge && *purge <= now)
        status = NodeStatus::PermanentlyDeleted;
    else
        status = isActive ? NodeStatus::Active : NodeStatus::ExpiredArchived;
    isExpired = autoExpired || (isArchived && !isActive) || (expiresAt && *expiresAt <= now);
}

NodeVM::PreviewContent NodeVM::previewContent() const
{
    if (isExpired)
        return PreviewContent::locked();
    if (isText && contentText && !contentText->isEmpty())
        return PreviewContent::ofText(*contentText);
    if (kind == FileKind::Image && fileURL)
        return PreviewContent::ofImage(*fileURL);
    return PreviewContent::placeholder();
}

bool NodeVM::canCopyText() const
{
    return isText && status == NodeStatus::Active && !isExpired && contentText && !contentText->isEmpty();
}

OrderedJson NodeVM::toJson() const
{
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
