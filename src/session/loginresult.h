#pragma once

#include "backend/userdto.h"

#include <QString>

// The outcome of a PIN sign-in: the user's row, or the message to show and
// the machine-readable failure code.
struct LoginResult {
    bool isSuccess = false;
    UserDTO user;
    QString message;
    QString code;

    static LoginResult success(UserDTO user) { return {true, std::move(user), {}, {}}; }
    static LoginResult failure(QString message, QString code)
    {
        return {false, {}, std::move(message), std::move(code)};
    }
};

// The outcome of re-checking the PIN of the signed-in user.
struct PinVerifyOutcome {
    enum class Kind { Wrong, Locked, Failed, Verified };
    Kind kind = Kind::Failed;
    qint64 remainingAttempts = 0;  // Wrong
    qint64 remainingMinutes = 0;  // Locked
    QString message;  // Failed

    static PinVerifyOutcome wrong(qint64 n) { return {Kind::Wrong, n, 0, {}}; }
    static PinVerifyOutcome locked(qint64 m) { return {Kind::Locked, 0, m, {}}; }
    static PinVerifyOutcome failed(QString message) { return {Kind::Failed, 0, 0, std::move(message)}; }
    static PinVerifyOutcome verified() { return {Kind::Verified, 0, 0, {}}; }

    bool operator==(const PinVerifyOutcome &) const = default;
};
