#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <qcoro/qcorotask.h>

// The error of the session storage: the raw result code of the keychain
// (on Linux the QtKeychain error value). No message text is attached.
struct KeychainError {
    // QKeychain::NoBackendAvailable: no keyring service to ask at all (no
    // session bus, or no Secret Service on it), as opposed to one that failed.
    static constexpr int kNoService = 5;
    int status = 0;
    bool operator==(const KeychainError &) const = default;
};

struct KeychainRead {
    std::optional<QByteArray> value;  // absent: no such item
    std::optional<KeychainError> error;  // present: the read failed
};

// Where the backend client keeps its session between runs.
class SessionStorage {
public:
    virtual ~SessionStorage() = default;
    virtual QCoro::Task<std::optional<KeychainError>> store(QString key, QByteArray value) = 0;
    virtual QCoro::Task<KeychainRead> retrieve(QString key) = 0;
    virtual QCoro::Task<std::optional<KeychainError>> remove(QString key) = 0;
};
