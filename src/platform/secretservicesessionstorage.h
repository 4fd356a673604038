#pragma once

#include "backend/sessionstorage.h"

// Session storage in the Secret Service through QtKeychain.
//   store:    writes the item, replacing an existing one;
//   retrieve: nothing for a missing item, the error code for any other failure;
//   remove:   a missing item is success.
class SecretServiceSessionStorage final : public SessionStorage {
public:
    // `service` names the keychain items; `accessGroup` is kept for the programs
    // that share the session (on the Secret Service every program of the user
    // can read the item, so it selects nothing here).
    explicit SecretServiceSessionStorage(QString service = defaultService(),
                                         QString accessGroup
                                         = QStringLiteral("K7R3WQ58LM.com.valdenworks.corvane.macos.shared"));

    static QString defaultService() { return QStringLiteral("io.corvane.session"); }
    // Where an earlier version enrolled a quick-login credential.
    static QString quickLoginService() { return QStringLiteral("io.corvane.quicklogin"); }

    // True when the session bus answers and a keyring service is on it or can
    // be started by it.
    static bool serviceReachable();

    QString service() const { return m_service; }
    QString accessGroup() const { return m_accessGroup; }

    QCoro::Task<std::optional<KeychainError>> store(QString key, QByteArray value) override;
    QCoro::Task<KeychainRead> retrieve(QString key) override;
    QCoro::Task<std::optional<KeychainError>> remove(QString key) override;

private:
    QString m_service;
    QString m_accessGroup;
};
