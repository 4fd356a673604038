/*
 * Converts between the auth server's session JSON and AuthSession. toJson writes the same keys
 * that fromJson reads, including expires_at, so reading a session written by toJson does not
 * depend on `now`.
 */
#include "authsession.h"

#include <QJsonDocument>

std::optional<AuthSession> AuthSession::fromJson(const QByteArray &json, qint64 now)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    AuthSession s;
    s.accessToken = o.value(QLatin1String("access_token")).toString();
    // A missing or non-string token_type falls back to "bearer".
    s.tokenType = o.value(QLatin1String("token_type")).toString(QStringLiteral("bearer"));
    s.refreshToken = o.value(QLatin1String("refresh_token")).toString();
    s.expiresIn = o.value(QLatin1String("expires_in")).toInteger();
    s.expiresAt = o.value(QLatin1String("expires_at")).toInteger();
    // A stored expires_at wins over expires_in. Example: expires_in 3600, no expires_at and now
    // 1000 give expires_at 4600.
    if (s.expiresAt <= 0 && s.expiresIn > 0)
        s.expiresAt = now + s.expiresIn;
    s.user = o.value(QLatin1String("user")).toObject();
    // This is checked only after every field has been read, so losing any one of the three turns
    // the whole answer into nullopt. An empty user object is still accepted.
    if (s.accessToken.isEmpty() || s.refreshToken.isEmpty() || s.expiresAt <= 0)
        return std::nullopt;
    return s;
}

QByteArray AuthSession::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("access_token"), accessToken);
    o.insert(QLatin1String("token_type"), tokenType);
    o.insert(QLatin1String("refresh_token"), refreshToken);
    o.insert(QLatin1String("expires_in"), expiresIn);
    o.insert(QLatin1String("expires_at"), expiresAt);
    o.insert(QLatin1String("user"), user);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
