#include "nodevm.h"

#include "recentresults.h"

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
    static const QString untitled = cvTr("제목 없음");
    if (!card.title.isEmpty() && card.title != QLatin1String("Untitled"))
        return card.title;
    if (card.content && card.content->fileName)
        return *card.content->fileName;
    return untitled;
}

QString NodeVM::typeLabelOf(const CardDTO &card)
{
    static const QString text = cvTr("텍스트");
    if (isTextType(card))
        return text;
    if (card.fileType) {
        // The last non-empty "/"-separated part, in upper case. Boards hold
        // many cards of a few types: the last answers are kept.
        thread_local RecentResults<QString, 4> recent;
        const QString &type = *card.fileType;
        if (const QString *known = recent.find(type, RecentResults<QString, 4>::Match::Value))
            return known->isEmpty() ? QStringLiteral("FILE") : *known;
        qsizetype end = type.size();
        while (end > 0 && type.at(end - 1) == QLatin1Char('/'))
            --end;
        const qsizetype start = end > 0 ? type.lastIndexOf(QLatin1Char('/'), end - 1) + 1 : 0;
        const QString &label = recent.keep(type, type.mid(start, end - start).toUpper());
        return label.isEmpty() ? QStringLiteral("FILE") : label;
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

void NodeVM::refresh(const QDateTime &now)
{
    kind = FileKinds::fromCard(card);
    title = displayTitle(card);
    typeLabel = typeLabelOf(card);
    sizeText = NodeFormatting::sizeText(card.fileSize);
    createdAt = card.createdAt ? Timestamp::parse(*card.createdAt) : std::nullopt;  // unique to the card
    createdRelative = NodeFormatting::relativeCreated(createdAt, now);
    expiresAt = NodeFormatting::parseDate(card.expiresAt);
    expiry = NodeFormatting::expiry(expiresAt, now);
    isText = isTextType(card);
    isActive = card.isActive;
    isArchived = card.archivedAt.has_value();
    autoExpired = card.autoExpiredDueToDowngrade;
    const auto archived = NodeFormatting::parseDate(card.archivedAt);
    const auto purge = NodeFormatting::parseDate(card.permanentDeleteAt);
    canReactivate = reactivatable(card, archived, purge, now);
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

std::optional<QUrl> NodeVM::fileURL() const
{
    if (!card.fileUrl)
        return std::nullopt;
    QUrl url(*card.fileUrl, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    return url;
}

NodeVM::PreviewContent NodeVM::previewContent() const
{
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
