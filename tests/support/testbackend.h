#pragma once

#include "backend/backendclient.h"
#include "fakeserver.h"
#include "memorysessionstorage.h"
#include "common/appsettings.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <memory>

// A backend client talking to a fresh fake server, with its session in memory
// and its settings in a temporary folder.
class TestBackend {
public:
    static constexpr const char *kAnonKey = "test-anon-key";
    static constexpr const char *kUserId = "0b6c7f1e-8c3a-4a51-9d0e-3f5a2b1c4d6e";

    TestBackend();
    ~TestBackend();

    FakeServer server;
    MemorySessionStorage storage;
    MemorySessionStorage quickLogin;  // the keyring service of the quick-login credential
    QTemporaryDir settingsDir;
    std::unique_ptr<AppSettings> settings;
    QNetworkAccessManager *network;
    std::unique_ptr<BackendClient> client;

    QString sessionKey() const { return client->config().sessionStorageKey(); }

    // A session as the auth server sends it.
    static QByteArray sessionJson(const QString &accessToken, const QString &refreshToken, qint64 expiresAt,
                                  const QString &email = QStringLiteral("user@example.com"),
                                  const QString &userId = QLatin1String(kUserId));
    // Puts a stored session in place as an earlier run would have left it.
    void storeSession(const QString &accessToken = QStringLiteral("access-1"),
                      const QString &refreshToken = QStringLiteral("refresh-1"), qint64 expiresIn = 3600,
                      const QString &email = QStringLiteral("user@example.com"));
};
