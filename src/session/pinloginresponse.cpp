/*
 * Decodes the two PIN answers through JsonFields, which records any missing required or wrongly
 * typed member, so one ok() check at the end decides whether the struct is returned.
 */
#include "pinloginresponse.h"

#include "backend/jsonfields.h"

#include <QJsonDocument>

std::optional<PinLoginResponse> PinLoginResponse::fromJson(const QByteArray &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    JsonFields f(o);
    PinLoginResponse r;
    r.success = f.requiredBool("success");
    r.tokenHash = f.optionalString("tokenHash");
    // An absent or null user leaves the field empty; a present user that does not decode fails the
    // whole answer.
    const QJsonValue user = o.value(QLatin1String("user"));
    if (!user.isUndefined() && !user.isNull()) {
        r.user = UserDTO::fromJson(user);
        if (!r.user)
            f.fail("user");
    }
    r.code = f.optionalString("code");
    r.remainingAttempts = f.optionalInteger("remainingAttempts");
    r.remainingMinutes = f.optionalInteger("remainingMinutes");
    r.maxAttempts = f.optionalInteger("maxAttempts");
    r.lockoutMinutes = f.optionalInteger("lockoutMinutes");
    if (!f.ok())
        return std::nullopt;
    return r;
}

// Takes an already parsed value; anything other than an object is refused.
std::optional<VerifyPinResponse> VerifyPinResponse::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    JsonFields f(value.toObject());
    VerifyPinResponse r;
    r.success = f.requiredBool("success");
    r.code = f.optionalString("code");
    r.remainingAttempts = f.optionalInteger("remaining_attempts");
    r.remainingMinutes = f.optionalInteger("remaining_minutes");
    if (!f.ok())
        return std::nullopt;
    return r;
}
