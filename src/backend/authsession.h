#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The authentication session the auth server hands out: tokens, expiry and the
// user it belongs to. Kept in the keychain in the server's own JSON form.
struct AuthSession {
    QString accessToken;
    QString tokenType;
    QString refreshToken;
    qint64 expiresIn = 0;
    qint64 expiresAt = 0;  // unix seconds
    QJsonObject user;

    QString userId() const { return user.value(QLatin1String("id")).toString(); }
    QString email() const { return user.value(QLatin1String("email")).toString(); }

    // Reads the server's session answer or the stored form. A session without
    // access token, refresh token or expiry is no session. `now` fills in
    // expires_at from expires_in when the server sent only the latter.
    static std::optional<AuthSession> fromJson(const QByteArray &json, qint64 now);
    QByteArray toJson() const;
};
