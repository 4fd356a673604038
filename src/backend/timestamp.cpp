/*
 * Formats instants as UTC with whole seconds and a Z, and parses the backend's ISO-8601 timestamps
 * by hand into milliseconds since the epoch. parseMSecs reads the date and time at fixed positions
 * and checks their ranges, including month lengths and leap years. It keeps the first three of up
 * to nine fractional digits and applies a Z or ±hh:mm offset. parse wraps that count as a UTC
 * QDateTime.
 */
#include "timestamp.h"

namespace Timestamp {

QString format(const QDateTime &instant)
{
    // The pattern has no fraction, so milliseconds are dropped.
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

namespace {
// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // Counting years from March puts the leap day last. For 1970-01-01: y=1969, era=4, yoe=369,
    // doy=306, doe=135080, and 4*146097+135080-719468 = 0.
    y -= m <= 2;
    // Rounds negative years down to their era rather than toward zero.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

bool isLeap(int y)
{
    // 1900 is not leap, 2000 is.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Reads `count` ASCII digits at `i`; -1 when one is not a digit.
int digits(const QChar *s, qsizetype i, int count)
{
    int v = 0;
    for (int k = 0; k < count; ++k) {
        const char16_t c = s[i + k].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}
}  // namespace

std::optional<qint64> parseMSecs(QStringView text)
{
    // yyyy-MM-ddTHH:mm:ss[.f{1,9}](Z|±hh:mm), read by hand rather than with a
    // regular expression: a board of thousands of cards reads four per card.
    const qsizetype n = text.size();
    // 20 characters is the shortest accepted form: 19 for date and time plus "Z". It also makes
    // reading s[19] below valid.
    if (n < 20)
        return std::nullopt;
    const QChar *s = text.data();
    const int year = digits(s, 0, 4), month = digits(s, 5, 2), day = digits(s, 8, 2);
    const int hour = digits(s, 11, 2), minute = digits(s, 14, 2), second = digits(s, 17, 2);
    // digits returns -1 for any non-digit, so one bad character rejects the text.
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || s[4] != u'-' || s[7] != u'-'
        || s[10] != u'T' || s[13] != u':' || s[16] != u':')
        return std::nullopt;
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59
        || second > 59)
        return std::nullopt;
    qsizetype i = 19;
    int millis = 0;
    if (s[i] == u'.') {
        ++i;
        const qsizetype start = i;
        while (i < n && s[i].unicode() >= u'0' && s[i].unicode() <= u'9')
            ++i;
        const qsizetype count = i - start;
        if (count < 1 || count > 9)
            return std::nullopt;
        // Milliseconds; finer digits are dropped, not rounded.
        for (qsizetype k = 0; k < 3; ++k)
            millis = millis * 10 + (k < count ? s[start + k].unicode() - u'0' : 0);
    }
    qint64 offsetSecs = 0;
    if (i < n && s[i] == u'Z') {
        ++i;
    } else if (i + 6 == n && (s[i] == u'+' || s[i] == u'-') && s[i + 3] == u':') {
        const int oh = digits(s, i + 1, 2), om = digits(s, i + 4, 2);
        if (oh < 0 || om < 0 || oh > 23 || om > 59)
            return std::nullopt;
        // The offset is subtracted later, so 10:00+02:00 becomes 08:00 UTC.
        offsetSecs = (oh * 3600 + om * 60) * (s[i] == u'-' ? -1 : 1);
        i += 6;
    } else {
        return std::nullopt;
    }
    // Rejects anything that follows the Z.
    if (i != n)
        return std::nullopt;
    const qint64 secs
        = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60 + second - offsetSecs;
    return secs * 1000 + millis;
}

std::optional<QDateTime> parse(QStringView text)
{
    const std::optional<qint64> msecs = parseMSecs(text);
    if (!msecs)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*msecs, Qt::UTC);
}

}  // namespace Timestamp
