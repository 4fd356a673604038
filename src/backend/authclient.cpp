#include "authclient.h"

#include "buildconfig.h"
#include "connectionproblem.h"
#include "httptransport.h"
#include "sessionstorage.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <qcoro/qcorosignal.h>

namespace {
const QByteArray kApiVersion = "2024-01-01";

QByteArray jsonBody(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

}  // namespace

AuthClient::AuthClient(const BackendConfig &config, QNetworkAccessManager *network, SessionStorage *storage,
                       QObject *parent)
    : QObject(parent), m_config(config), m_network(network), m_storage(storage), m_now([] {
          return QDateTime::currentSecsSinceEpoch();
      })
{
}

QNetworkRequest AuthClient::request(const QString &path) const
{
    QNetworkRequest req(QUrl(m_config.baseText() + QStringLiteral("/auth/v1") + path));
    req.setRawHeader("apikey", m_config.apiKey().toUtf8());
    req.setRawHeader("X-Supabase-Api-Version", kApiVersion);
    req.setRawHeader("X-Client-Info", "corvane-linux/" CORVANE_VERSION);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    return req;
}

QCoro::Task<void> AuthClient::ensureLoaded()
{
    if (m_loaded)
        co_return;
    if (m_loading) {
        co_await qCoro(this, &AuthClient::loadFinished);
        co_return;
    }
    m_loading = true;
    const KeychainRead read = co_await m_storage->retrieve(m_config.sessionStorageKey());
    // A keyring that is locked or not running yet says nothing about the
    // session: stay unloaded, so that the next caller reads again, unless a
    // sign-in meanwhile settled it.
    m_storageUnreadable = read.error.has_value() && !m_loaded;
    m_storageStatus = read.error ? read.error->status : 0;
    // A session signed in while we read wins over the stored one.
    if (!m_session && read.value) {
        m_session = AuthSession::fromJson(*read.value, m_now());
        if (!m_session)  // unreadable or incomplete: not a session, and not worth keeping
            co_await m_storage->remove(m_config.sessionStorageKey());
    }
    if (!m_storageUnreadable)
        m_loaded = true;
    m_loading = false;
    Q_EMIT loadFinished();
}

QCoro::Task<VoidResult> AuthClient::checkStorage()
{
    co_await ensureLoaded();
    if (m_storageUnreadable)
        co_return storageUnreadable(m_storageStatus);
    co_return Done {};
}

QCoro::Task<Result<AuthSession>> AuthClient::session()
{
    co_await ensureLoaded();
    if (!m_session && m_storageUnreadable)
        co_return storageUnreadable(m_storageStatus);
    if (!m_session && m_ended)
        co_return BackendError::sessionEnded();
    if (!m_session)
        co_return BackendError::noSession();
    if (m_session->expiresAt - m_now() > kRefreshMarginSeconds)
        co_return AuthSession(*m_session);  // a copy: QCoro 0.8 moves from an lvalue it is given

    if (m_refreshing) {
        co_await qCoro(this, &AuthClient::refreshFinished);
    } else {
        co_await refresh();
    }
    if (m_session && m_session->expiresAt - m_now() > kRefreshMarginSeconds)
        co_return AuthSession(*m_session);  // a copy: QCoro 0.8 moves from an lvalue it is given
    // The refresh failed but kept the session: the old token still serves until it expires.
    if (m_session && m_session->expiresAt > m_now())
        co_return AuthSession(*m_session);  // a copy: QCoro 0.8 moves from an lvalue it is given
    co_return whyNoSession();
}

QCoro::Task<Result<AuthSession>> AuthClient::sessionAfterRefusal(QString refusedAccessToken)
{
    co_await ensureLoaded();
    if (m_refreshing) {
        co_await qCoro(this, &AuthClient::refreshFinished);
    } else if (m_session && m_session->accessToken == refusedAccessToken) {
        co_await refresh();
    }
    if (m_session && m_session->accessToken != refusedAccessToken)
        co_return AuthSession(*m_session);  // a copy: QCoro 0.8 moves from an lvalue it is given
    co_return whyNoSession();
}

BackendError AuthClient::whyNoSession() const
{
    if (!m_session && m_ended)
        return BackendError::sessionEnded();
    if (m_lastRefreshError)
        return *m_lastRefreshError;
    return BackendError::noSession();
}

BackendError AuthClient::storageUnreadable(int keychainStatus)
{
    BackendError e;
    e.kind = BackendError::Kind::Keychain;
    e.message = ConnectionProblem::keyringMessage(keychainStatus);
    return e;
}

QCoro::Task<Result<AuthSession>> AuthClient::refresh()
{
    m_refreshing = true;
    m_lastRefreshError.reset();
    const QString refreshToken = m_session->refreshToken;

    QNetworkRequest req = request(QStringLiteral("/token"));
    QUrl url = req.url();
    url.setQuery(QStringLiteral("grant_type=refresh_token"));
    req.setUrl(url);
    req.setRawHeader("Authorization", "Bearer " + m_config.apiKey().toUtf8());
    QJsonObject body;
    body.insert(QLatin1String("refresh_token"), refreshToken);
    const HttpResponse r = co_await HttpTransport::send(m_network, req, "POST", jsonBody(body));

    Result<AuthSession> result = BackendError::noSession();
    if (r.isSuccess()) {
        if (auto fresh = AuthSession::fromJson(r.body, m_now())) {
            // A sign-in or sign-out while the refresh was out replaced the
            // session it refreshed: that one stands.
            if (m_session && m_session->refreshToken == refreshToken)
                co_await adopt(*fresh);
            result = *fresh;
        } else {
            m_lastRefreshError = BackendError::decode();
            result = *m_lastRefreshError;
        }
    } else {
        const BackendError error = r.error();
        m_lastRefreshError = error;
        result = error;
        // Only the auth server saying the session is gone ends it; a network
        // failure or a 5xx keeps it for the next try.
        if (endsSession(error) && m_session && m_session->refreshToken == refreshToken) {
            m_ended = true;
            co_await forget();
            // Still ours only if no sign-in came while the storage was written.
            if (m_ended)
                Q_EMIT sessionEnded();
        }
    }
    m_refreshing = false;
    Q_EMIT refreshFinished();
    co_return result;
}

bool AuthClient::endsSession(const BackendError &error)
{
    if (error.kind != BackendError::Kind::Http || error.httpStatus >= 500)
        return false;
    static const QStringList gone {QStringLiteral("refresh_token_not_found"),
                                   QStringLiteral("refresh_token_already_used"),
                                   QStringLiteral("session_not_found"),
                                   QStringLiteral("session_expired"),
                                   QStringLiteral("user_not_found"),
                                   QStringLiteral("user_banned"),
                                   QStringLiteral("invalid_grant")};
    return gone.contains(error.code);
}

QCoro::Task<Result<AuthSession>> AuthClient::verifyOtp(QString tokenHash)
{
    QNetworkRequest req = request(QStringLiteral("/verify"));
    req.setRawHeader("Authorization", "Bearer " + m_config.apiKey().toUtf8());
    QJsonObject body;
    body.insert(QLatin1String("type"), QStringLiteral("magiclink"));
    body.insert(QLatin1String("token_hash"), tokenHash);
    const HttpResponse r = co_await HttpTransport::send(m_network, req, "POST", jsonBody(body));
    if (!r.isSuccess())
        co_return r.error();
    auto session = AuthSession::fromJson(r.body, m_now());
    if (!session)
        co_return BackendError::decode();
    co_await ensureLoaded();
    co_await adopt(*session);
    co_return *session;
}

QCoro::Task<VoidResult> AuthClient::signOut(SignOutScope scope)
{
    auto current = co_await session();
    VoidResult result = Done {};
    if (current) {
        QNetworkRequest req = request(QStringLiteral("/logout"));
        QUrl url = req.url();
        const char *names[] = {"local", "global", "others"};
        url.setQuery(QStringLiteral("scope=") + QLatin1String(names[static_cast<int>(scope)]));
        req.setUrl(url);
        req.setRawHeader("Authorization", "Bearer " + current->accessToken.toUtf8());
        const HttpResponse r = co_await HttpTransport::send(m_network, req, "POST", QByteArray());
        // 401, 403 and 404 mean the session is gone already: that is what we wanted.
        if (!r.isSuccess() && r.status != 401 && r.status != 403 && r.status != 404)
            result = r.error();
    } else if (current.error().kind != BackendError::Kind::NoSession
               && current.error().kind != BackendError::Kind::SessionEnded) {
        result = current.error();
    }
    if (scope != SignOutScope::Others)
        co_await forget();
    co_return result;
}

QCoro::Task<void> AuthClient::adopt(AuthSession session)
{
    m_session = session;
    m_loaded = true;
    m_storageUnreadable = false;
    m_ended = false;
    // A failed keychain write leaves the session usable for this run; it is
    // simply not there after a restart.
    co_await m_storage->store(m_config.sessionStorageKey(), session.toJson());
    Q_EMIT sessionChanged();
}

QCoro::Task<void> AuthClient::forget()
{
    const bool had = m_session.has_value();
    m_session.reset();
    m_loaded = true;
    m_storageUnreadable = false;
    // When the item could not be removed, the storage stays the truth: the next
    // caller reads it again rather than believing the session is gone.
    const auto removeFailure = co_await m_storage->remove(m_config.sessionStorageKey());
    if (removeFailure)
        m_loaded = false;
    if (had)
        Q_EMIT sessionChanged();
}
