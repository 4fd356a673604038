#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// A row of table "boards" (one per user).
struct BoardDTO {
    QString id;
    QString userId;
    std::optional<QString> title;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    bool operator==(const BoardDTO &) const = default;

    static std::optional<BoardDTO> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
};
