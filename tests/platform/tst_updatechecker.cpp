/*
 * Checks UpdateChecker against a fake server that serves a JSON feed with an optional stable entry
 * and an optional beta entry. The tests cover which entry is offered, counting beta only when the
 * setting is on, which feeds count as malformed, which message each failure carries, the
 * at-most-daily background check recorded in settings, and a user check joining a background one
 * already under way. Each test gets a fresh settings file, a fresh server and a clock fixed at
 * kNow. The checker reads that clock through a lambda, so a test moves time by assigning m_now.
 * finished carries the Result and a flag saying whether the user should be told.
 */
#include "fakeserver.h"
#include "platform/updatechecker.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using Outcome = UpdateChecker::Result::Outcome;

namespace {
// Path the fake server answers on; checker() resolves it against the server's own address.
const QString kFeedPath = QStringLiteral("/feed.json");
// Fixed moment the background-check rows compute their stored times from, in UTC so the ISO
// strings do not depend on the machine's zone.
const QDateTime kNow(QDate(2026, 12, 11), QTime(10, 0), Qt::UTC);

// The notes are derived from the version, so a test can tell which entry's notes were returned.
QJsonValue entry(const char *version, const char *url = "https://corvane.io/download")
{
    return QJsonObject {{"version", version}, {"url", url}, {"notes", QStringLiteral("notes of ") + version}};
}

// A null value leaves its member out, so feed(x) has no beta entry at all. Any non-null value is
// written as given, so a plain string can stand in as a broken entry.
QByteArray feed(const QJsonValue &stable, const QJsonValue &beta = {})
{
    QJsonObject root;
    if (!stable.isNull())
        root.insert(QLatin1String("stable"), stable);
    if (!beta.isNull())
        root.insert(QLatin1String("beta"), beta);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}
}  // namespace

class TestUpdateChecker : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_network;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<FakeServer> m_server;
    // Current time as seen by the checker, which reads it through the lambda at each check rather
    // than once.
    QDateTime m_now;

    // An empty feedUrl is replaced with the fake server's feed address. A test that needs an empty
    // address has to build the checker itself.
    std::unique_ptr<UpdateChecker> checker(const QString &version = QStringLiteral("1.3.2"), QUrl feedUrl = {})
    {
        if (feedUrl.isEmpty())
            feedUrl = m_server->url().resolved(QUrl(kFeedPath));
        return std::make_unique<UpdateChecker>(feedUrl, m_network, QVersionNumber::fromString(version), *m_settings,
                                               [this] { return m_now; });
    }

    // Runs the user's check and returns its answer.
    static UpdateChecker::Result userCheck(UpdateChecker &updates)
    {
        // Only a finished that arrives after checkNow is counted, as the spy is created first.
        QSignalSpy finished(&updates, &UpdateChecker::finished);
        updates.checkNow();
        // Needs exactly one finished, with the user flag true, within QSignalSpy's default
        // five-second wait. Otherwise it warns and returns a default Result, which then fails the
        // caller's comparison.
        if (!finished.wait() || finished.size() != 1 || !finished.first().at(1).toBool()) {
            qWarning("the user's check did not end in one answer for the user");
            return {};
        }
        return finished.first().first().value<UpdateChecker::Result>();
    }

