/*
 * Tests the service that reads a plan's policy and a board's count of live cards from a fake HTTP
 * server and merges them into TierLimits. Each case registers canned responses by method and path,
 * drives the coroutine to completion with QCoro::waitFor, and then inspects the requests the
 * server recorded. limits asks for the policy first and the count second. Fields the policy leaves
 * out take the defaults. Any failure becomes no policy or a zero count instead of an error, so
 * limits on a dead network equals a default TierLimits.
 */
#include "board/tierservice.h"

#include "boardfixtures.h"
#include "fakeclock.h"
#include "testbackend.h"

#include <QJsonArray>
#include <QtTest>

#include <qcoro/qcorotask.h>

using namespace BoardFixtures;

namespace {
// Paths the fake server matches the service's requests against.
const QString kPoliciesPath = QStringLiteral("/rest/v1/tier_policies");
const QString kCardsPath = QStringLiteral("/rest/v1/cards");

// Rows holding only an id, c0 up to c(n-1); the service counts these rows, so n is the count it
// should report.
QJsonArray idRows(int n)
{
    QJsonArray rows;
    for (int i = 0; i < n; ++i)
        rows.append(QJsonObject {{"id", QStringLiteral("c%1").arg(i)}});
    return rows;
}
}  // namespace

class TestTierService : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> b;
    std::unique_ptr<FakeClock> clock;
    // A new service for each call, bound to the current backend's client and the fake clock.
    TierService service() { return TierService(b->client.get(), clock.get()); }

