/*
 * Pure text helpers for card metadata. Each helper works from integer milliseconds or bytes and
 * cuts its values toward zero before choosing a unit. The QDateTime entry points only convert to
 * milliseconds and call the MSecs versions, so both give the same text. User-facing words come
 * from the translation catalogue under the "NodeFormatting" context. truncatedUTF16 finds grapheme
 * boundaries with QTextBoundaryFinder.
 */
#include "nodeformatting.h"

#include "backend/timestamp.h"

#include <QCoreApplication>
#include <QTextBoundaryFinder>

#include <cstdio>

namespace NodeFormatting {

namespace {
// Abbreviated month name and day number in the locale's own order.
QString monthAndDay(int month, int day, const QLocale &locale)
{
    // Korean, Japanese and Chinese use numerals with their own month and day signs, English and C
    // put the month first, and every other language puts the day first.
    switch (locale.language()) {
    case QLocale::Korean:  // 12월 11일
        return QString::number(month) + QStringLiteral("월 ") + QString::number(day) + QStringLiteral("일");
    case QLocale::Japanese:
    case QLocale::Chinese:
        return QString::number(month) + QStringLiteral("月") + QString::number(day) + QStringLiteral("日");
    case QLocale::English:
    case QLocale::C:  // Dec 11
        return locale.monthName(month, QLocale::ShortFormat) + QLatin1Char(' ') + QString::number(day);
    default:
        return QString::number(day) + QLatin1Char(' ') + locale.monthName(month, QLocale::ShortFormat);
    }
}

// n / unit with one decimal, as C's "%.1f" writes it (1280 B gives 1.2 KB).
QString oneDecimal(qint64 n, double unit, const char *suffix)
{
    // 64 bytes leaves ample room for any qint64 divided by 1024 or more, plus the suffix.
    char text[64];
    std::snprintf(text, sizeof text, "%.1f%s", double(n) / unit, suffix);
    return QString::fromLatin1(text);
}
}  // namespace

QLocale displayLocale()
{
    // The language's locale, made the default as the program starts.
    return QLocale();
}

QString sizeText(std::optional<qint64> bytes)
{
    // Zero, negative and absent sizes all give an empty string.
    if (!bytes || *bytes < 1)
        return QString();
    const qint64 n = *bytes;
    if (n <= 1023)
        return QString::number(n) + QStringLiteral(" B");
    // 1536 bytes gives "1.5 KB"; 3145728 bytes gives "3.0 MB". Megabytes is the largest unit, so 2
    // GiB shows as "2048.0 MB".
    if (n < 1048576)
        return oneDecimal(n, 1024.0, " KB");
    return oneDecimal(n, 1048576.0, " MB");
}

QString relativeCreated(const std::optional<QDateTime> &created, const QDateTime &now, const QLocale &locale)
{
    if (!created)
        return QString();
    return relativeCreatedMSecs(created->toMSecsSinceEpoch(), now.toMSecsSinceEpoch(), locale);
}

QString relativeCreatedMSecs(std::optional<qint64> created, qint64 now, const QLocale &locale)
{
    if (!created)
        return QString();
    // Whole seconds, minutes, hours, days, each cut toward zero.
    const qint64 elapsedMs = now - *created;
    const qint64 minutes = elapsedMs / 60000;
    const qint64 hours = elapsedMs / 3600000;
    const qint64 days = elapsedMs / 86400000;
    if (minutes < 1)
        return QCoreApplication::translate("NodeFormatting", "방금 전");
    if (minutes <= 59)
        return QCoreApplication::translate("NodeFormatting", "%n분 전", nullptr, int(minutes));
    if (hours <= 23)
        return QCoreApplication::translate("NodeFormatting", "%n시간 전", nullptr, int(hours));
    // Exactly 7 days (604800000 ms) gives days 7, so the calendar date is shown from there on.
    if (days <= 6)
        return QCoreApplication::translate("NodeFormatting", "%n일 전", nullptr, int(days));
    // The calendar day in the local time zone.
    const QDate date = QDateTime::fromMSecsSinceEpoch(*created, Qt::UTC).toLocalTime().date();
    return monthAndDay(date.month(), date.day(), locale);
}

Expiry expiry(const std::optional<QDateTime> &expiresAt, const QDateTime &now)
{
    if (!expiresAt)
        return {};
    return expiryMSecs(expiresAt->toMSecsSinceEpoch(), now.toMSecsSinceEpoch());
}

Expiry expiryMSecs(std::optional<qint64> expiresAt, qint64 now)
{
    if (!expiresAt)
        return {};
    const qint64 remainingMs = *expiresAt - now;
    // Exactly at `now` counts as expired. The struct's flags are, in order, isExpired and
    // isUrgent.
    if (remainingMs <= 0)
        return {QCoreApplication::translate("NodeFormatting", "만료됨"), true, false};
    const qint64 minutes = remainingMs / 60000;
    const qint64 hours = remainingMs / 3600000;
    const qint64 days = remainingMs / 86400000;
    // Urgent covers everything under 24 hours. 30 s left shows 1 minute, and 5 h left shows 5
    // hours. From 24 h on, whole days are shown without urgency, so 47 h shows 1 day.
    if (minutes <= 59) {
        // Under a minute left still reads "1분".
        const int shown = minutes < 1 ? 1 : int(minutes);
        return {QCoreApplication::translate("NodeFormatting", "%n분 후 만료", nullptr, shown), false, true};
    }
    if (hours <= 23)
        return {QCoreApplication::translate("NodeFormatting", "%n시간 후 만료", nullptr, int(hours)), false, true};
    return {QCoreApplication::translate("NodeFormatting", "%n일 후 만료", nullptr, int(days)), false, false};
}

QString truncatedUTF16(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    // Reached only when the text is longer than the limit, so a limit of zero or less on non-empty
    // text gives an empty string.
    if (limit <= 0)
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(limit);
    qsizetype position = limit;
    if (!finder.isAtBoundary()) {
        // Steps back to where the grapheme containing `limit` starts. For example, with limit 5 in
        // a text whose units 4 and 5 are one surrogate pair, the result keeps 4 units. If there is
        // no earlier boundary (-1), the result is empty.
        position = finder.toPreviousBoundary();
        if (position < 0)
            position = 0;
    }
    return text.left(position);
}

QString durationLabel(qint64 hours)
{
    // The counts are worked out before the calls: the catalogue's source
    // reader stalls on arithmetic inside a translate() call.
    if (hours < 1)
        return QCoreApplication::translate("NodeFormatting", "1시간 미만");
    // 720 hours counts as a month and 168 hours as a week. For example, 1500 h gives 2 months, 200
    // h gives 1 week, and 30 h gives 1 day.
    const int months = int(hours / 720);
    const int weeks = int(hours / 168);
    const int days = int(hours / 24);
    if (months >= 1)
        return QCoreApplication::translate("NodeFormatting", "%n개월", nullptr, months);
    if (weeks >= 1)
        return QCoreApplication::translate("NodeFormatting", "%n주", nullptr, weeks);
    if (days >= 1)
        return QCoreApplication::translate("NodeFormatting", "%n일", nullptr, days);
    return QCoreApplication::translate("NodeFormatting", "%n시간", nullptr, int(hours));
}

std::optional<qint64> parseMSecs(const QString &text)
{
    // Delegates to Timestamp::parseMSecs, so the accepted formats are that function's.
    return Timestamp::parseMSecs(text);
}

std::optional<qint64> parseMSecs(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return parseMSecs(*text);
}

std::optional<QDateTime> dateOf(std::optional<qint64> msecs)
{
    if (!msecs)
        return std::nullopt;
    // Always UTC, so the result is independent of the machine's time zone until it is converted
    // for display.
    return QDateTime::fromMSecsSinceEpoch(*msecs, Qt::UTC);
}

std::optional<QDateTime> parseDate(const std::optional<QString> &text)
{
    return dateOf(parseMSecs(text));
}

}  // namespace NodeFormatting
