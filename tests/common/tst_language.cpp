/*
 * Checks how the program picks its interface language from the desktop's preferred languages and
 * the catalogues it has, which QLocale goes with that choice, and what the installed English
 * catalogue produces. The first three test functions pass every input to Language directly. The
 * others depend on initTestCase, which installs the language for a German desktop and changes
 * process-wide state: the loaded catalogue and the default QLocale. Every count, date and expiry
 * text is computed against the fixed kNow, so the results do not depend on the real clock.
 */
#include "backend/backenderror.h"
#include "board/nodeformatting.h"
#include "board/textcopymodel.h"
#include "common/language.h"

#include <QtTest>

namespace {
// Fixed reference instant for every relative-time and expiry row below. For example, the seven-day
// row expects kNow's day minus one week, printed as an English month and day.
const QDateTime kNow(QDate(2026, 12, 11), QTime(10, 25, 18), Qt::UTC);
}

// The Korean texts are the source; every other desktop language gets the
// English catalogue carried inside the program.
class TestLanguage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The first acceptable preference wins, so a language earlier in the list beats one later. C,
    // POSIX and an empty list fall back to the Korean source. A language without a catalogue falls
    // back to English. A regional tag such as ja-JP only matches when a ja catalogue exists.
    void choice_data()
    {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QString>("language");
        QTest::newRow("none") << QStringList {} << "ko";
        QTest::newRow("C") << QStringList {QStringLiteral("C")} << "ko";
        QTest::newRow("POSIX") << QStringList {QStringLiteral("POSIX")} << "ko";
        QTest::newRow("ko-KR") << QStringList {QStringLiteral("ko-KR"), QStringLiteral("ko")} << "ko";
        QTest::newRow("ko before en") << QStringList {QStringLiteral("ko"), QStringLiteral("en-US")} << "ko";
        QTest::newRow("en-US") << QStringList {QStringLiteral("en-US"), QStringLiteral("en")} << "en";
        QTest::newRow("en-GB before ko") << QStringList {QStringLiteral("en-GB"), QStringLiteral("ko-KR")} << "en";
        QTest::newRow("de-DE, no catalogue") << QStringList {QStringLiteral("de-DE")} << "en";
        QTest::newRow("ja-JP with a catalogue") << QStringList {QStringLiteral("ja-JP")} << "ja";
        QTest::newRow("ja, no catalogue") << QStringList {QStringLiteral("ja")} << "en";
    }
    void choice()
    {
        QFETCH(QStringList, preferred);
        QFETCH(QString, language);
        // Only the row whose tag contains "with a catalogue" adds ja to the built catalogues. This
        // lets the two ja rows test both the presence and the absence of a third catalogue.
        const QStringList available
            = QString::fromLatin1(QTest::currentDataTag()).contains(QLatin1String("with a catalogue"))
            ? QStringList {QStringLiteral("ko"), QStringLiteral("en"), QStringLiteral("ja")}
            : QStringList {QStringLiteral("ko"), QStringLiteral("en")};
        // choose works on the lists it is given, so this row does not depend on what is built into
        // the test binary.
        QCOMPARE(Language::choose(preferred, available), language);
    }

    void catalogues()
    {
        // Lists the catalogues actually built into the program. If ko or en is missing, the whole
        // list is printed, joined by spaces.
        const QStringList built = Language::available();
        QVERIFY2(built.contains(QStringLiteral("ko")) && built.contains(QStringLiteral("en")),
                 qPrintable(built.join(u' ')));
    }

    void locales()
    {
        // Choosing Korean gives a Korean locale, whatever the desktop locale is.
        QCOMPARE(Language::localeFor(QStringLiteral("ko"), QLocale(QLocale::German)).language(), QLocale::Korean);
        // An English user keeps their own English conventions...
        const QLocale british(QLocale::English, QLocale::UnitedKingdom);
        QCOMPARE(Language::localeFor(QStringLiteral("en"), british), british);
        // ...a German one reads English as written in the US.
        QCOMPARE(Language::localeFor(QStringLiteral("en"), QLocale(QLocale::German, QLocale::Germany)),
                 QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // The rest runs as the program does on a German desktop: the English
    // catalogue, its plural forms and the English locale.
    void initTestCase()
    {
        // Qt Test runs initTestCase before every other test function, whatever order they are
        // declared in. The tests above are unaffected because they pass explicit lists and
        // locales. install returns the chosen language and also makes English the default QLocale,
        // as the next check confirms.
        QCOMPARE(Language::install(*QCoreApplication::instance(), QLocale(QLocale::German, QLocale::Germany)),
                 QStringLiteral("en"));
        QCOMPARE(QLocale().language(), QLocale::English);
    }

    void englishCatalogue()
    {
        // A QObject class's text, a plain class's, and a text Qt itself translates.
        QCOMPARE(TextCopyModel::linkFeedbackText(), QStringLiteral("Link copied."));
        // noSession comes from a class that is not a QObject, yet its message is still translated
        // by the installed catalogue.
        QCOMPARE(BackendError::noSession().message, QStringLiteral("You are not signed in. Please sign in again."));
        // Looks up the Korean source text under the CardActions context directly in the installed
        // translator.
        QCOMPARE(QCoreApplication::translate("CardActions", "링크 복사"), QStringLiteral("Copy link"));
    }

    void englishCountsAndDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // ago passes an instant that many seconds before kNow. expiresIn passes an instant after
        // kNow and keeps only the text of the expiry result. All rows are built during the data
        // function, which also runs after initTestCase.
        const auto ago = [](qint64 seconds) { return NodeFormatting::relativeCreated(kNow.addSecs(-seconds), kNow); };
        const auto expiresIn = [](qint64 seconds) { return NodeFormatting::expiry(kNow.addSecs(seconds), kNow).text; };
        QTest::newRow("just now") << ago(30) << "Just now";
        QTest::newRow("1 minute ago") << ago(60) << "1 minute ago";
        QTest::newRow("2 minutes ago") << ago(120) << "2 minutes ago";
        QTest::newRow("1 hour ago") << ago(3600) << "1 hour ago";
        QTest::newRow("5 hours ago") << ago(5 * 3600) << "5 hours ago";
        QTest::newRow("1 day ago") << ago(86400) << "1 day ago";
        QTest::newRow("7 days: the date") << ago(7 * 86400) << "Dec 4";
        // Twenty seconds left still reads as 1 minute, not 0 minutes. At expiresIn(-1) the moment
        // has passed, so the text is "Expired".
        QTest::newRow("expires within a minute") << expiresIn(20) << "Expires in 1 minute";
        QTest::newRow("expires in 2 hours") << expiresIn(2 * 3600) << "Expires in 2 hours";
        // One day and sixty seconds shows as 1 day, so the leftover below the next unit is
        // dropped.
        QTest::newRow("expires in 1 day") << expiresIn(86400 + 60) << "Expires in 1 day";
        QTest::newRow("expired") << expiresIn(-1) << "Expired";
        // durationLabel takes hours. For example, 0 gives "Under 1 hour", 72 gives 3 days, 168
        // gives 1 week, and 1440 hours (60 days) gives 2 months.
        QTest::newRow("under an hour") << NodeFormatting::durationLabel(0) << "Under 1 hour";
        QTest::newRow("1 hour") << NodeFormatting::durationLabel(1) << "1 hour";
        QTest::newRow("3 days") << NodeFormatting::durationLabel(72) << "3 days";
        QTest::newRow("1 week") << NodeFormatting::durationLabel(168) << "1 week";
        QTest::newRow("2 months") << NodeFormatting::durationLabel(1440) << "2 months";
    }
    void englishCountsAndDates()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }
};

// Runs the tests under a QCoreApplication, which initTestCase hands to Language::install.
QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"
