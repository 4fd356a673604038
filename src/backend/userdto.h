/*
 * Holds one user's fields as strings, with the nullable ones as optionals; the defaulted ==
 * compares every member, and fromJson/toJson convert to and from JSON.
 */
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// A row of table "users".
struct UserDTO {
    QString id;
    std::optional<QString> email;
    QString username;
    QString tier;
    std::optional<QString> tierExpiredAt;
    std::optional<QString> tierDowngradeGraceUntil;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    bool operator==(const UserDTO &) const = default;

    static std::optional<UserDTO> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
};
