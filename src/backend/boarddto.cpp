/*
 * Reads and writes a boards row. fromJson requires id and user_id and returns nullopt when f.ok()
 * is false after all reads. toJson writes those two always and the optional columns only when
 * present.
 */
#include "boarddto.h"

#include "jsonfields.h"

std::optional<BoardDTO> BoardDTO::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    JsonFields f(value.toObject());
    BoardDTO b;
    b.id = f.requiredString("id");
    b.userId = f.requiredString("user_id");
    b.title = f.optionalString("title");
    b.createdAt = f.optionalString("created_at");
    b.updatedAt = f.optionalString("updated_at");
    if (!f.ok())
        return std::nullopt;
    return b;
}

QJsonObject BoardDTO::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("id"), id);
    o.insert(QLatin1String("user_id"), userId);
    JsonWrite::optional(o, "title", title);
    JsonWrite::optional(o, "created_at", createdAt);
    JsonWrite::optional(o, "updated_at", updatedAt);
    return o;
}
