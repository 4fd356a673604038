#pragma once

#include "backend/backendclient.h"
#include "memorysessionstorage.h"

#include <QNetworkAccessManager>
#include <QProcessEnvironment>
#include <QString>

#include <memory>

// The running localbase that the test harness started, read from the
// environment it exports. Tests that need it skip when it is absent.
struct LocalbaseEnv {
    QString url, anonKey, binary, dataDir, demoUser, demoPin;

    static std::optional<LocalbaseEnv> fromEnvironment();

    BackendConfig config() const;

    // Creates a user with `pin` on tier `tier`; returns the new user's id, empty on failure.
    QString addUser(const QString &username, const QString &pin, const QString &tier = QStringLiteral("free")) const;

    // A username no earlier test run has taken.
    static QString uniqueUsername(const QString &stem);
};

// A backend client against localbase with its session in memory.
class LocalbaseClient {
public:
    explicit LocalbaseClient(const LocalbaseEnv &env);
    ~LocalbaseClient();
    MemorySessionStorage storage;
    MemorySessionStorage quickLogin;  // the keyring service of the quick-login credential
    QNetworkAccessManager *network;
    std::unique_ptr<BackendClient> client;
};

#define REQUIRE_LOCALBASE(var) \
    const auto var##Opt = LocalbaseEnv::fromEnvironment(); \
    if (!var##Opt) \
        QSKIP("localbase is not running (run the tests through scripts/test.sh)"); \
    const LocalbaseEnv &var = *var##Opt
