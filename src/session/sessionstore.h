#pragma once

#include "authservice.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

#include <optional>

class AppSettings;
class SessionStorage;

// Who is signed in. Restores the session of an earlier run, signs in with
// username and PIN, signs out, remembers the last username and publishes the
// user's id and tier to the shared suite. Every observable field announces its
// changes through its signal.
class SessionStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY userChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool isRestoringSession READ isRestoringSession NOTIFY isRestoringSessionChanged)
    Q_PROPERTY(bool hasSeenWelcome READ hasSeenWelcome CONSTANT)
    Q_PROPERTY(bool biometricEnrolled READ biometricEnrolled NOTIFY biometricEnrolledChanged)
    Q_PROPERTY(bool pendingBiometricOffer READ pendingBiometricOffer NOTIFY pendingBiometricOfferChanged)
public:
    // Whether biometric quick login can be offered. This desktop has none:
    // without an answer it is never offered (a test gives its own).
    using BiometricAvailability = std::function<bool()>;

    // `quickLogin` holds the quick-login credential an earlier enrolment may
    // have left; it is only ever removed from there.
    SessionStore(AuthService auth, AppSettings *settings, SessionStorage *quickLogin,
                 BiometricAvailability biometricAvailable = {}, QObject *parent = nullptr);

    // The item of `quickLogin` that holds the credential.
    static QString quickLoginCredentialKey() { return QStringLiteral("credential"); }

    const std::optional<UserDTO> &user() const { return m_user; }
    bool isSignedIn() const { return m_user.has_value(); }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    bool isRestoringSession() const { return m_isRestoringSession; }
    const std::optional<QString> &lastLoginFailureCode() const { return m_lastLoginFailureCode; }
    bool hasSeenWelcome() const { return m_hasSeenWelcome; }
    bool biometricEnrolled() const { return m_biometricEnrolled; }
    bool pendingBiometricOffer() const { return m_pendingBiometricOffer; }
    bool biometricAutoTriggerSuppressed() const { return m_biometricAutoTriggerSuppressed; }
    const std::optional<QString> &pendingEnrollUsername() const { return m_pendingEnrollUsername; }
    const std::optional<QString> &pendingEnrollPin() const { return m_pendingEnrollPin; }

    AuthService &auth() { return m_auth; }

    // Restores the session of an earlier run. When the keyring could not be
    // read (locked, or its service not started yet at login), it is asked
    // again after each of the retry intervals in turn (the last one repeats)
    // until it answers or someone signs in.
    QCoro::Task<void> restore();
    void setRestoreRetryIntervals(QList<int> milliseconds) { m_retryIntervals = std::move(milliseconds); }
    QCoro::Task<bool> signIn(QString username, QString pin, bool suppressBiometricOffer = false);
    QCoro::Task<void> signOut();

    void offerBiometricIfEligible(const QString &username, const QString &pin);
    void declineBiometricOffer();

    // The sign-in form takes an old message away once the username is edited.
    void clearErrorMessage() { setErrorMessage(std::nullopt); }

    // The root view records that no quick-login credential is enrolled.
    void setBiometricEnrolled(bool enrolled);
    // Removes the credential an earlier enrolment left, if one is recorded,
    // and records that none is enrolled. The keyring's answer, not-found
    // included, is not waited for: there is nothing the user could do.
    void forgetEarlierEnrolment();

    // The line the sign-in form shows after the server ended the session.
    static QString sessionEndedMessage();

Q_SIGNALS:
    void userChanged();
    // A signed-in user left: signed out, or another user signed in. Nobody
    // becoming someone (a restored session, a first sign-in) is no switch:
    // what was gathered meanwhile stays. A session the server ended is no
    // switch yet either: the same user signing in again finds what they
    // left; another user signing in is `userReplacedAfterSessionEnded`.
    void userSwitched();
    // Someone other than the user whose session the server ended signed in:
    // what that user left waiting is not theirs.
    void userReplacedAfterSessionEnded();
    // The server ended the session: the user is signed out as by a sign-out
    // and the error message says so.
    void sessionEnded();
    void isLoadingChanged();
    void errorMessageChanged();
    void isRestoringSessionChanged();
    void biometricEnrolledChanged();
    void pendingBiometricOfferChanged();

private:
    enum class Leaving { ByChoice, SessionEnded };
    void setUser(std::optional<UserDTO> user, Leaving leaving = Leaving::ByChoice);
    // What a sign-out leaves behind on this side, however it came about.
    void signedOutHere(Leaving leaving = Leaving::ByChoice);
    void onSessionEnded();
    void setLoading(bool loading);
    void setErrorMessage(std::optional<QString> message);
    void publishShared(const UserDTO &user);
    void scheduleRestoreRetry();

    AuthService m_auth;
    AppSettings *m_settings;
    SessionStorage *m_quickLogin;
    BiometricAvailability m_biometricAvailable;

    std::optional<UserDTO> m_user;
    // Whose session the server ended, until someone signs in.
    std::optional<QString> m_userWhoseSessionEnded;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    bool m_isRestoringSession = true;
    std::optional<QString> m_lastLoginFailureCode;
    bool m_hasSeenWelcome = false;
    bool m_biometricEnrolled = false;
    bool m_pendingBiometricOffer = false;
    std::optional<QString> m_pendingEnrollUsername;
    std::optional<QString> m_pendingEnrollPin;
    bool m_biometricAutoTriggerSuppressed = false;
    QTimer m_restoreRetry;
    QList<int> m_retryIntervals {2'000, 5'000, 15'000, 30'000, 60'000};
    int m_retryStep = 0;
};
