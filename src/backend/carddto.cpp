/*
 * Converts a cards row between JSON and CardDTO. fromJson reads every column through one
 * JsonFields and marks a bad content value on it too. It checks f.ok() once at the end, so any
 * failed required column or unreadable content gives nullopt. toJson writes required columns
 * always and optional ones only when set, with content in CardContent's object form.
 */
#include "carddto.h"

#include "jsonfields.h"

std::optional<CardDTO> CardDTO::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    JsonFields f(o);
    CardDTO c;
    c.id = f.requiredString("id");
    c.boardId = f.requiredString("board_id");
    c.type = f.requiredString("type");
    c.title = f.requiredString("title");
    // content is read here rather than through JsonFields because it may be a string or an object.
    // A missing or null column leaves content empty; any other unreadable value fails the row.
    const QJsonValue content = o.value(QLatin1String("content"));
    if (!content.isUndefined() && !content.isNull()) {
        c.content = CardContent::fromJson(content);
        if (!c.content)
            f.fail("content");
    }
    c.fileUrl = f.optionalString("file_url");
    c.thumbnailUrl = f.optionalString("thumbnail_url");
    c.fileSize = f.optionalInteger("file_size");
    c.fileType = f.optionalString("file_type");
    c.expiresAt = f.requiredString("expires_at");
    c.isActive = f.requiredBool("is_active");
    c.archivedAt = f.optionalString("archived_at");
    c.permanentDeleteAt = f.optionalString("permanent_delete_at");
    c.reactivationCount = f.requiredInteger("reactivation_count");
    c.lastReactivatedAt = f.optionalString("last_reactivated_at");
    c.autoExpiredDueToDowngrade = f.requiredBool("auto_expired_due_to_downgrade");
    c.createdAt = f.optionalString("created_at");
    c.updatedAt = f.optionalString("updated_at");
    if (!f.ok())
        return std::nullopt;
    return c;
}

QJsonObject CardDTO::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("id"), id);
    o.insert(QLatin1String("board_id"), boardId);
    o.insert(QLatin1String("type"), type);
    o.insert(QLatin1String("title"), title);
    // Absent content is left out rather than written as null. Content read from a bare string is
    // written back as an object with text.
    if (content)
        o.insert(QLatin1String("content"), content->toJson());
    JsonWrite::optional(o, "file_url", fileUrl);
    JsonWrite::optional(o, "thumbnail_url", thumbnailUrl);
    JsonWrite::optional(o, "file_size", fileSize);
    JsonWrite::optional(o, "file_type", fileType);
    o.insert(QLatin1String("expires_at"), expiresAt);
    o.insert(QLatin1String("is_active"), isActive);
    JsonWrite::optional(o, "archived_at", archivedAt);
    JsonWrite::optional(o, "permanent_delete_at", permanentDeleteAt);
    o.insert(QLatin1String("reactivation_count"), reactivationCount);
    JsonWrite::optional(o, "last_reactivated_at", lastReactivatedAt);
    o.insert(QLatin1String("auto_expired_due_to_downgrade"), autoExpiredDueToDowngrade);
    JsonWrite::optional(o, "created_at", createdAt);
    JsonWrite::optional(o, "updated_at", updatedAt);
    return o;
}
