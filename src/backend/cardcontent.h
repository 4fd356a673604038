#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// The JSON object kept in a card's "content" column. Older cards hold a bare
// JSON string there, which reads as the text of a text card.
struct CardContent {
    std::optional<QString> text;
    std::optional<QString> fileName;
    std::optional<QString> fileType;
    std::optional<QString> memo;

    bool operator==(const CardContent &) const = default;

    static std::optional<CardContent> fromJson(const QJsonValue &value);
    // Always the object shape, holding only the present members.
    QJsonObject toJson() const;
};