private Q_SLOTS:
    void init()
    {
        b = std::make_unique<TestBackend>();
        // The clock sits 250 ms past testNow; the expires_at filter below shows whole seconds
        // only, so that fraction does not reach the query.
        clock = std::make_unique<FakeClock>(testNow().addMSecs(250));
    }
    void cleanup() { b.reset(); }

    void defaultsOfTheStore()
    {
        const TierLimits d;
        // A default TierLimits is the free plan: 3 active cards, durations of 3 and 24 hours, 50
        // MB files, any file type.
        QCOMPARE(d.tier, QStringLiteral("free"));
        QCOMPARE(d.maxActiveNodes, qint64(3));
        QCOMPARE(d.currentActiveNodes, qint64(0));
        QCOMPARE(d.availableDurations, (QList<qint64> {3, 24}));
        QCOMPARE(d.maxFileSizeMB, qint64(50));
        QCOMPARE(d.allowedFileTypes, QStringList {"*"});
    }

    void fetchPolicyAsksForOneObject()
    {
        b->server.on("GET", kPoliciesPath, FakeResponse::json(200, policyRow("pro", 20, {3, 24, 168}, 7, 500)));
        const auto policy = QCoro::waitFor(service().fetchPolicy("pro"));
        QVERIFY(policy.has_value());
        QCOMPARE(policy->maxActiveNodes, qint64(20));
        const RecordedRequest r = b->server.requests().first();
        QCOMPARE(r.method, QByteArray("GET"));
        // select=* goes out with the asterisk percent-encoded, and the tier as a PostgREST eq
        // filter.
        QCOMPARE(r.rawQuery, QStringLiteral("select=%2A&tier=eq.pro"));
        // The single-object accept header makes the server answer with one object, and with status
        // 406 when no row matches, which the first failure row below imitates.
        QCOMPARE(r.header("accept"), QByteArray("application/vnd.pgrst.object+json"));
    }

    void fetchPolicyIsNoneOnAnyFailure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no row (406)") << 406 << QByteArray(R"({"code":"PGRST116","message":"0 rows"})");
        QTest::newRow("server error") << 500 << QByteArray(R"({"code":"XX000","message":"x"})");
        QTest::newRow("malformed") << 200 << QByteArray("{not json");
        // JSON that parses but is not a policy record is refused like the other failures.
        QTest::newRow("wrong record") << 200 << QByteArray(R"({"id":"p","tier":"free"})");
    }
    void fetchPolicyIsNoneOnAnyFailure()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        b->server.on("GET", kPoliciesPath, FakeResponse::json(status, body));
        QVERIFY(!QCoro::waitFor(service().fetchPolicy("free")).has_value());
    }

    void countActiveCardsCountsTheRows()
    {
        b->server.on("GET", kCardsPath, FakeResponse::json(200, idRows(2)));
        QCOMPARE(QCoro::waitFor(service().countActiveCards(kBoardId)), qint64(2));
        const RecordedRequest r = b->server.requests().first();
        QCOMPARE(r.rawQuery,
                 QStringLiteral("select=id&board_id=eq.") + kBoardId
                     + QStringLiteral("&is_active=eq.true&expires_at=gt.2026-12-11T10%3A25%3A18Z"));
        QCOMPARE(r.param("expires_at"), QStringLiteral("gt.2026-12-11T10:25:18Z"));
        QCOMPARE(r.header("accept"), QByteArray("application/json"));
        // The count is taken from the returned rows, so no count preference header is sent.
        QCOMPARE(r.header("prefer"), QByteArray());  // no count header
    }

    void countActiveCardsIsZeroOnFailure()
    {
        // A dropped connection gives 0 instead of an error.
        b->server.on("GET", kCardsPath, FakeResponse::closeConnection());
        QCOMPARE(QCoro::waitFor(service().countActiveCards(kBoardId)), qint64(0));
        // An id that is a number rather than a string makes the whole answer count as 0, not 1.
        b->server.on("GET", kCardsPath, FakeResponse::json(200, QJsonArray {QJsonObject {{"id", 5}}}));
        QCOMPARE(QCoro::waitFor(service().countActiveCards(kBoardId)), qint64(0));
    }

    void limitsWithoutAPolicyAreTheDefaultPlan()
    {
        // Without a policy row the requested tier name "gold" is kept, the other limits are the
        // defaults, and the live count 1 still comes from the server.
        b->server.on("GET", kPoliciesPath, FakeResponse::json(406, QByteArray(R"({"code":"PGRST116"})")));
        b->server.on("GET", kCardsPath, FakeResponse::json(200, idRows(1)));
        const TierLimits l = QCoro::waitFor(service().limits("gold", kBoardId));
        QCOMPARE(l, (TierLimits {"gold", 3, 1, {3, 24}, 50, {"*"}}));
        // The policy first, then the count.
        QCOMPARE(b->server.requests().at(0).path, kPoliciesPath);
        QCOMPARE(b->server.requests().at(1).path, kCardsPath);
    }

    void limitsFillOnlyTheNullFieldsOfAPolicy()
    {
        // This policy's duration list is empty and stays empty rather than becoming {3, 24}; the
        // file size and file types it leaves out take the defaults 50 and "*".
        b->server.on("GET", kPoliciesPath, FakeResponse::json(200, policyRow("basic", 7, {}, 5)));
        b->server.on("GET", kCardsPath, FakeResponse::json(200, idRows(4)));
        const TierLimits l = QCoro::waitFor(service().limits("basic", kBoardId));
        QCOMPARE(l, (TierLimits {"basic", 7, 4, {}, 50, {"*"}}));
    }

    void limitsTakeEveryFieldOfAFullPolicy()
    {
        b->server.on("GET", kPoliciesPath,
                     FakeResponse::json(200, policyRow("pro", 20, {24, 3, 168}, 7, 500, QJsonArray {"png", "pdf"})));
        b->server.on("GET", kCardsPath, FakeResponse::json(200, idRows(0)));
        const TierLimits l = QCoro::waitFor(service().limits("pro", kBoardId));
        // The durations keep the server's order, 24 before 3.
        QCOMPARE(l, (TierLimits {"pro", 20, 0, {24, 3, 168}, 500, {"png", "pdf"}}));
    }

    void limitsWithTheNetworkDownAreTheDefaultPlan()
    {
        b->server.on("GET", kPoliciesPath, FakeResponse::closeConnection());
        b->server.on("GET", kCardsPath, FakeResponse::closeConnection());
        const TierLimits l = QCoro::waitFor(service().limits("free", kBoardId));
        // With both requests failing, the result equals a default-constructed TierLimits,
        // including a count of 0.
        QCOMPARE(l, TierLimits());
    }

    void applyingTheLimits()
    {
        TierLimits l {"pro", 3, 2, {3}, 1, {"png", "pdf"}};
        // maxFileSizeMB is 1, so the limit is 1048576 bytes: exactly that size passes, one byte
        // more is too large.
        QVERIFY(!l.isTooLarge(1048576));
        QVERIFY(l.isTooLarge(1048577));
        QVERIFY(l.allowsExtension("png"));
        // An empty extension is allowed even when only listed types are.
        QVERIFY(l.allowsExtension(""));
        QVERIFY(!l.allowsExtension("exe"));
        // 2 active out of a maximum of 3 leaves room; at 3 of 3 creation is refused.
        QVERIFY(l.canCreateCard());
        // 24 is not in the offered list {3}.
        QVERIFY(!l.offersDuration(24));
        l.currentActiveNodes = 3;
        QVERIFY(!l.canCreateCard());
        // The wildcard lets any extension through, exe included.
        l.allowedFileTypes = {"*"};
        QVERIFY(l.allowsExtension("exe"));
    }
};

// No GUI application is needed for these network and value checks.
QTEST_GUILESS_MAIN(TestTierService)
#include "tst_tierservice.moc"
