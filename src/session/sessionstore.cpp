/*
 * Keeps who is signed in and the state the sign-in form shows. The constructor loads the welcome
 * and enrolment flags, arms the restore retry timer and listens for the client ending the session.
 * restore, signIn, signOut and the session-ended handler all go through setUser, which decides
 * whether userSwitched or userReplacedAfterSessionEnded follows userChanged. A successful restore
 * or sign-in writes the user's id and tier to the shared settings, and every sign-out clears them.
 */
#include "sessionstore.h"

#include "backend/backendclient.h"
#include "backend/sessionstorage.h"
#include "common/appsettings.h"

#include <QPointer>

#include <algorithm>

namespace Keys {
const QString lastUsername = QStringLiteral("cv.lastUsername");
const QString hasSeenWelcome = QStringLiteral("cv.hasSeenWelcome");
const QString biometricEnrolled = QStringLiteral("cv.biometricEnrolled");
const QString biometricDeclined = QStringLiteral("cv.biometricDeclined");
// The same key AuthService::restoreSession reads; only a successful signIn here removes it.
const QString proofSessionPending = QStringLiteral("cv.proofSessionPending");
const QString sharedUserId = QStringLiteral("cv.shared.userId");
const QString sharedTier = QStringLiteral("cv.shared.tier");
}  // namespace Keys

SessionStore::SessionStore(AuthService auth, AppSettings *settings, SessionStorage *quickLogin,
                           BiometricAvailability biometricAvailable, QObject *parent)
    : QObject(parent),
      m_auth(std::move(auth)),
      m_settings(settings),
      m_quickLogin(quickLogin),
      m_biometricAvailable(std::move(biometricAvailable))
{
    m_hasSeenWelcome = m_settings->boolValue(Keys::hasSeenWelcome);
    m_biometricEnrolled = m_settings->boolValue(Keys::biometricEnrolled);
    m_restoreRetry.setSingleShot(true);
    // Each timeout starts a fresh restore whose task is not awaited.
    connect(&m_restoreRetry, &QTimer::timeout, this, [this] { restore(); });
    if (BackendClient *client = m_auth.client())
        connect(&client->auth(), &AuthClient::sessionEnded, this, &SessionStore::onSessionEnded);
}

QString SessionStore::sessionEndedMessage()
{
    return BackendError::sessionEnded().message;
}

void SessionStore::setUser(std::optional<UserDTO> user, Leaving leaving)
{
    if (m_user == user)
        return;
    if (user)
        m_restoreRetry.stop();  // signed in: nothing left to restore
    // Traced: A is signed in and the server ends it, so left is true with SessionEnded and A is
    // remembered, but no switch is signalled. If B then signs in, left is false since nobody was
    // signed in, and replaced is true; if A signs in again, replaced is false. Either way the
    // remembered id is dropped.
    const bool left = m_user && (!user || user->id != m_user->id);
    const bool switched = left && leaving == Leaving::ByChoice;
    if (left && leaving == Leaving::SessionEnded)
        m_userWhoseSessionEnded = m_user->id;
    bool replaced = false;
    if (user && m_userWhoseSessionEnded) {
        replaced = *m_userWhoseSessionEnded != user->id;
        m_userWhoseSessionEnded.reset();
    }
    m_user = std::move(user);
    Q_EMIT userChanged();
    if (switched)
        Q_EMIT userSwitched();
    if (replaced)
        Q_EMIT userReplacedAfterSessionEnded();
}

void SessionStore::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void SessionStore::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    Q_EMIT errorMessageChanged();
}

void SessionStore::publishShared(const UserDTO &user)
{
    if (QSettings *shared = m_settings->shared()) {
        shared->setValue(Keys::sharedUserId, user.id);
        shared->setValue(Keys::sharedTier, user.tier);
        shared->sync();
    }
}

QCoro::Task<void> SessionStore::restore()
{
    // The store may be destroyed during a wait; after each wait nothing is touched unless self is
    // still set.
    QPointer<SessionStore> self(this);
    if (!m_user) {
        const auto row = co_await m_auth.restoreSession();
        if (!self)
            co_return;
        if (row) {
            setUser(*row);
            m_settings->standard().setValue(Keys::lastUsername, row->username);
            m_settings->standard().sync();
            publishShared(*row);
        } else if (!m_user && m_auth.client()->auth().isStorageUnreadable()) {
            scheduleRestoreRetry();
        }
    }
    // Cleared after the first attempt whether or not anyone was restored, so later retries leave
    // this flag alone.
    if (m_isRestoringSession) {
        m_isRestoringSession = false;
        Q_EMIT isRestoringSessionChanged();
    }
}

