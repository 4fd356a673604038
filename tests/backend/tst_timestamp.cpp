#include "backend/timestamp.h"

#include <QtTest>

class TestTimestamp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("msecsUtc");  // when valid

        const qint64 base = QDateTime(QDate(2025, 3, 1), QTime(9, 30, 0), Qt::UTC).toMSecsSinceEpoch();
        QTest::newRow("whole seconds Z") << "2025-03-01T09:30:00Z" << true << base;
        QTest::newRow("millis Z (storage)") << "2025-03-01T09:30:00.123Z" << true << base + 123;
        QTest::newRow("micros Z (auth)") << "2025-03-01T09:30:00.123456Z" << true << base + 123;
        QTest::newRow("nanos Z") << "2025-03-01T09:30:00.999999999Z" << true << base + 999;
        QTest::newRow("one digit") << "2025-03-01T09:30:00.5Z" << true << base + 500;
        QTest::newRow("PostgREST micros +00:00") << "2025-03-01T09:30:00.123456+00:00" << true << base + 123;
        QTest::newRow("PostgREST whole +00:00") << "2025-03-01T09:30:00+00:00" << true << base;
        QTest::newRow("positive offset") << "2025-03-01T18:30:00+09:00" << true << base;
        QTest::newRow("negative offset") << "2025-03-01T04:00:00.25-05:30" << true << base + 250;
        QTest::newRow("bare date") << "2025-03-01" << false << qint64(0);
        QTest::newRow("no zone") << "2025-03-01T09:30:00" << false << qint64(0);
        QTest::newRow("ten fraction digits") << "2025-03-01T09:30:00.1234567890Z" << false << qint64(0);
        QTest::newRow("empty fraction") << "2025-03-01T09:30:00.Z" << false << qint64(0);
        QTest::newRow("space separator") << "2025-03-01 09:30:00Z" << false << qint64(0);
        QTest::newRow("month 13") << "2025-13-01T09:30:00Z" << false << qint64(0);
        QTest::newRow("Feb 30") << "2025-02-30T09:30:00Z" << false << qint64(0);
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
            QCOMPARE(parsed->timeSpec(), Qt::UTC);
        }
    }

    void formatWritesUtcWholeSecondsWithZ()
    {
        // Written from a non-UTC instant with milliseconds: converted and cut to the second.
        const QDateTime instant(QDate(2026, 12, 11), QTime(19, 25, 18, 987), Qt::OffsetFromUTC, 9 * 3600);
        QCOMPARE(Timestamp::format(instant), QStringLiteral("2026-12-11T10:25:18Z"));
        // What we write we read back to the second.
        QCOMPARE(Timestamp::parse(Timestamp::format(instant))->toSecsSinceEpoch(), instant.toSecsSinceEpoch());
    }
};

QTEST_GUILESS_MAIN(TestTimestamp)
#include "tst_timestamp.moc"
