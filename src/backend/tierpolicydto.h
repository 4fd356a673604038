/*
 * Declares the record for one plan's limits, converted by fromJson and toJson. Optional members
 * are columns that may be null or missing, and == compares every member.
 */
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A row of table "tier_policies" (one per plan).
struct TierPolicyDTO {
    QString id;
    QString tier;
    qint64 maxActiveNodes = 0;
    QList<qint64> availableDurations;
    qint64 reactivationWindowDays = 0;
    std::optional<qint64> maxFileSizeMb;
    std::optional<QStringList> allowedFileTypes;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    bool operator==(const TierPolicyDTO &) const = default;

    static std::optional<TierPolicyDTO> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
};