void SessionStore::scheduleRestoreRetry()
{
    if (m_retryIntervals.isEmpty() || m_restoreRetry.isActive())
        return;
    // The step grows on every call and never resets, and the last interval repeats: with the
    // default list the sixth and later waits are all 60000 ms.
    const int step = std::min(m_retryStep++, int(m_retryIntervals.size()) - 1);
    m_restoreRetry.start(m_retryIntervals.at(step));
}

QCoro::Task<bool> SessionStore::signIn(QString username, QString pin, bool suppressBiometricOffer)
{
    QPointer<SessionStore> self(this);
    setLoading(true);
    setErrorMessage(std::nullopt);
    const QString name = AuthService::trimmedUsername(username);

    const LoginResult result = co_await m_auth.login(name, pin);
    // If the store is gone, the result is returned without touching any member.
    if (!self)
        co_return result.isSuccess;
    if (!result.isSuccess) {
        m_lastLoginFailureCode = result.code;
        setErrorMessage(result.message);
    } else {
        setUser(result.user);
        m_lastLoginFailureCode.reset();
        m_settings->standard().remove(Keys::proofSessionPending);
        m_settings->standard().setValue(Keys::lastUsername, name);
        m_settings->standard().sync();
        publishShared(result.user);
        // The offer keeps the trimmed name and the PIN as typed.
        if (!suppressBiometricOffer)
            offerBiometricIfEligible(name, pin);
    }
    setLoading(false);
    co_return result.isSuccess;
}

QCoro::Task<void> SessionStore::signOut()
{
    QPointer<SessionStore> self(this);
    // The server-side sign-out is awaited first; local state is cleared whatever it returned.
    co_await m_auth.client()->auth().signOut(SignOutScope::Global);
    if (!self)
        co_return;
    signedOutHere();
    setErrorMessage(std::nullopt);
}

void SessionStore::signedOutHere(Leaving leaving)
{
    setUser(std::nullopt, leaving);
    if (QSettings *shared = m_settings->shared()) {
        shared->remove(Keys::sharedUserId);
        shared->remove(Keys::sharedTier);
        shared->sync();
    }
    // Nothing in this file sets it back to false.
    m_biometricAutoTriggerSuppressed = true;
}

void SessionStore::onSessionEnded()
{
    // Also when nobody is signed in yet: a session restored at launch that
    // the server no longer knows is said on the sign-in form all the same.
    signedOutHere(Leaving::SessionEnded);
    setErrorMessage(sessionEndedMessage());
    Q_EMIT sessionEnded();
}

void SessionStore::offerBiometricIfEligible(const QString &username, const QString &pin)
{
    // No availability function, a false answer, an existing enrolment or an earlier refusal means
    // no offer.
    if (!m_biometricAvailable || !m_biometricAvailable() || m_biometricEnrolled
        || m_settings->boolValue(Keys::biometricDeclined))
        return;
    m_pendingEnrollUsername = username;
    m_pendingEnrollPin = pin;
    // A repeated offer replaces the stored name and PIN but emits only when the flag first turns
    // on.
    if (!m_pendingBiometricOffer) {
        m_pendingBiometricOffer = true;
        Q_EMIT pendingBiometricOfferChanged();
    }
}

void SessionStore::declineBiometricOffer()
{
    m_settings->standard().setValue(Keys::biometricDeclined, true);
    m_settings->standard().sync();
    m_pendingEnrollUsername.reset();
    m_pendingEnrollPin.reset();
    if (m_pendingBiometricOffer) {
        m_pendingBiometricOffer = false;
        Q_EMIT pendingBiometricOfferChanged();
    }
}

// Saved on every call; the signal fires only when the value changes.
void SessionStore::setBiometricEnrolled(bool enrolled)
{
    m_settings->standard().setValue(Keys::biometricEnrolled, enrolled);
    m_settings->standard().sync();
    if (m_biometricEnrolled != enrolled) {
        m_biometricEnrolled = enrolled;
        Q_EMIT biometricEnrolledChanged();
    }
}

void SessionStore::forgetEarlierEnrolment()
{
    if (!m_biometricEnrolled)
        return;
    m_quickLogin->remove(quickLoginCredentialKey());
    setBiometricEnrolled(false);
}
