#include "nodeformatting.h"

#include "recentresults.h"

#include "backend/timestamp.h"
#include "common/texts.h"

#include <QTextBoundaryFinder>

#include <charconv>
#include <ctime>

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

// The last text made from one pattern and number. Neighbouring rows mostly
// show the same count ("3일 전", "2일 후 만료"), so a board of thousands of
// cards makes each text once rather than once a card.
struct LastCount {
    qint64 n = -1;
    QString text;
};

QString counted(LastCount &last, const char *pattern, qint64 n)
{
    if (last.n != n || last.text.isNull()) {
        last.text = cvTr(pattern).arg(number(n));
        last.n = n;
    }
    return last.text;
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

// The calendar date of the instant `at` (seconds since the epoch) in the
// local time zone (the C library's reading of TZ, as Qt's own).
void localMonthAndDay(qint64 at, int &month, int &day)
{
    // Rows come newest first, so most share the day of the row before. The
    // last day is kept with a span of instants surely inside it: an hour in
    // from each end of the 24 hours around it, which no change of the clock
    // (an hour at most) can move across midnight. The span holds while the
    // C library's zone stays the one it was read in: tzset() sets these
    // globals whenever it reads a zone.
    thread_local struct {
        qint64 from = 1, to = 0;
        int month = 0, day = 0;
        const char *standardName = nullptr, *summerName = nullptr;
        long offset = 0;
    } last;
    if (at >= last.from && at < last.to && tzname[0] == last.standardName && tzname[1] == last.summerName
        && timezone == last.offset) {
        month = last.month;
        day = last.day;
        return;
    }
    const time_t secs = time_t(at);
    struct tm local {};
    if (localtime_r(&secs, &local)) {
        month = local.tm_mon + 1;
        day = local.tm_mday;
        const qint64 midnight = at - (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
        last = {midnight + 3600, midnight + 86400 - 3600, month, day, tzname[0], tzname[1], timezone};
        return;
    }
    const QDate date = QDateTime::fromSecsSinceEpoch(at, Qt::UTC).toLocalTime().date();
    month = date.month();
    day = date.day();
}


// n / unit with one decimal as C's "%.1f" writes it: the exact quotient
// rounded to tenths, a tie to the even tenth (1280 B gives 1.2 KB).
QString oneDecimal(qint64 n, qint64 unit, const char *suffix)
{
    const qint64 scaled = n / unit * 10 + (n % unit) * 10 / unit;  // tenths, cut
    const qint64 rest = (n % unit) * 10 % unit;                    // what was cut, in units of 1/(10·unit)
    qint64 tenths = scaled;
    if (2 * rest > unit || (2 * rest == unit && (scaled % 2) == 1))
        ++tenths;
    char text[32];
    char *end = std::to_chars(text, text + 24, tenths / 10).ptr;
    *end++ = '.';
    *end++ = char('0' + tenths % 10);
    const qsizetype suffixLength = qsizetype(qstrlen(suffix));
    memcpy(end, suffix, size_t(suffixLength));
    return QString::fromLatin1(text, end - text + suffixLength);
}

} // namespace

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
        return oneDecimal(n, 1024, " KB");
    return oneDecimal(n, 1048576, " MB");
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
    thread_local LastCount minutesAgo, hoursAgo, daysAgo;
    if (minutes < 1)
        return justNow;
    if (minutes <= 59)
        return counted(minutesAgo, "%1분 전", minutes);
    if (hours <= 23)
        return counted(hoursAgo, "%1시간 전", hours);
    if (days <= 6)
        return counted(daysAgo, "%1일 전", days);
    int month = 0, day = 0;
    localMonthAndDay(*created / 1000, month, day);
    thread_local struct {
        int month = 0, day = 0;
        QLocale locale;
        QString text;
    } lastDay;
    if (lastDay.text.isNull() || lastDay.month != month || lastDay.day != day || lastDay.locale != locale) {
        lastDay.text = monthAndDay(month, day, locale);
        lastDay.month = month;
        lastDay.day = day;
        lastDay.locale = locale;
    }
    return lastDay.text;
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
    thread_local LastCount minutesLeft, hoursLeft, daysLeft;
    if (minutes <= 59)
        return {counted(minutesLeft, "%1분 후 만료", std::max<qint64>(minutes, 1)), false, true};
    if (hours <= 23)
        return {counted(hoursLeft, "%1시간 후 만료", hours), false, true};
    return {counted(daysLeft, "%1일 후 만료", days), false, false};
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
    // Cards loaded together share the strings of equal timestamps (one
    // maintenance pass archives many at the same second), so the readings
    // of the last few strings are kept. Strings that do not own their
    // storage could change under it: they are always read afresh.
    using Recent = RecentResults<std::optional<qint64>, 8>;
    thread_local Recent recent;
    if (!text.data_ptr().isMutable())
        return Timestamp::parseMSecs(text);
    if (const auto *known = recent.find(text, Recent::Match::Storage))
        return *known;
    return recent.keep(text, Timestamp::parseMSecs(text));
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

} // namespace NodeFormatting
