/*
 * Converts a user record between a JSON object and UserDTO. fromJson reads every member through
 * JsonFields and returns nullopt if the value is not an object or any read failed. toJson writes
 * the required members directly and the optional ones through JsonWrite::optional, under the same
 * names.
 */
#include "userdto.h"

#include "jsonfields.h"

std::optional<UserDTO> UserDTO::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    JsonFields f(value.toObject());
    UserDTO u;
    u.id = f.requiredString("id");
    u.email = f.optionalString("email");
    u.username = f.requiredString("username");
    u.tier = f.requiredString("tier");
    u.tierExpiredAt = f.optionalString("tier_expired_at");
    u.tierDowngradeGraceUntil = f.optionalString("tier_downgrade_grace_until");
    u.createdAt = f.optionalString("created_at");
    u.updatedAt = f.optionalString("updated_at");
    // One check after all reads covers every member, so a failure in any of them discards the
    // whole record.
    if (!f.ok())
        return std::nullopt;
    return u;
}

QJsonObject UserDTO::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("id"), id);
    JsonWrite::optional(o, "email", email);
    o.insert(QLatin1String("username"), username);
    o.insert(QLatin1String("tier"), tier);
    JsonWrite::optional(o, "tier_expired_at", tierExpiredAt);
    JsonWrite::optional(o, "tier_downgrade_grace_until", tierDowngradeGraceUntil);
    JsonWrite::optional(o, "created_at", createdAt);
    JsonWrite::optional(o, "updated_at", updatedAt);
    return o;
}
