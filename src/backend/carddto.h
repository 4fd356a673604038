/*
 * Holds one card row as plain members. The std::optional members stand for columns that may be
 * null or missing. The defaulted == compares every member, so two cards are equal only when all
 * their columns match.
 */
#pragma once

#include "cardcontent.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// A row of table "cards" (a node of the board).
struct CardDTO {
    QString id;
    QString boardId;
    QString type;  // "file" or "text"
    QString title;
    std::optional<CardContent> content;
    std::optional<QString> fileUrl;
    std::optional<QString> thumbnailUrl;
    std::optional<qint64> fileSize;
    std::optional<QString> fileType;
    QString expiresAt;
    bool isActive = false;
    std::optional<QString> archivedAt;
    std::optional<QString> permanentDeleteAt;
    qint64 reactivationCount = 0;
    std::optional<QString> lastReactivatedAt;
    bool autoExpiredDueToDowngrade = false;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    bool operator==(const CardDTO &) const = default;

    static std::optional<CardDTO> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
};
