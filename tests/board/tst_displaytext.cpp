/*
 * Checks with Qt Test that DisplayText::line drops bidirectional embeddings, overrides, isolates
 * and other control characters, turns each line break and tab into a space, and keeps the joiners
 * and marks that shape text. It also checks that long lines are cut to kTitleLimit with an
 * ellipsis without splitting a character, that head cuts at whole characters, and that isolated
 * wraps text in isolate marks. Each _data function fills the rows that its same-named test reads
 * with QFETCH.
 */
#include "board/displaytext.h"

#include <QtTest>

class TestDisplayText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void line_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QStringLiteral("회의 자료.pdf") << QStringLiteral("회의 자료.pdf");
        // Once U+202E is removed the letters show in stored order, so the name visibly ends in its
        // real suffix.
        QTest::newRow("right-to-left override") << QStringLiteral("evil\u202Efdp.exe") << QStringLiteral("evilfdp.exe");
        QTest::newRow("embeddings and pop") << QStringLiteral("\u202Aa\u202Bb\u202Cc\u202Dd") << QStringLiteral("abcd");
        QTest::newRow("isolates") << QStringLiteral("\u2066a\u2067b\u2068c\u2069") << QStringLiteral("abc");
        // Each break character maps to its own space, so the CR LF pair gives two spaces between b
        // and c.
        QTest::newRow("breaks and tabs") << QStringLiteral("a\nb\r\nc\td\u2028e\u2029f\u0085g")
                                         << QStringLiteral("a b  c d e f g");
        // NUL, BEL, ESC, DEL and the C1 control U+009F vanish without a space, unlike U+0085 in
        // the row above, which counts as a line break.
        QTest::newRow("other controls") << QStringLiteral("a\u0000b\u0007c\u001Bd\u007Fe\u009Ff")
                                        << QStringLiteral("abcdef");
        // What shapes text stays: joiners of an emoji family, marks of Arabic.
        QTest::newRow("joiners kept") << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467")
                                      << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        // U+200F is a format character too, yet it stays, so not every format character is
        // removed.
        QTest::newRow("right-to-left text kept") << QStringLiteral("ملف\u200F.pdf") << QStringLiteral("ملف\u200F.pdf");
    }
    void line()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(DisplayText::line(text), shown);
    }

    void longLinesAreCutBeforeLayout_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString fits(DisplayText::kTitleLimit, QLatin1Char('x'));
        QTest::newRow("fits exactly") << fits << fits;
        // The result is kTitleLimit - 1 letters plus U+2026, exactly kTitleLimit characters,
        // however long the input is.
        QTest::newRow("a megabyte") << QString(1024 * 1024, QLatin1Char('x'))
                                    << QString(DisplayText::kTitleLimit - 1, QLatin1Char('x')) + QChar(0x2026);
        // The cut never splits a character: the accented e goes whole.
        QTest::newRow("combining mark at the cut")
            << QString(DisplayText::kTitleLimit - 2, QLatin1Char('x')) + QStringLiteral("e\u0301")
                + QString(50, QLatin1Char('y'))
            << QString(DisplayText::kTitleLimit - 2, QLatin1Char('x')) + QChar(0x2026);
        // Controls past the limit are not counted as shown text.
        QTest::newRow("overrides do not count") << fits + QString(10, QChar(0x202E)) << fits;
    }
    void longLinesAreCutBeforeLayout()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(DisplayText::line(text), shown);
    }

    void headKeepsCharactersWhole()
    {
        const QString note
            = QString(99, QLatin1Char('a')) + QStringLiteral("\U0001F600") + QString(5000, QLatin1Char('b'));
        // The emoji is a surrogate pair in UTF-16 units 100 and 101, so a limit of 100 would split
        // it and only the 99 letters remain; a limit of 101 fits the whole pair.
        QCOMPARE(DisplayText::head(note, 100), QString(99, QLatin1Char('a')));
        QCOMPARE(DisplayText::head(note, 101), QString(99, QLatin1Char('a')) + QStringLiteral("\U0001F600"));
        QCOMPARE(DisplayText::head(QStringLiteral("short"), 100), QStringLiteral("short"));
    }

    void isolatedKeepsNeighboursInOrder()
    {
        // U+2068 opens a first-strong isolate and U+2069 closes it, so the right-to-left word
        // cannot reorder the text around it.
        QCOMPARE(DisplayText::isolated(QStringLiteral("ملف")), QStringLiteral("\u2068ملف\u2069"));
    }
};

QTEST_GUILESS_MAIN(TestDisplayText)
#include "tst_displaytext.moc"
