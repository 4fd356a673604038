#pragma once

#include "backend/userdto.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The answer of the "pin-login" server function (camelCase keys).
struct PinLoginResponse {
    bool success = false;
    std::optional<QString> tokenHash;
    std::optional<UserDTO> user;
    std::optional<QString> code;
    std::optional<qint64> remainingAttempts;
    std::optional<qint64> remainingMinutes;
    std::optional<qint64> maxAttempts;
    std::optional<qint64> lockoutMinutes;

    // Fails without "success" or when a present member has the wrong type.
    static std::optional<PinLoginResponse> fromJson(const QByteArray &json);
};

// The answer of the "verify_user_pin" database function (snake_case keys).
struct VerifyPinResponse {
    bool success = false;
    std::optional<QString> code;
    std::optional<qint64> remainingAttempts;
    std::optional<qint64> remainingMinutes;

    static std::optional<VerifyPinResponse> fromJson(const QJsonValue &value);
};
