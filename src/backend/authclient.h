#pragma once

#include "authsession.h"
#include "backendconfig.h"
#include "backenderror.h"
#include "result.h"

#include <QNetworkRequest>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class SessionStorage;

enum class SignOutScope { Local, Global, Others };

// The auth side of the backend client: holds the session, keeps it in the
// session storage, refreshes it before it expires and ends it.
class AuthClient : public QObject {
    Q_OBJECT
public:
    // A session within this many seconds of its expiry is refreshed before use.
    static constexpr qint64 kRefreshMarginSeconds = 30;

    AuthClient(const BackendConfig &config, QNetworkAccessManager *network, SessionStorage *storage,
               QObject *parent = nullptr);

    // Unix seconds; replaceable so tests can move time.
    void setClock(std::function<qint64()> nowSeconds) { m_now = std::move(nowSeconds); }

    // The current session, restored from the storage on first use and refreshed
    // when it is about to expire. Callers that arrive while a refresh is in
    // flight share it. Fails with NoSession when there is none, and with a
    // Keychain error while the storage cannot be read (every call then reads
    // it again: a keyring not yet unlocked is no signed-out user).
    QCoro::Task<Result<AuthSession>> session();
    // The last read of the storage failed and nothing settled the session since.
    bool isStorageUnreadable() const { return m_storageUnreadable; }
    // Reads the storage unless it was read already; fails with the keychain's
    // error when it cannot be read (no keyring service, a locked keyring).
    QCoro::Task<VoidResult> checkStorage();
    // The session after a request made with `refusedAccessToken` was refused
    // as unauthorised: refreshed once (callers refused with the same token
    // share the refresh), or the one another caller refreshed meanwhile.
    // Fails when no other token came of it.
    QCoro::Task<Result<AuthSession>> sessionAfterRefusal(QString refusedAccessToken);
    // Exchanges a one-time token hash (type magiclink) for a session and stores it.
    QCoro::Task<Result<AuthSession>> verifyOtp(QString tokenHash);

    // Ends the session on the server with `scope`; the local session is removed
    // whatever the server answers (except for scope Others, which keeps ours).
    QCoro::Task<VoidResult> signOut(SignOutScope scope);

    // The headers every request to the auth server carries.
    QNetworkRequest request(const QString &path) const;

Q_SIGNALS:
    void sessionChanged();
    void loadFinished();
    void refreshFinished();
    // A refresh was refused because the server ended the session (signed
    // out everywhere, expired, user removed); the local session is gone.
    void sessionEnded();

private:
    QCoro::Task<void> ensureLoaded();
    QCoro::Task<Result<AuthSession>> refresh();
    QCoro::Task<void> adopt(AuthSession session);
    QCoro::Task<void> forget();
    static bool endsSession(const BackendError &error);
    static BackendError storageUnreadable(int keychainStatus);
    // Why there is no session to hand out: the server ended it, the last
    // refresh failed, or nobody signed in.
    BackendError whyNoSession() const;

    BackendConfig m_config;
    QNetworkAccessManager *m_network;
    SessionStorage *m_storage;
    std::function<qint64()> m_now;

    std::optional<AuthSession> m_session;
    bool m_loaded = false;
    bool m_loading = false;
    bool m_storageUnreadable = false;
    int m_storageStatus = 0;  // the keychain's code when it could not be read
    bool m_refreshing = false;
    // The auth server said the session is gone, and nobody signed in since:
    // requests fail with SessionEnded rather than going out as anonymous.
    bool m_ended = false;
    std::optional<BackendError> m_lastRefreshError;
};
