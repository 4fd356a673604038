/*
 * Checks the board's formatting helpers as they appear in the Korean translation: byte sizes,
 * relative creation dates, expiry texts, duration labels and UTF-16 truncation. It also checks
 * date parsing, the file kind table, how a card is classified, and FileNames' sanitizing,
 * download-name choice and extension extraction. initTestCase installs Korean first, and every
 * expected Korean string depends on that install. Time-based tests pass the fixed kNow rather than
 * reading the clock. The local-clock test swaps the TZ environment variable and restores it before
 * it asserts.
 */
#include "board/filekind.h"
#include "board/nodeformatting.h"
#include "transfers/filenames.h"

#include "backend/timestamp.h"

#include <QRandomGenerator>

#include "common/language.h"

#include <QtTest>

#include <ctime>

using namespace NodeFormatting;

namespace {
// Passed as the current time to relativeCreated and expiry, so the expected texts do not drift
// with the real clock.
const QDateTime kNow(QDate(2026, 12, 11), QTime(10, 25, 18), Qt::UTC);
}

class TestNodeFormatting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // As the program runs on a Korean desktop (or one with no language set):
    // the source texts, dates as written in Korea.
    void initTestCase()
    {
        // Language::install returns the language code it chose. A failure in initTestCase stops
        // every test, so no row is checked against the wrong language.
        QCOMPARE(Language::install(*QCoreApplication::instance(), QLocale(QLocale::Korean, QLocale::SouthKorea)),
                 QStringLiteral("ko"));
    }

    void sizeText_data()
    {
        QTest::addColumn<qint64>("bytes");  // -1: no size
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << qint64(-1) << "";
        QTest::newRow("0") << qint64(0) << "";
        // Only -1 becomes std::nullopt in sizeText below, so -5 reaches the function as a real
        // value and gives empty text, as zero does.
        QTest::newRow("negative") << qint64(-5) << "";
        QTest::newRow("1") << qint64(1) << "1 B";
        QTest::newRow("512") << qint64(512) << "512 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        // At 1024 and above, the value is divided by 1024 and shown with one decimal; below 1024
        // it is shown as whole bytes.
        QTest::newRow("1024") << qint64(1024) << "1.0 KB";
        QTest::newRow("1536") << qint64(1536) << "1.5 KB";
        // 1048575 / 1024 = 1023.999, which rounds to 1024.0. The unit changes at 1048576 bytes,
        // not at the rounded value.
        QTest::newRow("1048575") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
        // No unit is larger than MB: 5368709120 / 1048576 = 5120.0.
        QTest::newRow("5 GB") << qint64(5368709120) << "5120.0 MB";
    }
    void sizeText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        // The -1 marker stands for a missing size, so it is turned into std::nullopt here.
        QCOMPARE(NodeFormatting::sizeText(bytes == -1 ? std::nullopt : std::optional<qint64>(bytes)), text);
    }

    void sizeTextRoundsAsCPrintfDoes()
    {
        // "%.1f" of C (and of the first platform the program ran on):
        // exact ties go to the even tenth; Qt's own asprintf rounds them up.
        QCOMPARE(NodeFormatting::sizeText(1280), QStringLiteral("1.2 KB"));
        // 1792 / 1024 = 1.75, a tie that goes to the even tenth, 1.8. Both ties checked here are
        // exact in binary, so C rounds by the even rule.
        QCOMPARE(NodeFormatting::sizeText(1792), QStringLiteral("1.8 KB"));
        // 1100005 / 1048576 = 1.0500002, just above the tie, so this value rounds up to 1.1.
        QCOMPARE(NodeFormatting::sizeText(1048576 + 52429), QStringLiteral("1.1 MB"));
        // The fixed seed 7 makes the random half of the loop the same on every run.
        QRandomGenerator rng(7);
        for (int i = 0; i < 20000; ++i) {
            // The first 10000 values step by 37 from 1024 up to 370987, all in the KB range. The
            // rest are random in the MB range, up to about 1e12 bytes above 1048576.
            const qint64 n = i < 10000 ? 1024 + i * 37 : qint64(rng.bounded(1e12)) + 1048576;
            char want[64];
            // The reference string takes the same unit boundary as sizeText and lets C's snprintf
            // do the rounding.
            if (n < 1048576)
                std::snprintf(want, sizeof want, "%.1f KB", double(n) / 1024.0);
            else
                std::snprintf(want, sizeof want, "%.1f MB", double(n) / 1048576.0);
            QCOMPARE(NodeFormatting::sizeText(n), QString::fromLatin1(want));
        }
    }

    void relativeCreated_data()
    {
        QTest::addColumn<qint64>("agoSecs");
        QTest::addColumn<QString>("text");
        QTest::newRow("now") << qint64(0) << "방금 전";
        QTest::newRow("30 s") << qint64(30) << "방금 전";
        QTest::newRow("59 s") << qint64(59) << "방금 전";
        // A creation time two hours after now still reads as just now, never as a negative count.
        QTest::newRow("future") << qint64(-7200) << "방금 전";
        QTest::newRow("1 min") << qint64(60) << "1분 전";
        // 3 minutes 59 seconds floors to 3 minutes; each unit below rounds down the same way.
        QTest::newRow("3 min") << qint64(3 * 60 + 59) << "3분 전";
        QTest::newRow("59 min") << qint64(59 * 60) << "59분 전";
        QTest::newRow("60 min") << qint64(60 * 60) << "1시간 전";
        // One second short of a day floors to 23 hours. The day count begins exactly at 86400
        // seconds.
        QTest::newRow("23 h 59") << qint64(24 * 3600 - 1) << "23시간 전";
        QTest::newRow("24 h") << qint64(24 * 3600) << "1일 전";
        QTest::newRow("6 days") << qint64(6 * 86400) << "6일 전";
        // From seven days on, the text is the calendar month and day of the creation moment
        // instead of a count.
        QTest::newRow("7 days") << qint64(7 * 86400) << "12월 4일";
        QTest::newRow("90 days") << qint64(90 * 86400) << "9월 12일";
    }
    void relativeCreated()
    {
        QFETCH(qint64, agoSecs);
        QFETCH(QString, text);
        // The creation time is agoSecs before kNow, so a negative agoSecs places it in the future.
        QCOMPARE(NodeFormatting::relativeCreated(kNow.addSecs(-agoSecs), kNow), text);
    }

    void relativeCreatedWithoutDateIsEmpty()
    {
        QCOMPARE(NodeFormatting::relativeCreated(std::nullopt, kNow), QString());
    }

    void relativeCreatedInOtherLocales()
    {
        const QDateTime old = kNow.addDays(-30);
        // The locale argument sets the date pattern for old rows. In US English it is an
        // abbreviated month name and the day.
        QCOMPARE(NodeFormatting::relativeCreated(old, kNow, QLocale(QLocale::English, QLocale::UnitedStates)),
                 QStringLiteral("Nov 11"));
        QCOMPARE(NodeFormatting::relativeCreated(old, kNow, QLocale(QLocale::Korean)), QStringLiteral("11월 11일"));
    }

    // Rows older than a week show their local calendar day, also across
    // midnight and the changes of the clock, with the rows in either order.
    void relativeCreatedDaysFollowTheLocalClock_data()
    {
        QTest::addColumn<QByteArray>("zone");
        // The zones differ in their offsets and in whether and how they move their clocks during
        // the year.
        for (const char *zone : {"America/New_York", "Europe/London", "Australia/Lord_Howe", "Asia/Seoul"})
            QTest::newRow(zone) << QByteArray(zone);
    }
    void relativeCreatedDaysFollowTheLocalClock()
    {
        QFETCH(QByteArray, zone);
        // Whether TZ was set is stored apart from its value, so an unset variable is unset again
        // afterwards instead of being left empty.
        const QByteArray savedZone = qgetenv("TZ");
        const bool hadZone = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", zone);
        // tzset makes the C library reread TZ, which the localtime_r call below depends on.
        tzset();
        // now is months after the last sampled moment, so every row is in the calendar-day form.
        const QDateTime now(QDate(2027, 6, 1), QTime(0, 0), Qt::UTC);
        const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
        const qint64 step = 17 * 60;  // not a divisor of an hour: every minute of the clock comes up
        // 31536000 / 1020 = 30917 samples, about one year at 17-minute steps.
        const qint64 steps = 365 * 86400 / step;
        QString failure;
        // Pass 0 walks forward in time and pass 1 backward. A result that wrongly depends on the
        // previous call would then show up in at least one order.
        for (int pass = 0; pass < 2 && failure.isEmpty(); ++pass) {
            for (qint64 k = 0; k < steps; ++k) {
                // In pass 1, k runs the same samples from last to first.
                const QDateTime created = start.addSecs((pass == 0 ? k : steps - 1 - k) * step);
                const time_t secs = time_t(created.toSecsSinceEpoch());
                struct tm local { };
                localtime_r(&secs, &local);
                // tm_mon counts months from zero, so 1 is added. The expected text uses the C
                // library's local day, not Qt's.
                const QString expected = QStringLiteral("%1월 %2일").arg(local.tm_mon + 1).arg(local.tm_mday);
                const QString shown = NodeFormatting::relativeCreated(created, now);
                if (shown != expected) {
                    // Only the first mismatch is kept, and the break together with the outer
                    // condition ends both passes.
                    failure = created.toString(Qt::ISODate) + QStringLiteral(": ") + shown + QStringLiteral(" for ")
                        + expected;
                    break;
                }
            }
        }
        // TZ is restored before QVERIFY2, because a failing QVERIFY2 returns from the function and
        // would leave the changed zone for the tests that follow.
        if (hadZone)
            qputenv("TZ", savedZone);
        else
            qunsetenv("TZ");
        tzset();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void expiry_data()
    {
        QTest::addColumn<qint64>("inSecs");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expired");
        QTest::addColumn<bool>("urgent");
        QTest::newRow("past") << qint64(-86400) << "만료됨" << true << false;
        // Zero seconds left already counts as expired, and expired rows are never urgent.
        QTest::newRow("exactly now") << qint64(0) << "만료됨" << true << false;
        // Under two minutes the text shows 1 minute, so one second left is not shown as 0 minutes.
        QTest::newRow("1 s") << qint64(1) << "1분 후 만료" << false << true;
        QTest::newRow("90 s") << qint64(90) << "1분 후 만료" << false << true;
        QTest::newRow("119 s") << qint64(119) << "1분 후 만료" << false << true;
        QTest::newRow("2 min") << qint64(120) << "2분 후 만료" << false << true;
        QTest::newRow("59 min") << qint64(59 * 60 + 59) << "59분 후 만료" << false << true;
        QTest::newRow("1 h") << qint64(3600) << "1시간 후 만료" << false << true;
        QTest::newRow("23 h 59 min") << qint64(23 * 3600 + 59 * 60) << "23시간 후 만료" << false << true;
        // Urgency ends at 24 hours, when the text switches to days; 23 h 59 min in the row above
        // is still urgent.
        QTest::newRow("24 h") << qint64(24 * 3600) << "1일 후 만료" << false << false;
        // 47 hours floors to 1 day.
        QTest::newRow("47 h") << qint64(47 * 3600) << "1일 후 만료" << false << false;
        QTest::newRow("30 days") << qint64(30 * 86400) << "30일 후 만료" << false << false;
    }
    void expiry()
    {
        QFETCH(qint64, inSecs);
        QFETCH(QString, text);
        QFETCH(bool, expired);
        QFETCH(bool, urgent);
        // The extra parentheses keep the commas inside the braces from splitting the QCOMPARE
        // macro arguments. The text and both flags are compared together.
        QCOMPARE(NodeFormatting::expiry(kNow.addSecs(inSecs), kNow), (Expiry {text, expired, urgent}));
    }

    void expiryWithoutDate()
    {
        // Without a date, the result is empty text and neither flag is set.
        QCOMPARE(NodeFormatting::expiry(std::nullopt, kNow), (Expiry {QString(), false, false}));
    }

    void sanitizedFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sanitized");
        QTest::newRow("plain") << "report.pdf"
                               << "report.pdf";
        QTest::newRow("example") << "a/b:c?.txt"
                                 << "a_b_c_.txt";
        // The slash becomes "_" first, then the surrounding spaces are trimmed, leaving "_".
        QTest::newRow("slash between spaces") << " / "
                                              << "_";
        QTest::newRow("all ten") << "/\\:?%*|\"<>"
                                 << "__________";
        // Control characters, including newline and DEL, become "_" instead of being removed.
        QTest::newRow("control") << QStringLiteral("a\u0001b\nc\u007f") << "a_b_c_";
        QTest::newRow("trim spaces") << "   name.txt  "
                                     << "name.txt";
        // Trimming also removes U+00A0 and the ideographic space U+3000, not only ASCII spaces.
        QTest::newRow("trim no-break space") << QStringLiteral("\u00A0name.txt\u3000") << "name.txt";
        // A tab is a control character: it becomes "_" before the trimming.
        QTest::newRow("tab is a control") << "\t name.txt \t"
                                          << "_ name.txt _";
        QTest::newRow("keeps inner spaces") << "my file.txt"
                                            << "my file.txt";
        QTest::newRow("korean") << "보고서 (최종).hwp"
                                << "보고서 (최종).hwp";
        QTest::newRow("emoji") << QStringLiteral("\U0001F600.png") << QStringLiteral("\U0001F600.png");
        QTest::newRow("only spaces") << "   "
                                     << "";
        // Invisible format characters go: an override would show "evilexe.pdf".
        QTest::newRow("right-to-left override") << QStringLiteral("evil\u202Efdp.exe") << "evilfdp.exe";
        // Zero-width space, isolates, U+FEFF and the joiner are removed entirely, unlike display
        // text, where joiners stay.
        QTest::newRow("zero-width and isolates") << QStringLiteral("\u200Ba\u2066b\u2069\uFEFF.txt\u200D") << "ab.txt";
        // U+E0001 is a surrogate pair in UTF-16, and both halves go together.
        QTest::newRow("format outside the BMP") << QStringLiteral("a\U000E0001b.txt") << "ab.txt";
        // The override is removed before trimming, so the space after it becomes a leading space
        // and is trimmed.
        QTest::newRow("format before a trimmed space") << QStringLiteral("\u202E name.txt") << "name.txt";
    }
    void sanitizedFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, sanitized);
        QCOMPARE(FileNames::sanitizedFileName(name), sanitized);
    }

    void downloadFileName_data()
    {
        QTest::addColumn<QVariant>("preferred");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        // The name is the preferred one if it is non-empty, else the fallback, else "download". An
        // extension is taken from the URL only when the chosen name has none.
        QTest::newRow("preferred") << QVariant("a.pdf") << "b.txt"
                                   << ""
                                   << "a.pdf";
        QTest::newRow("empty preferred") << QVariant("") << "b.txt"
                                         << ""
                                         << "b.txt";
        QTest::newRow("no preferred") << QVariant() << "b.txt"
                                      << ""
                                      << "b.txt";
        QTest::newRow("all empty with url") << QVariant("") << ""
                                            << "http://h/x/x.png"
                                            << "download.png";
        QTest::newRow("all empty") << QVariant() << ""
                                   << ""
                                   << "download";
        // The URL's last path segment supplies "txt" for a name that has no extension.
        QTest::newRow("extension from url") << QVariant("memo") << ""
                                            << "http://h/u/c/1700000000000_memo.txt"
                                            << "memo.txt";
        QTest::newRow("own extension wins") << QVariant("a.jpeg") << ""
                                            << "http://h/x.png"
                                            << "a.jpeg";
        QTest::newRow("url without extension") << QVariant("a") << ""
                                               << "http://h/x/file"
                                               << "a";
        // "/" becomes "_" as in sanitizedFileName, and then the URL's extension is added.
        QTest::newRow("sanitised") << QVariant("a/b") << ""
                                   << "http://h/x.gz"
                                   << "a_b.gz";
        // A download is never saved hidden.
        QTest::newRow("leading dot is no extension, and goes") << QVariant(".profile") << ""
                                                               << "http://h/x.sh"
                                                               << "profile.sh";
        QTest::newRow("leading dots go") << QVariant("..env.local") << ""
                                         << ""
                                         << "env.local";
        // Found by the fuzzer: a space between dots left "." behind.
        QTest::newRow("dots and spaces") << QVariant(". .") << ""
                                         << ""
                                         << "download";
        QTest::newRow("dots and spaces before a name") << QVariant(". . .x.txt") << ""
                                                       << ""
                                                       << "x.txt";
        // Cut to the file system's 255 bytes at a character, the extension kept.
        const QString a300(300, QLatin1Char('a'));
        // 251 bytes of name plus ".pdf" is exactly 255.
        QTest::newRow("too long") << QVariant(a300 + ".pdf") << ""
                                  << "" << QString(251, QLatin1Char('a')) + ".pdf";
        QTest::newRow("too long, no extension") << QVariant(a300) << ""
                                                << "" << QString(255, QLatin1Char('a'));
        QTest::newRow("too long, extension from the url")
            << QVariant(a300) << ""
            << "http://h/x.png" << QString(251, QLatin1Char('a')) + ".png";
        // Each syllable is 3 bytes in UTF-8: 83 × 3 + 4 = 253 fits, while 84 × 3 + 4 = 256 does
        // not.
        QTest::newRow("too long in Hangul") << QVariant(QString(100, QChar(0xAC00)) + ".txt") << ""
                                            << "" << QString(83, QChar(0xAC00)) + ".txt";  // 3 bytes each
        QString emoji;
        for (int i = 0; i < 70; ++i)
            emoji += QStringLiteral("\U0001F600");
        // Each emoji is 4 bytes in UTF-8 but 2 UTF-16 units, so 62 emoji (248 + 4 = 252 bytes) are
        // left(124).
        QTest::newRow("too long in emoji") << QVariant(emoji + ".png") << ""
                                           << "" << emoji.left(62 * 2) + ".png";
        // The cut at 251 bytes keeps 250 letters and one space, and the trailing space is then
        // dropped before ".txt".
        QTest::newRow("cut before a space") << QVariant(QString(250, QLatin1Char('a')) + "  bcd.txt") << ""
                                            << "" << QString(250, QLatin1Char('a')) + ".txt";
        QTest::newRow("dot dot") << QVariant(" ..") << ""
                                 << ""
                                 << "download";
        // The address's extension is cleaned as the name is.
        QTest::newRow("control in the URL's extension")
            << QVariant() << "" << QStringLiteral("dp.exe\u0001") << "download.exe_";
        QTest::newRow("override in the URL's extension")
            << QVariant("a") << "" << QStringLiteral("http://h/x.gpj\u202Eexe") << "a.gpjexe";
        // With the zero-width space removed, the extension is empty, so none is added.
        QTest::newRow("only a format character as extension")
            << QVariant("a") << "" << QStringLiteral("http://h/x.\u200B") << "a";
        // Removing the override leaves a lone ".", which goes like a leading dot, so the fallback
        // "download" is used.
        QTest::newRow("dot behind a format character") << QVariant(QStringLiteral("\u202E.")) << ""
                                                       << ""
                                                       << "download";
    }
    void downloadFileName()
    {
        QFETCH(QVariant, preferred);
        QFETCH(QString, fallback);
        QFETCH(QString, url);
        QFETCH(QString, name);
        // An invalid QVariant stands for a missing preferred name and becomes std::nullopt.
        const std::optional<QString> pref = preferred.isValid() ? std::optional(preferred.toString()) : std::nullopt;
        // An empty url column means no URL at all, not an empty one.
        const std::optional<QUrl> u = url.isEmpty() ? std::nullopt : std::optional(QUrl(url));
        QCOMPARE(FileNames::downloadFileName(pref, fallback, u), name);
    }

    void pathExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext");
        QTest::newRow("simple") << "a.txt"
                                << "txt";
        QTest::newRow("double") << "a.tar.gz"
                                << "gz";
        QTest::newRow("none") << "README"
                              << "";
        // A leading dot marks a hidden file, not an extension.
        QTest::newRow("hidden") << ".bashrc"
                                << "";
        QTest::newRow("trailing dot") << "a."
                                      << "";
        // Only the last path component counts, so the dot in the directory "x.y" is ignored.
        QTest::newRow("path") << "/x.y/z"
                              << "";
        // The extension's letter case is kept as written.
        QTest::newRow("path with ext") << "/x/z.PNG"
                                       << "PNG";
    }
    void pathExtension()
    {
        QFETCH(QString, name);
        QFETCH(QString, ext);
        QCOMPARE(FileNames::pathExtension(name), ext);
    }

    void truncatedUTF16_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("result");
        QTest::newRow("short") << "abc" << 5 << "abc";
        QTest::newRow("exact") << "abc" << 3 << "abc";
        QTest::newRow("hangul") << "가나다" << 2 << "가나";
        // A limit of 3 would cut the emoji's surrogate pair in half, so the cut falls back to 2
        // units.
        QTest::newRow("splits surrogate pair") << QStringLiteral("ab\U0001F600") << 3 << "ab";
        QTest::newRow("keeps whole pair") << QStringLiteral("ab\U0001F600c") << 4 << QStringLiteral("ab\U0001F600");
        // e with U+0301 is one character of two units, so a limit of 2 keeps only the a.
        QTest::newRow("combining mark") << QStringLiteral("ae\u0301x") << 2 << "a";
        // The three conjoining jamo form one syllable of three units, so a limit of 2 keeps
        // nothing.
        QTest::newRow("jamo syllable") << QStringLiteral("\u1100\u1161\u11A8z") << 2 << "";
        QTest::newRow("zero") << "abc" << 0 << "";
    }
    void truncatedUTF16()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, result);
        QCOMPARE(NodeFormatting::truncatedUTF16(text, limit), result);
    }

    void durationLabel_data()
    {
        QTest::addColumn<qint64>("hours");
        QTest::addColumn<QString>("label");
        // Zero and negative hours both read as less than an hour.
        QTest::newRow("0") << qint64(0) << "1시간 미만";
        QTest::newRow("-3") << qint64(-3) << "1시간 미만";
        QTest::newRow("1") << qint64(1) << "1시간";
        QTest::newRow("3") << qint64(3) << "3시간";
        QTest::newRow("23") << qint64(23) << "23시간";
        QTest::newRow("24") << qint64(24) << "1일";
        QTest::newRow("48") << qint64(48) << "2일";
        // 167 / 24 = 6.96, which floors to 6 days; weeks begin at 168 hours.
        QTest::newRow("167") << qint64(167) << "6일";
        QTest::newRow("168") << qint64(168) << "1주";
        QTest::newRow("336") << qint64(336) << "2주";
        // A month counts as 720 hours (30 days), so 1000 hours floors to 1 month and 1440 hours
        // gives 2.
        QTest::newRow("720") << qint64(720) << "1개월";
        QTest::newRow("1000") << qint64(1000) << "1개월";
        QTest::newRow("1440") << qint64(1440) << "2개월";
    }
    void durationLabel()
    {
        QFETCH(qint64, hours);
        QFETCH(QString, label);
        QCOMPARE(NodeFormatting::durationLabel(hours), label);
    }

    void fileKindTable()
    {
        // The order matters: the loop below reads the parallel label, colour and MIME lists by
        // position in this list.
        QCOMPARE(FileKinds::all(),
                 (QList<FileKind> {FileKind::Image, FileKind::Video, FileKind::Audio, FileKind::Text, FileKind::Code,
                                   FileKind::File}));
        const QStringList labels {"IMG", "VID", "AUD", "TXT", "COD", "FILE"};
        const QStringList colors {"#3B82F6", "#EF4444", "#F97316", "#22C55E", "#18181B", "#52525B"};
        const QStringList mimes {"image/png",  "video/mp4",        "audio/m4a",
                                 "text/plain", "application/x-sh", "application/octet-stream"};
        for (int i = 0; i < 6; ++i) {
            const FileKind kind = FileKinds::all().at(i);
            QCOMPARE(FileKinds::label(kind), labels.at(i));
            QCOMPARE(FileKinds::colorName(kind), colors.at(i));
            QCOMPARE(FileKinds::mimeLabel(kind), mimes.at(i));
            // fromLabel reverses label for every kind, and an unknown label such as "PNG" gives
            // std::nullopt.
            QCOMPARE(FileKinds::fromLabel(labels.at(i)), std::optional(kind));
        }
        QCOMPARE(FileKinds::fromLabel("PNG"), std::nullopt);
    }

    // Readings are remembered by string: a string changed in place, or a new
    // one made where a freed one was, is read afresh.
    void parseDateNeverGivesAnotherStringsDate()
    {
        QString text = QString::fromLatin1("2026-12-11T10:00:00Z");
        QCOMPARE(parseDate(text), std::optional(QDateTime(QDate(2026, 12, 11), QTime(10, 0), Qt::UTC)));
        // This changes the last digit of the year in the same QString object. The second parse
        // must see the year one lower, not a reading kept from before.
        text[3] = u'5';
        QCOMPARE(parseDate(text), std::optional(QDateTime(QDate(2025, 12, 11), QTime(10, 0), Qt::UTC)));
        // Each pass builds a new string through a Latin-1 round trip, and each must parse back to
        // its own instant, 61 seconds apart.
        for (int i = 0; i < 64; ++i) {
            const QDateTime at = kNow.addSecs(i * 61);
            QCOMPARE(parseDate(std::optional(QString::fromLatin1(Timestamp::format(at).toLatin1()))),
                     std::optional(at));
        }
        QCOMPARE(parseDate(std::optional<QString>()), std::nullopt);
        // Without the trailing Z zone marker, the text is rejected rather than read as local time.
        QCOMPARE(parseDate(QStringLiteral("2026-12-11T10:00:00")), std::nullopt);
    }

    void fileKindOfACard_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("mime");
        QTest::addColumn<QString>("label");
        // Type "text" gives TXT whatever the MIME type says; only type "file" looks at the MIME
        // type.
        QTest::newRow("text") << "text" << QVariant("image/png") << "TXT";
        QTest::newRow("image") << "file" << QVariant("image/png") << "IMG";
        // The MIME type matches regardless of letter case.
        QTest::newRow("upper case") << "file" << QVariant("IMAGE/JPEG") << "IMG";
        QTest::newRow("video") << "file" << QVariant("video/mp4") << "VID";
        QTest::newRow("audio") << "file" << QVariant("audio/mpeg") << "AUD";
        QTest::newRow("pdf") << "file" << QVariant("application/pdf") << "FILE";
        // This is the MIME label of FileKind::Code in the table, yet a card with it is FILE, so
        // fromCard does not reverse mimeLabel.
        QTest::newRow("shell is never code") << "file" << QVariant("application/x-sh") << "FILE";
        // A file with MIME type text/plain is FILE, not TXT.
        QTest::newRow("text/plain file") << "file" << QVariant("text/plain") << "FILE";
        QTest::newRow("no mime") << "file" << QVariant() << "FILE";
        // The type must be exactly "text" in lower case; "Text" falls through to FILE.
        QTest::newRow("other type") << "Text" << QVariant() << "FILE";
    }
    void fileKindOfACard()
    {
        QFETCH(QString, type);
        QFETCH(QVariant, mime);
        QFETCH(QString, label);
        const std::optional<QString> m = mime.isValid() ? std::optional(mime.toString()) : std::nullopt;
        QCOMPARE(FileKinds::label(FileKinds::fromCard(type, m)), label);
    }
};

// The test runs with a QCoreApplication and no GUI, which is the application initTestCase passes
// to Language::install.
QTEST_GUILESS_MAIN(TestNodeFormatting)
#include "tst_nodeformatting.moc"
