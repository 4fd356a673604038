/*
 * Checks Timestamp::parse on the ISO 8601 forms the backend sends: a T separator, zero to nine
 * fraction digits, and either Z or a ±hh:mm offset. Malformed text or impossible values give an
 * empty optional; anything else gives a QDateTime in UTC. A seeded random loop round-trips many
 * instants written in many offsets. Timestamp::format must write UTC with whole seconds and a
 * trailing Z.
 */
#include "backend/timestamp.h"

#include <QRandomGenerator>
#include <QtTest>

class TestTimestamp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("msecsUtc");  // when valid

        // The UTC instant that every row written in another offset must equal.
        const qint64 base = QDateTime(QDate(2025, 3, 1), QTime(9, 30, 0), Qt::UTC).toMSecsSinceEpoch();
        QTest::newRow("whole seconds Z") << "2025-03-01T09:30:00Z" << true << base;
        QTest::newRow("millis Z (storage)") << "2025-03-01T09:30:00.123Z" << true << base + 123;
        // Digits past milliseconds are cut, not rounded: .123456 gives 123 ms and .999999999 gives
        // 999, with no carry into the next second.
        QTest::newRow("micros Z (auth)") << "2025-03-01T09:30:00.123456Z" << true << base + 123;
        QTest::newRow("nanos Z") << "2025-03-01T09:30:00.999999999Z" << true << base + 999;
        // A single digit counts as tenths, so .5 is 500 ms.
        QTest::newRow("one digit") << "2025-03-01T09:30:00.5Z" << true << base + 500;
        QTest::newRow("PostgREST micros +00:00") << "2025-03-01T09:30:00.123456+00:00" << true << base + 123;
        QTest::newRow("PostgREST whole +00:00") << "2025-03-01T09:30:00+00:00" << true << base;
        // 18:30 at +09:00, less nine hours, is 09:30 UTC; the next row's 04:00 at −05:30, plus
        // five and a half hours, is 09:30 plus 250 ms.
        QTest::newRow("positive offset") << "2025-03-01T18:30:00+09:00" << true << base;
        QTest::newRow("negative offset") << "2025-03-01T04:00:00.25-05:30" << true << base + 250;
        QTest::newRow("bare date") << "2025-03-01" << false << qint64(0);
        QTest::newRow("no zone") << "2025-03-01T09:30:00" << false << qint64(0);
        // Nine fraction digits is the limit, and a dot must be followed by at least one.
        QTest::newRow("ten fraction digits") << "2025-03-01T09:30:00.1234567890Z" << false << qint64(0);
        QTest::newRow("empty fraction") << "2025-03-01T09:30:00.Z" << false << qint64(0);
        QTest::newRow("space separator") << "2025-03-01 09:30:00Z" << false << qint64(0);
        QTest::newRow("month 13") << "2025-13-01T09:30:00Z" << false << qint64(0);
        // Impossible dates are rejected rather than rolled into the next month.
        QTest::newRow("Feb 30") << "2025-02-30T09:30:00Z" << false << qint64(0);
        QTest::newRow("leap day") << "2024-02-29T00:00:00Z" << true
                                  << QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        // One millisecond before the epoch is −1.
        QTest::newRow("before 1970") << "1969-12-31T23:59:59.999Z" << true << qint64(-1);
        QTest::newRow("year 1") << "0001-01-01T00:00:00Z" << true
                                << QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        // 23:59:59.999 at +23:59 is 00:00:59.999 UTC on the same day, the latest offset accepted.
        QTest::newRow("largest offset")
            << "9999-12-31T23:59:59.999+23:59" << true
            << QDateTime(QDate(9999, 12, 31), QTime(0, 0, 59, 999), Qt::UTC).toMSecsSinceEpoch();
        QTest::newRow("Feb 29 of a common year") << "2023-02-29T00:00:00Z" << false << qint64(0);
        QTest::newRow("hour 24") << "2025-03-01T24:00:00Z" << false << qint64(0);
        QTest::newRow("minute 60") << "2025-03-01T23:60:00Z" << false << qint64(0);
        // Hour 24, minute 60 and second 60 are each out of range.
        QTest::newRow("leap second") << "2025-03-01T23:59:60Z" << false << qint64(0);
        QTest::newRow("year 0") << "0000-01-01T00:00:00Z" << false << qint64(0);
        QTest::newRow("offset 24:00") << "2025-03-01T09:30:00+24:00" << false << qint64(0);
        // An offset must stay below 24:00 and be written with a colon.
        QTest::newRow("offset without colon") << "2025-03-01T09:30:00+0900" << false << qint64(0);
        QTest::newRow("trailing text") << "2025-03-01T09:30:00Zjunk" << false << qint64(0);
        // Only an upper-case Z is accepted.
        QTest::newRow("lower-case z") << "2025-03-01T09:30:00z" << false << qint64(0);
        QTest::newRow("signed year") << "+2025-03-01T09:30:00Z" << false << qint64(0);
        // A non-ASCII digit fails even though Unicode classes it as a decimal digit.
        QTest::newRow("non-ASCII digit") << QStringLiteral("\u0662025-03-01T09:30:00Z") << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("garbage") << "yesterday" << false << qint64(0);
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qint64, msecsUtc);
        const auto parsed = Timestamp::parse(text);
        QCOMPARE(parsed.has_value(), valid);
        if (valid) {
            QCOMPARE(parsed->toMSecsSinceEpoch(), msecsUtc);
            // The result is in UTC even when the text carried an offset.
            QCOMPARE(parsed->timeSpec(), Qt::UTC);
        }
    }

    void randomInstantsInAnyOffset()
    {
        // Every instant written in any offset with milliseconds reads back to itself.
        QRandomGenerator rng(20261211);
        // The fixed seed makes every run draw the same 2000 cases, so a failure can be repeated.
        for (int i = 0; i < 2000; ++i) {
            // Whole seconds below the bound, times 1000, plus a random millisecond, so each
            // instant has exactly millisecond precision.
            const qint64 ms = qint64(rng.bounded(4102444800.0)) * 1000 + rng.bounded(1000);
            // bounded(1680) gives 0 to 1679; minus 840 this is −840 to 839 minutes, that is −14:00
            // up to +13:59.
            const int offsetMin = rng.bounded(2 * 14 * 60) - 14 * 60;
            const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toOffsetFromUtc(offsetMin * 60);
            QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
            // The offset is appended by hand as sign, two-digit hours and two-digit minutes; −30
            // minutes becomes "-00:30".
            text += QString::asprintf("%c%02d:%02d", offsetMin < 0 ? '-' : '+', qAbs(offsetMin) / 60,
                                      qAbs(offsetMin) % 60);
            const auto parsed = Timestamp::parse(text);
            // On failure the text that failed to parse is printed.
            QVERIFY2(parsed, qPrintable(text));
            QCOMPARE(parsed->toMSecsSinceEpoch(), ms);
        }
    }

    void formatWritesUtcWholeSecondsWithZ()
    {
        // Written from a non-UTC instant with milliseconds: converted and cut to the second.
        const QDateTime instant(QDate(2026, 12, 11), QTime(19, 25, 18, 987), Qt::OffsetFromUTC, 9 * 3600);
        // 19:25:18.987 at +09:00 is 10:25:18.987 UTC, and the .987 is dropped rather than rounded
        // up.
        QCOMPARE(Timestamp::format(instant), QStringLiteral("2026-12-11T10:25:18Z"));
        // What we write we read back to the second.
        QCOMPARE(Timestamp::parse(Timestamp::format(instant))->toSecsSinceEpoch(), instant.toSecsSinceEpoch());
    }
};

QTEST_GUILESS_MAIN(TestTimestamp)
#include "tst_timestamp.moc"
