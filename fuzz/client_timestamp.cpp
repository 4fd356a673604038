// The timestamps of the backend's rows. Every string the client accepts is a
// strict ISO 8601 date and time in UTC or with an offset, and reads as the
// instant that strict reading gives; the instant formats and reads back.
#include "backend/timestamp.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
[[noreturn]] void fail(const char *what, const QString &text)
{
    std::fprintf(stderr, "%s: \"%s\"\n", what, text.toUtf8().constData());
    std::abort();
}

bool isDigits(QStringView s)
{
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return !s.isEmpty();
}

// YYYY-MM-DDTHH:MM:SS[.fraction](Z|±HH:MM), checked field by field against
// the calendar and the clock, as milliseconds since the epoch; none when the
// text is not such a timestamp.
std::optional<qint64> strictReading(QStringView t)
{
    if (t.size() < 20 || !isDigits(t.mid(0, 4)) || t[4] != u'-' || !isDigits(t.mid(5, 2)) || t[7] != u'-'
        || !isDigits(t.mid(8, 2)) || t[10] != u'T' || !isDigits(t.mid(11, 2)) || t[13] != u':'
        || !isDigits(t.mid(14, 2)) || t[16] != u':' || !isDigits(t.mid(17, 2)))
        return std::nullopt;
    const QDate date(t.mid(0, 4).toInt(), t.mid(5, 2).toInt(), t.mid(8, 2).toInt());
    const QTime time(t.mid(11, 2).toInt(), t.mid(14, 2).toInt(), t.mid(17, 2).toInt());
    if (!date.isValid() || !time.isValid() || date.year() < 1)
        return std::nullopt;
    qsizetype i = 19;
    int millis = 0;
    if (i < t.size() && t[i] == u'.') {
        qsizetype end = i + 1;
        while (end < t.size() && t[end] >= u'0' && t[end] <= u'9')
            ++end;
        if (end == i + 1)
            return std::nullopt;
        // Milliseconds: the first three digits, the rest dropped.
        millis
            = t.mid(i + 1, std::min<qsizetype>(3, end - i - 1)).toString().leftJustified(3, QLatin1Char('0')).toInt();
        i = end;
    }
    qint64 offset = 0;
    const QStringView zone = t.mid(i);
    if (zone == u"Z") {
    } else if (zone.size() == 6 && (zone[0] == u'+' || zone[0] == u'-') && isDigits(zone.mid(1, 2)) && zone[3] == u':'
               && isDigits(zone.mid(4, 2)) && zone.mid(1, 2).toInt() < 24 && zone.mid(4, 2).toInt() < 60) {
        offset = (zone.mid(1, 2).toInt() * 3600 + zone.mid(4, 2).toInt() * 60) * (zone[0] == u'-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    return QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch() - offset * 1000 + millis;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto read = Timestamp::parse(text);
    const auto msecs = Timestamp::parseMSecs(text);
    if (read.has_value() != msecs.has_value() || (read && read->toMSecsSinceEpoch() != *msecs))
        fail("the two readings differ", text);
    if (!read)
        return 0;
    if (!read->isValid())
        fail("accepted as an invalid instant", text);
    const auto strict = strictReading(text);
    if (!strict)
        fail("accepted, though a strict reading refuses it", text);
    if (*strict != *msecs)
        fail("read as another instant than the strict reading", text);
    // Formatted with whole seconds: the instant's second, rounded down (also
    // before 1970, where the milliseconds count backwards).
    const qint64 second = *msecs - ((*msecs % 1000) + 1000) % 1000;
    const auto again = Timestamp::parseMSecs(Timestamp::format(*read));
    if (!again || *again != second)
        fail("the instant does not format and read back", text);
    return 0;
}