private Q_SLOTS:
    // Runs before every row, so no stored last-check time or beta setting carries over from an
    // earlier one.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<QSettings>(m_dir->filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        m_server = std::make_unique<FakeServer>();
        m_now = kNow;
    }

    void offersTheNewestCountedEntry_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("beta");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("offered");  // empty: up to date

        QTest::newRow("stable newer") << feed(entry("1.4.0")) << false << "1.3.2"
                                      << "1.4.0";
        QTest::newRow("stable newer, beta on, no beta entry") << feed(entry("1.4.0")) << true << "1.3.2"
                                                              << "1.4.0";
        QTest::newRow("stable the same") << feed(entry("1.3.2")) << false << "1.3.2"
                                         << "";
        QTest::newRow("stable older") << feed(entry("1.2.9")) << false << "1.3.2"
                                      << "";
        // "1.4" and "1.4.0" must count as the same version.
        QTest::newRow("trailing zero is no update") << feed(entry("1.4.0")) << false << "1.4"
                                                    << "";
        // Compared as text "1.10.0" sorts before "1.9.5"; as numbers its second part is 10 against
        // 9, so it is newer.
        QTest::newRow("numbers, not text") << feed(entry("1.10.0")) << false << "1.9.5"
                                           << "1.10.0";
        QTest::newRow("beta ignored while off") << feed(entry("1.4.0"), entry("1.5.0")) << false << "1.3.2"
                                                << "1.4.0";
        QTest::newRow("beta newest while on") << feed(entry("1.4.0"), entry("1.5.0")) << true << "1.3.2"
                                              << "1.5.0";
        // With beta on, both entries are counted and the stable one wins here because it is newer.
        QTest::newRow("stable newest, beta on") << feed(entry("1.6.0"), entry("1.5.0")) << true << "1.3.2"
                                                << "1.6.0";
        QTest::newRow("only beta, off") << feed(QJsonValue(), entry("1.5.0")) << false << "1.3.2"
                                        << "";
        QTest::newRow("only beta, on") << feed(QJsonValue(), entry("1.5.0")) << true << "1.3.2"
                                       << "1.5.0";
        QTest::newRow("empty feed") << QByteArray("{}") << true << "1.3.2"
                                    << "";
        // The beta member is the string "soon". With beta off it is never read, so the feed is not
        // treated as malformed.
        QTest::newRow("stable broken, beta off ignores beta")
            << feed(entry("1.4.0"), QStringLiteral("soon")) << false << "1.3.2"
            << "1.4.0";
    }

    // An empty "offered" means the answer must be UpToDate and nothing else is checked.
    void offersTheNewestCountedEntry()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, beta);
        QFETCH(QString, current);
        QFETCH(QString, offered);
        m_server->on("GET", kFeedPath, FakeResponse::json(200, body));
        // Set before the checker is built, though betaSwitchIsReadAtEachCheck shows it would also
        // be read later.
        m_settings->setValue(QLatin1String(UpdateChecker::kBetaKey), beta);

        auto updates = checker(current);
        const UpdateChecker::Result result = userCheck(*updates);
        if (offered.isEmpty()) {
            QCOMPARE(result.outcome, Outcome::UpToDate);
            return;
        }
        QCOMPARE(result.outcome, Outcome::UpdateAvailable);
        QCOMPARE(result.version, QVersionNumber::fromString(offered));
        // Every entry in the data uses entry()'s default page, so the same address is expected in
        // every row.
        QCOMPARE(result.pageUrl, QUrl(QStringLiteral("https://corvane.io/download")));
        QCOMPARE(result.notes, QStringLiteral("notes of ") + offered);
    }

    // Changing the setting between two checks of one checker changes the answer, and each check
    // fetches the feed again.
    void betaSwitchIsReadAtEachCheck()
    {
        m_server->on("GET", kFeedPath, FakeResponse::json(200, feed(entry("1.4.0"), entry("1.5.0"))));
        auto updates = checker();
        QCOMPARE(userCheck(*updates).version, QVersionNumber(1, 4, 0));
        m_settings->setValue(QLatin1String(UpdateChecker::kBetaKey), true);
        QCOMPARE(userCheck(*updates).version, QVersionNumber(1, 5, 0));
        QCOMPARE(m_server->countOf("GET", kFeedPath), 2);
    }

    void failuresCarryTheirMessage_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("message");
        // These two messages separate a feed that arrived but could not be used from one that
        // never arrived.
        const QString malformed = QStringLiteral("업데이트 정보를 읽을 수 없습니다.");
        const QString unreachable = QStringLiteral("업데이트 서버에 연결할 수 없습니다. 잠시 후 다시 시도해 주세요.");

        QTest::newRow("not JSON") << FakeResponse::json(200, QByteArray("<html>maintenance</html>")) << malformed;
        QTest::newRow("not an object") << FakeResponse::json(200, QByteArray("[\"1.4.0\"]")) << malformed;
        QTest::newRow("entry without version")
            << FakeResponse::json(200, feed(QJsonObject {{"url", "https://corvane.io"}})) << malformed;
        // A version with a suffix is rejected rather than read as its numeric part.
        QTest::newRow("version with a suffix") << FakeResponse::json(200, feed(entry("1.5.0-rc1"))) << malformed;
        QTest::newRow("version not a text")
            << FakeResponse::json(200, feed(QJsonObject {{"version", 2}, {"url", "https://x.io"}})) << malformed;
        // The page address must be an absolute web address: file, javascript, relative and ftp
        // addresses all make the feed malformed.
        QTest::newRow("page is a file") << FakeResponse::json(200, feed(entry("1.4.0", "file:///usr/bin/corvane")))
                                        << malformed;
        QTest::newRow("page is a script")
            << FakeResponse::json(200, feed(entry("1.4.0", "javascript:alert(1)"))) << malformed;
        QTest::newRow("page is relative") << FakeResponse::json(200, feed(entry("1.4.0", "/download"))) << malformed;
        // Broken only because beta is on in this test, which makes the beta entry count; compare
        // the last row of the previous data table.
        QTest::newRow("counted beta broken")
            << FakeResponse::json(200, feed(entry("1.4.0"), entry("1.5.0", "ftp://corvane.io/x"))) << malformed;
        // kMaxFeedBytes spaces after a valid feed leave the JSON valid, since trailing whitespace
        // is allowed, so only the size can reject it. The body exceeds the limit by the feed's own
        // length.
        QTest::newRow("far too large") << FakeResponse::json(
            200, feed(entry("1.4.0")) + QByteArray(UpdateChecker::kMaxFeedBytes, ' '))
                                       << malformed;
        // An HTTP error fails as unreachable even when its body holds a usable feed.
        QTest::newRow("server error") << FakeResponse::json(500, feed(entry("1.4.0"))) << unreachable;
        QTest::newRow("not found") << FakeResponse::json(404, QByteArray("{}")) << unreachable;
        QTest::newRow("connection dropped") << FakeResponse::closeConnection() << unreachable;
    }

    void failuresCarryTheirMessage()
    {
        QFETCH(FakeResponse, response);
        QFETCH(QString, message);
        m_server->on("GET", kFeedPath, response);
        // Beta is on so that the beta entry is read in the "counted beta broken" row.
        m_settings->setValue(QLatin1String(UpdateChecker::kBetaKey), true);
        auto updates = checker();
        const UpdateChecker::Result result = userCheck(*updates);
        QCOMPARE(result.outcome, Outcome::Failed);
        QCOMPARE(result.message, message);
    }

    void unreachableAndUnsetFeeds()
    {
        // Listening and closing again yields a local port number with nobody behind it, so the
        // connection is refused.
        QTcpServer closed;  // a port that nobody listens on any more
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QUrl nowhere(QStringLiteral("http://127.0.0.1:%1/feed.json").arg(closed.serverPort()));
        closed.close();
        auto updates = checker(QStringLiteral("1.3.2"), nowhere);
        UpdateChecker::Result result = userCheck(*updates);
        QCOMPARE(result.outcome, Outcome::Failed);
        QCOMPARE(result.message, QStringLiteral("업데이트 서버에 연결할 수 없습니다. 잠시 후 다시 시도해 주세요."));

        // Built directly because checker() would swap the empty address for the server's.
        updates.reset(
            new UpdateChecker(QUrl(), m_network, QVersionNumber(1, 3, 2), *m_settings, [this] { return m_now; }));
        result = userCheck(*updates);
        QCOMPARE(result.outcome, Outcome::Failed);
        QCOMPARE(result.message, QStringLiteral("업데이트 확인 주소가 설정되어 있지 않습니다."));
        // With no address, the background check starts nothing and returns false.
        QVERIFY(!updates->checkInBackgroundIfDue());  // nothing to ask in the background either
    }

    // An empty lastCheck leaves the setting unset.
    void backgroundCheckAtMostOnceADay_data()
    {
        QTest::addColumn<QString>("lastCheck");  // empty: never
        QTest::addColumn<bool>("due");
        QTest::newRow("never checked") << QString() << true;
        QTest::newRow("an hour ago") << kNow.addSecs(-3600).toString(Qt::ISODate) << false;
        // 86340 s is 23 h 59 min, so this row is not due. The next row, at exactly 86400 s, is
        // due, so a full day counts as enough.
        QTest::newRow("a minute short of a day") << kNow.addSecs(-86340).toString(Qt::ISODate) << false;
        QTest::newRow("a day ago") << kNow.addSecs(-86400).toString(Qt::ISODate) << true;
        QTest::newRow("last week") << kNow.addDays(-7).toString(Qt::ISODate) << true;
        // A stored time after now counts as due rather than putting the next check off.
        QTest::newRow("in the future (clock set back)") << kNow.addDays(2).toString(Qt::ISODate) << true;
        // A value that cannot be read as a time counts as never checked.
        QTest::newRow("unreadable") << QStringLiteral("yesterday") << true;
    }

    void backgroundCheckAtMostOnceADay()
    {
        QFETCH(QString, lastCheck);
        QFETCH(bool, due);
        m_server->on("GET", kFeedPath, FakeResponse::json(200, feed(entry("1.4.0"))));
        if (!lastCheck.isEmpty())
            m_settings->setValue(QLatin1String(UpdateChecker::kLastCheckKey), lastCheck);
        auto updates = checker();
        QSignalSpy finished(updates.get(), &UpdateChecker::finished);

        // The return value says whether a check was started.
        QCOMPARE(updates->checkInBackgroundIfDue(), due);
        if (!due) {
            // A check that is not due leaves the stored time as it was and sends no request.
            QCOMPARE(m_settings->value(QLatin1String(UpdateChecker::kLastCheckKey)).toString(), lastCheck);
            QCOMPARE(m_server->countOf("GET", kFeedPath), 0);
            return;
        }
        QVERIFY(finished.wait());
        // Even with a newer version found, the background answer carries false for the flag.
        QCOMPARE(finished.first().at(1).toBool(), false);  // the caller stays quiet unless there is news
        QCOMPARE(finished.first().first().value<UpdateChecker::Result>().outcome, Outcome::UpdateAvailable);
        // The time of the check is stored as kNow in ISO form, the same form the data rows use.
        QCOMPARE(m_settings->value(QLatin1String(UpdateChecker::kLastCheckKey)).toString(), kNow.toString(Qt::ISODate));

        // Checked now: not again the same day, even after a restart.
        m_now = kNow.addSecs(23 * 3600);
        QVERIFY(!updates->checkInBackgroundIfDue());
        // A new checker on the same settings agrees, so the stored time, not the object, carries
        // the limit over a restart.
        QVERIFY(!checker()->checkInBackgroundIfDue());
        QCOMPARE(m_server->countOf("GET", kFeedPath), 1);
    }

    // A user check ignores the daily limit. When a background check is already running, it waits
    // for that check instead of sending a second request.
    void userCheckAlwaysRunsAndJoinsABackgroundOne()
    {
        m_server->on("GET", kFeedPath, FakeResponse::json(200, feed(entry("1.4.0"))));
        // A check 60 seconds ago is recorded, so a background check would not be due.
        m_settings->setValue(QLatin1String(UpdateChecker::kLastCheckKey), kNow.addSecs(-60).toString(Qt::ISODate));
        auto updates = checker();
        QCOMPARE(userCheck(*updates).outcome, Outcome::UpdateAvailable);  // not due, asked anyway
        QCOMPARE(m_server->countOf("GET", kFeedPath), 1);

        // A background check under way answers the user, with one request.
        m_now = kNow.addDays(2);
        QSignalSpy finished(updates.get(), &UpdateChecker::finished);
        QVERIFY(updates->checkInBackgroundIfDue());
        // Called while the background request is under way, it is answered by that request.
        updates->checkNow();
        QVERIFY(finished.wait());
        // One finished only, and it is marked for the user because the user asked.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(1).toBool(), true);
        QCOMPARE(m_server->countOf("GET", kFeedPath), 2);
    }
};

QTEST_GUILESS_MAIN(TestUpdateChecker)
#include "tst_updatechecker.moc"
