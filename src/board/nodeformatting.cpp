#include "nodeformatting.h"

#include "backend/timestamp.h"
#include "common/texts.h"

#include <QTextBoundaryFinder>

#include <cstdio>

namespace NodeFormatting {

namespace {
// A number inside a Korean text: plain decimal, no group separators.
QString number(qint64 n)
{
    static const QLocale locale = [] {
        QLocale l = displayLocale();
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l;
    }();
    return locale.toString(n);
}

// A counted text: the pattern with its number.
QString counted(const char *pattern, qint64 n)
{
    return cvTr(pattern).arg(number(n));
}

// Abbreviated month name and day number in the locale's own order.
QString monthAndDay(int month, int day, const QLocale &locale)
{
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
    char text[64];
    std::snprintf(text, sizeof text, "%.1f%s", double(n) / unit, suffix);
    return QString::fromLatin1(text);
}
}  // namespace

const QLocale &displayLocale()
{
    // Made once and lent: every row's relative date asks for it.
    static const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
    return korean;
}

QString sizeText(std::optional<qint64> bytes)
{
    if (!bytes || *bytes < 1)
        return QString();
    const qint64 n = *bytes;
    if (n <= 1023)
        return QString::number(n) + QStringLiteral(" B");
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
    static const QString justNow = cvTr("방금 전");
    if (minutes < 1)
        return justNow;
    if (minutes <= 59)
        return counted("%1분 전", minutes);
    if (hours <= 23)
        return counted("%1시간 전", hours);
    if (days <= 6)
        return counted("%1일 전", days);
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
    static const QString expired = cvTr("만료됨");
    if (remainingMs <= 0)
        return {expired, true, false};
    const qint64 minutes = remainingMs / 60000;
    const qint64 hours = remainingMs / 3600000;
    const qint64 days = remainingMs / 86400000;
    if (minutes <= 59)
        return {counted("%1분 후 만료", std::max<qint64>(minutes, 1)), false, true};
    if (hours <= 23)
        return {counted("%1시간 후 만료", hours), false, true};
    return {counted("%1일 후 만료", days), false, false};
}

QString truncatedUTF16(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    if (limit <= 0)
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(limit);
    qsizetype position = limit;
    if (!finder.isAtBoundary()) {
        position = finder.toPreviousBoundary();
        if (position < 0)
            position = 0;
    }
    return text.left(position);
}

QString durationLabel(qint64 hours)
{
    if (hours < 1)
        return cvTr("1시간 미만");
    if (hours >= 720)
        return cvTr("%1개월").arg(number(hours / 720));
    if (hours >= 168)
        return cvTr("%1주").arg(number(hours / 168));
    if (hours >= 24)
        return cvTr("%1일").arg(number(hours / 24));
    return cvTr("%1시간").arg(number(hours));
}

std::optional<qint64> parseMSecs(const QString &text)
{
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
    return QDateTime::fromMSecsSinceEpoch(*msecs, Qt::UTC);
}

std::optional<QDateTime> parseDate(const std::optional<QString> &text)
{
    return dateOf(parseMSecs(text));
}

}  // namespace NodeFormatting
