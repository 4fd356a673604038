/*
 * Builds a BackendClient pointed at the fake server, with in-memory session storage and settings
 * in a temporary directory. It also writes session JSON shaped like the auth server's reply, so a
 * test can start signed in.
 */
#include "testbackend.h"

#include <QDateTime>
#include <QJsonDocument>

TestBackend::TestBackend()
    : settings(std::make_unique<AppSettings>(settingsDir.path())), network(new QNetworkAccessManager())
{
    BackendConfig config;
    config.projectUrl = server.url();
    config.anonKey = QLatin1String(kAnonKey);
    config.siteUrl = QUrl(QStringLiteral("http://127.0.0.1:9/site"));
    client = std::make_unique<BackendClient>(config, network, &storage);
}

TestBackend::~TestBackend()
{
    client.reset();
    network->deleteLater();
}

QByteArray TestBackend::sessionJson(const QString &accessToken, const QString &refreshToken, qint64 expiresAt,
                                    const QString &email, const QString &userId)
{
    QJsonObject user {{QStringLiteral("id"), userId},
                      {QStringLiteral("aud"), QStringLiteral("authenticated")},
                      {QStringLiteral("role"), QStringLiteral("authenticated")}};
    // A null email leaves the key out entirely, while an empty non-null email is stored as "".
    if (!email.isNull())
        user.insert(QStringLiteral("email"), email);
    QJsonObject o {{QStringLiteral("access_token"), accessToken},
                   {QStringLiteral("token_type"), QStringLiteral("bearer")},
                   {QStringLiteral("expires_in"), 3600},
                   {QStringLiteral("expires_at"), expiresAt},
                   {QStringLiteral("refresh_token"), refreshToken},
                   {QStringLiteral("user"), user}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

void TestBackend::storeSession(const QString &accessToken, const QString &refreshToken, qint64 expiresIn,
                               const QString &email)
{
    // expiresIn is relative to now: 3600 stores an expires_at one hour ahead, and a negative value
    // stores a session that has already expired.
    storage.items.insert(sessionKey(),
                         sessionJson(accessToken, refreshToken, QDateTime::currentSecsSinceEpoch() + expiresIn, email));
}
