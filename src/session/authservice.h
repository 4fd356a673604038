#pragma once

#include "loginresult.h"
#include "pinloginresponse.h"

#include <QCoreApplication>
#include <qcoro/qcorotask.h>

#include <optional>

class AppSettings;
class BackendClient;

// Proves who the user is: PIN sign-in through the "pin-login" server
// function, the restore of an earlier session, and the re-check of the PIN
// through "verify_user_pin". Keeps no state; the session lives in the client.
class AuthService {
public:
    AuthService(BackendClient *client, AppSettings *settings);

    QCoro::Task<LoginResult> login(QString username, QString pin);
    QCoro::Task<std::optional<UserDTO>> restoreSession();
    QCoro::Task<PinVerifyOutcome> verifyPin(QString pin);

    static QString loginFailureMessage(const PinLoginResponse &response);
    static std::optional<QString> outcomeMessage(const PinVerifyOutcome &outcome);

    // Exactly four user-perceived characters, each numeric (full-width digits too).
    static bool isAcceptablePin(const QString &pin);
    static QString trimmedUsername(const QString &username);

    static QString generalLoginFailure();
    static QString generalVerifyFailure();

    BackendClient *client() const { return m_client; }
    AppSettings *settings() const { return m_settings; }

private:
    BackendClient *m_client;
    AppSettings *m_settings;

    // Its texts' context in the catalogues.
    Q_DECLARE_TR_FUNCTIONS(AuthService)
};
