#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

// The pure formatting helpers of the board: sizes, relative dates,
// expiry texts and duration labels, in the program's language (context
// "NodeFormatting" in the catalogues); numbers inside are plain decimals.
namespace NodeFormatting {

struct Expiry {
    QString text;
    bool isExpired = false;
    bool isUrgent = false;
    bool operator==(const Expiry &) const = default;
};

// The locale the relative dates and numbers are shown in: the language's,
// made the default as the program starts (Language::install).
QLocale displayLocale();

// "" below 1 byte or without a size; "512 B"; "1.5 KB"; "1.0 MB" (no larger unit).
QString sizeText(std::optional<qint64> bytes);

// "방금 전", "N분 전", "N시간 전", "N일 전", then the abbreviated month and day
// in `locale` (for Korean "12월 11일"), in the local time zone.
QString relativeCreated(const std::optional<QDateTime> &created, const QDateTime &now,
                        const QLocale &locale = displayLocale());

// "만료됨", "N분 후 만료", "N시간 후 만료" (urgent), "N일 후 만료".
Expiry expiry(const std::optional<QDateTime> &expiresAt, const QDateTime &now);

// The same two on instants as milliseconds since the epoch, for the view
// models of a whole board: a QDateTime costs more than the rule.
QString relativeCreatedMSecs(std::optional<qint64> created, qint64 now, const QLocale &locale = displayLocale());
Expiry expiryMSecs(std::optional<qint64> expiresAt, qint64 now);

// The longest title a card is given by the text upload and the editor, in UTF-16 units.
constexpr qsizetype kTitleLimit = 20;

// At most `limit` UTF-16 units, never cutting a character (grapheme) in half.
QString truncatedUTF16(const QString &text, qsizetype limit);

// "1시간 미만", "N시간", "N일", "N주", "N개월".
QString durationLabel(qint64 hours);

// A card's timestamp text as a date (Timestamp::parse); none when absent or unreadable.
std::optional<QDateTime> parseDate(const std::optional<QString> &text);
// The same reading as milliseconds since the epoch.
std::optional<qint64> parseMSecs(const std::optional<QString> &text);
std::optional<qint64> parseMSecs(const QString &text);
// A UTC date of milliseconds since the epoch; none for none.
std::optional<QDateTime> dateOf(std::optional<qint64> msecs);

}  // namespace NodeFormatting
