/*
 * Exercises NodeStore, which turns NodeService and TierService answers into published nodes and
 * limits. A load asks for the board, then the tier policy, then the cards. It sorts them newest
 * first, counts the active ones, archives expired cards, purges overdue ones, and publishes
 * through Qt properties and change signals. Each load takes a generation number; the tests hold
 * back fake answers so that a newer load, a delete or forgetUser can overtake an older load, which
 * must then change nothing. The remaining tests cover deletes, reactivation checks against the
 * plan, and the board id remembered per user.
 */
#include "board/nodestore.h"

#include "backend/timestamp.h"
#include "boardfixtures.h"
#include "fakeclock.h"
#include "testbackend.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include <numeric>

#include <qcoro/qcorotask.h>

using namespace BoardFixtures;

namespace {
// Paths matched by the fake server; tier_policies is read on each load and on each reactivation.
const QString kBoardsPath = QStringLiteral("/rest/v1/boards");
const QString kCardsPath = QStringLiteral("/rest/v1/cards");
const QString kPoliciesPath = QStringLiteral("/rest/v1/tier_policies");
const QString kListPath = QStringLiteral("/storage/v1/object/list/user-files");
const QString kRemovePath = QStringLiteral("/storage/v1/object/user-files");
const QString kUser = kUserId;

// A 406 with code PGRST116, which a single-row read gets when no row matches; the store treats it
// as no policy and falls back to the default plan.
FakeResponse noPolicy()
{
    return FakeResponse::json(406, QByteArray("{\"code\":\"PGRST116\",\"message\":\"0 rows\"}"));
}
// A generic failure, used wherever a step must fail.
FakeResponse serverError()
{
    return FakeResponse::json(500, QByteArray("{\"code\":\"XX000\",\"message\":\"boom\"}"));
}

// Card ids in displayed order, for compact comparisons.
QStringList ids(const QList<NodeVM> &nodes)
{
    QStringList out;
    for (const NodeVM &n : nodes)
        out << n.card.id;
    return out;
}

// A card archived `secsAgo` ago, purge in `purgeIn` seconds.
QJsonObject archivedRow(const QString &id, qint64 secsAgo, qint64 purgeIn = 86400)
{
    // The tests below rely on cardRow's third and fourth arguments moving created_at back and
    // expires_at forward, in seconds. Here the card was created ten days ago and expired secsAgo
    // seconds ago, the same instant it was archived.
    QJsonObject row = cardRow(id, "text", 10 * 86400, -secsAgo);
    row["is_active"] = false;
    row["archived_at"] = pgTime(testNow().addSecs(-secsAgo));
    row["permanent_delete_at"] = pgTime(testNow().addSecs(purgeIn));
    return row;
}
}  // namespace

// Each test gets a new backend, clock and store; the store's services share the backend's client
// and the same clock.
class TestNodeStore : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> b;
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<NodeStore> store;

    // Registers the three answers a load needs; with the default policy answer the limits fall
    // back to the default plan.
    void serveBoard(const QJsonArray &cards, const FakeResponse &policy = noPolicy())
    {
        b->server.on("GET", kBoardsPath, FakeResponse::json(200, QJsonArray {boardRow()}));
        b->server.on("GET", kPoliciesPath, policy);
        b->server.on("GET", kCardsPath, FakeResponse::json(200, cards));
    }
    // Waits for the whole load; store->load alone returns a task that a test may keep pending
    // while another load overtakes it.
    void load(const QString &tier = QStringLiteral("free")) { QCoro::waitFor(store->load(kUser, tier)); }

private Q_SLOTS:
    void init()
    {
        b = std::make_unique<TestBackend>();
        clock = std::make_unique<FakeClock>(testNow());
        // The store gets the clock as well as the services, so its own expiry and purge checks use
        // the same now as the bodies it writes.
        store = std::make_unique<NodeStore>(NodeService(b->client.get(), clock.get()),
                                            TierService(b->client.get(), clock.get()), clock.get());
    }
    void cleanup()
    {
        // The store goes first, because its services were given b->client.get(), which is freed
        // with the backend.
        store.reset();
        b.reset();
    }

    void initialState()
    {
        QVERIFY(store->nodes().isEmpty());
        QVERIFY(!store->isLoading());
        QVERIFY(!store->errorMessage());
        QVERIFY(!store->loadErrorMessage());
        // Before any load the default plan applies: tier free, at most 3 active cards, none
        // counted, lifetimes of 3 and 24 hours.
        QCOMPARE(store->limits(), (TierLimits {"free", 3, 0, {3, 24}, 50, {"*"}}));
        QVERIFY(!store->boardId());
        QCOMPARE(store->loadGeneration(), qint64(0));
        QCOMPARE(store->nodeService().client(), b->client.get());
    }

    void loadPublishesNodesNewestFirstAndLimits()
    {
        // Created 3000, 2000 and 1000 seconds ago and served oldest first; the policy allows 10
        // active cards, and all three count.
        serveBoard({cardRow("old", "text", 3000), cardRow("mid", "file", 2000), cardRow("new", "text", 1000)},
                   FakeResponse::json(200, policyRow("pro", 10, {3, 24, 168}, 7, 200)));
        QSignalSpy loading(store.get(), &NodeStore::isLoadingChanged);
        QSignalSpy nodes(store.get(), &NodeStore::nodesChanged);
        load(QStringLiteral("pro"));
        QCOMPARE(ids(store->nodes()), (QStringList {"new", "mid", "old"}));
        QCOMPARE(store->limits(), (TierLimits {"pro", 10, 3, {3, 24, 168}, 200, {"*"}}));
        QCOMPARE(store->boardId(), std::optional(kBoardId));
        QVERIFY(!store->isLoading());
        QCOMPARE(loading.size(), 2);  // true, then false
        // One nodesChanged per load, after everything is computed, not one per step.
        QCOMPARE(nodes.size(), 1);
        QVERIFY(!store->loadErrorMessage());
        // The first load takes generation 1.
        QCOMPARE(store->loadGeneration(), qint64(1));
        // The same through the meta-object, as property bindings read them.
        QCOMPARE(store->property("nodes").value<QList<NodeVM>>().size(), 3);
        QCOMPARE(store->property("limits").value<TierLimits>().maxActiveNodes, qint64(10));
        QCOMPARE(store->property("isLoading").toBool(), false);
        // The board, then the policy, then the cards.
        QCOMPARE(b->server.requests().at(0).path, kBoardsPath);
        QCOMPARE(b->server.requests().at(1).path, kPoliciesPath);
        // The policy is looked up by the tier passed to load.
        QCOMPARE(b->server.requests().at(1).param("tier"), QStringLiteral("eq.pro"));
        QCOMPARE(b->server.requests().at(2).path, kCardsPath);
        QCOMPARE(b->server.requests().size(), 3);
    }

    void loadWithoutPolicyUsesTheDefaultPlan()
    {
        serveBoard({cardRow("a"), cardRow("b")});
        load(QStringLiteral("gold"));
        // The tier name passed in is kept even though the limits are the defaults; both cards
        // count as active.
        QCOMPARE(store->limits(), (TierLimits {"gold", 3, 2, {3, 24}, 50, {"*"}}));
    }

    void activeCountSkipsInactiveAndExpired()
    {
        QJsonObject inactive = cardRow("inactive");
        inactive["is_active"] = false;
        QJsonObject badExpiry = cardRow("bad");
        // An expiry that cannot be parsed is not counted as active.
        badExpiry["expires_at"] = "soon";
        // Card a was created 60 seconds ago and expires 60 seconds from now.
        serveBoard({cardRow("a", "text", 60, 60), inactive, badExpiry});
        load();
        QCOMPARE(store->limits().currentActiveNodes, qint64(1));
        // activeCount is worked out from the clock each time it is asked, unlike
        // currentActiveNodes, which the load set, so the 61-second advance drops it to 0.
        QCOMPARE(store->activeCount(), qint64(1));
        clock->advance(61 * 1000);  // the card "a" expires while shown
        QCOMPARE(store->activeCount(), qint64(0));
    }

    // The order for creation times given in every arrangement, the
    // service's oldest-first one above all, is the stable newest-first sort.
    void newestFirstOrderIsTheStableSort_data()
    {
        QTest::addColumn<QList<int>>("ages");  // seconds before now; -1: no created_at
        QTest::newRow("empty") << QList<int> {};
        QTest::newRow("one") << QList<int> {5};
        QTest::newRow("oldest first") << QList<int> {90, 60, 30, 0};
        QTest::newRow("oldest first, runs of equal times") << QList<int> {90, 90, 60, 30, 30, 30, 0, 0};
        QTest::newRow("all equal") << QList<int> {7, 7, 7};
        QTest::newRow("undated first, then oldest first") << QList<int> {-1, -1, 50, 40, 40};
        QTest::newRow("newest first") << QList<int> {0, 30, 60};
        QTest::newRow("mixed") << QList<int> {30, -1, 90, 30, 0, -1, 60};
    }
    void newestFirstOrderIsTheStableSort()
    {
        QFETCH(QList<int>, ages);
        QList<CardDTO> cards;
        std::vector<qint64> keys;
        for (int age : ages) {
            CardDTO c = card(cardRow(QString::number(cards.size())));
            if (age < 0)
                c.createdAt.reset();
            else
                c.createdAt = Timestamp::format(testNow().addSecs(-age));
            // Undated cards get the smallest key and newer cards larger ones, so a descending
            // stable sort puts the newest first, the undated last, and keeps input order among
            // equals. For mixed {30,-1,90,30,0,-1,60} the expected order is indices 4, 0, 3, 6, 2,
            // 1, 5.
            keys.push_back(age < 0 ? std::numeric_limits<qint64>::min() : -age);
            cards.append(c);
        }
        std::vector<qsizetype> expected(size_t(cards.size()));
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(),
                         [&keys](qsizetype a, qsizetype b) { return keys[size_t(a)] > keys[size_t(b)]; });
        // newestFirstOrder returns source indices, and makeNodes must apply exactly that order.
        QCOMPARE(NodeStore::newestFirstOrder(cards), expected);
        const QList<NodeVM> nodes = NodeStore::makeNodes(cards, testNow());
        QCOMPARE(nodes.size(), cards.size());
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            const CardDTO &source = cards.at(expected[size_t(i)]);
            QCOMPARE(nodes.at(i).id(), source.id);
            // Each node is compared with one built straight from its source card, so makeNodes
            // changes nothing beyond the order.
            QCOMPARE(nodes.at(i).createdAt, NodeVM(source, testNow()).createdAt);
        }
    }

    void sortKeepsServerOrderForEqualTimesAndPutsUndatedLast()
    {
        QJsonObject undated1 = cardRow("u1", "text", 10);
        // A missing created_at and a date without a time both count as undated, so u1 and u2 go
        // last in server order.
        undated1.remove("created_at");
        QJsonObject undated2 = cardRow("u2", "text", 10);
        undated2["created_at"] = "2026-12-11";
        // Same instant written in two forms.
        QJsonObject same1 = cardRow("s1", "text", 500);
        QJsonObject same2 = cardRow("s2", "text", 500);
        // s2 writes the same instant as s1 through Timestamp::format instead of pgTime; they
        // compare equal, so the server order s1, s2 holds.
        same2["created_at"] = Timestamp::format(testNow().addSecs(-500));
        serveBoard({undated1, same1, cardRow("oldest", "text", 9000), undated2, same2, cardRow("newest", "text", 1)});
        load();
        QCOMPARE(ids(store->nodes()), (QStringList {"newest", "s1", "s2", "oldest", "u1", "u2"}));
    }

    void loadFailureOfTheBoardKeepsThePreviousState()
    {
        serveBoard({cardRow("a")});
        load();
        const TierLimits before = store->limits();
        // Only the board answer fails on the second load.
        b->server.on("GET", kBoardsPath, serverError());
        load();
        // A failed load sets loadErrorMessage, the load's own message, and leaves the nodes, the
        // limits and the action errorMessage as they were.
        QCOMPARE(store->loadErrorMessage(), std::optional<QString>("파일을 불러오지 못했습니다."));
        QCOMPARE(ids(store->nodes()), QStringList {"a"});
        QCOMPARE(store->limits(), before);
        QVERIFY(!store->isLoading());
        QVERIFY(!store->errorMessage());
    }

    void loadFailureOfTheCardsSetsTheBoard()
    {
        b->server.on("GET", kBoardsPath, FakeResponse::json(200, QJsonArray {boardRow()}));
        b->server.on("GET", kPoliciesPath, noPolicy());
        // The board and the policy succeed and the cards fail: the board id is still recorded
        // while the nodes stay empty.
        b->server.on("GET", kCardsPath, FakeResponse::closeConnection());
        load();
        QCOMPARE(store->loadErrorMessage(), std::optional<QString>("파일을 불러오지 못했습니다."));
        QCOMPARE(store->boardId(), std::optional(kBoardId));
        QVERIFY(!store->isLoading());
        QVERIFY(store->nodes().isEmpty());

        // The next load clears the message.
        serveBoard({cardRow("a")});
        load();
        QVERIFY(!store->loadErrorMessage());
    }

    // --- maintenance ---

    void expiredActiveCardIsArchivedAndShownArchived()
    {
        // stale expired a day ago while still active. The policy row's last value, 5, puts the
        // purge time five days after the archive instant; without a policy it is three days, as
        // the next test shows.
        serveBoard({cardRow("fresh"), cardRow("stale", "text", 3 * 86400, -86400)},
                   FakeResponse::json(200, policyRow("free", 3, {3, 24}, 5)));
        b->server.on("PATCH", kCardsPath, FakeResponse::json(200, QJsonArray {}));
        load();
        QCOMPARE(b->server.countOf("PATCH", kCardsPath), 1);
        // Index 0 on the cards path is the load's GET, and index 1 is the archive PATCH.
        const RecordedRequest patch = b->server.requestsTo(kCardsPath).at(1);
        QCOMPARE(patch.param("id"), QStringLiteral("eq.stale"));
        QCOMPARE(patch.json()["permanent_delete_at"].toString(), QStringLiteral("2026-12-16T10:25:18Z"));
        // The archived card stays listed, inactive and with the new dates, and no longer counts
        // toward the active total.
        QCOMPARE(ids(store->nodes()), (QStringList {"fresh", "stale"}));
        const NodeVM stale = store->nodes().at(1);
        QVERIFY(!stale.isActive);
        QCOMPARE(stale.card.archivedAt, std::optional<QString>("2026-12-11T10:25:18Z"));
        QCOMPARE(stale.card.permanentDeleteAt, std::optional<QString>("2026-12-16T10:25:18Z"));
        QCOMPARE(stale.status, NodeStatus::ExpiredArchived);
        QVERIFY(stale.isExpired);
        QVERIFY(stale.canReactivate);
        QCOMPARE(store->limits().currentActiveNodes, qint64(1));
    }

    void archiveUsesThreeDaysWithoutAPolicyAndIgnoresFailures()
    {
        // Expired one second ago and no policy, so the retention is three days.
        serveBoard({cardRow("stale", "text", 86400, -1)});
        b->server.on("PATCH", kCardsPath, serverError());
        load();
        QCOMPARE(b->server.countOf("PATCH", kCardsPath), 1);
        QCOMPARE(b->server.requestsTo(kCardsPath).at(1).json()["permanent_delete_at"].toString(),
                 QStringLiteral("2026-12-14T10:25:18Z"));
        // The failed PATCH is ignored: the card is still shown inactive, and neither message is
        // set.
        QCOMPARE(store->nodes().size(), 1);
        QVERIFY(!store->nodes().first().isActive);
        QVERIFY(!store->loadErrorMessage());
        QVERIFY(!store->errorMessage());
    }

    void cardExpiringExactlyNowIsArchived()
    {
        // An expires_at equal to now already counts as expired.
        serveBoard({cardRow("edge", "text", 3600, 0)});
        b->server.on("PATCH", kCardsPath, FakeResponse::json(200, QJsonArray {}));
        load();
        QCOMPARE(b->server.countOf("PATCH", kCardsPath), 1);
    }

    void overdueCardsArePurgedWithTheirFiles()
    {
        // A file card whose purge time passed an hour ago, so its purge also needs storage
        // clean-up.
        QJsonObject overdueFile = archivedRow("gone-file", 4 * 86400, -3600);
        overdueFile["type"] = "file";
        QJsonObject overdueText = archivedRow("gone-text", 4 * 86400, 0);  // purge time exactly now
        // Still active on the server but past its purge time: purged, not archived.
        QJsonObject activeOverdue = cardRow("gone-active", "text", 9 * 86400, -5 * 86400);
        activeOverdue["permanent_delete_at"] = pgTime(testNow().addDays(-1));
        // kept is active and fresh; archived was archived an hour ago, with its purge a day away,
        // so it stays.
        serveBoard({overdueFile, cardRow("kept"), overdueText, activeOverdue, archivedRow("archived", 3600)});
        b->server.on("DELETE", kCardsPath, FakeResponse::json(200, QJsonArray {}));
        b->server.on("POST", kListPath, FakeResponse::json(200, QJsonArray {QJsonObject {{"name", "f.png"}}}));
        b->server.on("DELETE", kRemovePath, FakeResponse::json(200, QJsonArray {}));
        load();
        QCOMPARE(ids(store->nodes()), (QStringList {"kept", "archived"}));
        QCOMPARE(b->server.countOf("DELETE", kCardsPath), 3);
        // No archive PATCH: a card past its purge time is deleted even while still active, never
        // archived first.
        QCOMPARE(b->server.countOf("PATCH", kCardsPath), 0);
        QStringList deleted;
        for (const RecordedRequest &r : b->server.requestsTo(kCardsPath)) {
            if (r.method == "DELETE")
                deleted << r.param("id");
        }
        // Deletes follow the server's order, not the newest-first display order.
        QCOMPARE(deleted, (QStringList {"eq.gone-file", "eq.gone-text", "eq.gone-active"}));
        QCOMPARE(b->server.countOf("POST", kListPath), 1);  // only the file card has stored objects
        QCOMPARE(b->server.requestsTo(kRemovePath).first().json()["prefixes"].toArray(),
                 QJsonArray {QStringLiteral("uploads/%1/gone-file/f.png").arg(kUser)});
        // Each call waits for the one before: the file's storage clean-up comes
        // before the next card's delete.
        QStringList order;
        for (const RecordedRequest &r : b->server.requests())
            order << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
        // mid(3) skips the load's three GETs.
        QCOMPARE(order.mid(3),
                 (QStringList {"DELETE " + kCardsPath, "POST " + kListPath, "DELETE " + kRemovePath,
                               "DELETE " + kCardsPath, "DELETE " + kCardsPath}));
    }

    void purgedCardStaysOutWhenItsDeleteFails()
    {
        // gone's purge time passed one second ago.
        serveBoard({archivedRow("gone", 4 * 86400, -1), cardRow("kept")});
        b->server.on("DELETE", kCardsPath, serverError());
        load();
        // A failed purge delete still drops the card from the nodes and reports nothing.
        QCOMPARE(ids(store->nodes()), QStringList {"kept"});
        QVERIFY(!store->loadErrorMessage());
        QVERIFY(!store->errorMessage());
    }

    // --- generations ---

    void twoLoadsBackToBackPublishOnlyTheSecond()
    {
        b->server.on("GET", kBoardsPath, FakeResponse::json(200, QJsonArray {boardRow()}));
        // A list of answers is served one per request in turn, so the first load gets the policy
        // named first and the second load gets second.
        b->server.on("GET", kPoliciesPath,
                     {FakeResponse::json(200, policyRow("first", 9, {3}, 3)),
                      FakeResponse::json(200, policyRow("second", 5, {3, 24}, 3))});
        b->server.on("GET", kCardsPath,
                     {FakeResponse::json(200, QJsonArray {cardRow("from-first")}).heldBack(),
                      FakeResponse::json(200, QJsonArray {cardRow("from-second")})});
        QSignalSpy nodesSpy(store.get(), &NodeStore::nodesChanged);
        auto first = store->load(kUser, QStringLiteral("first"));
        // QTRY_COMPARE runs the event loop until the first load has reached the held answer.
        QTRY_COMPARE(b->server.heldCount(), 1);
        auto second = store->load(kUser, QStringLiteral("second"));
        QCoro::waitFor(std::move(second));
        QCOMPARE(ids(store->nodes()), QStringList {"from-second"});
        QCOMPARE(store->limits().tier, QStringLiteral("second"));
        QVERIFY(!store->isLoading());
        QVERIFY(b->server.release());
        QCoro::waitFor(std::move(first));
        // Released late, the first load publishes nothing: the nodes, tier and limits remain the
        // second load's.
        QCOMPARE(ids(store->nodes()), QStringList {"from-second"});
        QCOMPARE(store->limits().tier, QStringLiteral("second"));
        QCOMPARE(store->limits().maxActiveNodes, qint64(5));
        QVERIFY(!store->isLoading());
        // Only the second load emitted nodesChanged, and each load took a generation, ending at 2.
        QCOMPARE(nodesSpy.size(), 1);
        QCOMPARE(store->loadGeneration(), qint64(2));
    }

    void anOvertakenLoadLeavesIsLoadingToTheNewest()
    {
        b->server.on("GET", kBoardsPath, FakeResponse::json(200, QJsonArray {boardRow()}));
        b->server.on("GET", kPoliciesPath, noPolicy());
        b->server.on("GET", kCardsPath,
                     {FakeResponse::json(200, QJsonArray {cardRow("a")}),
                      FakeResponse::json(200, QJsonArray {cardRow("b")}).heldBack()});
        // The first finishes while the second still waits: isLoading stays true.
        auto first = store->load(kUser, QStringLiteral("free"));
        auto second = store->load(kUser, QStringLiteral("free"));
        QCoro::waitFor(std::move(first));
        QVERIFY(store->isLoading());
        // The first load's answer a is not published, because a newer load has already started.
        QVERIFY(store->nodes().isEmpty());
        QTRY_COMPARE(b->server.heldCount(), 1);
        QVERIFY(b->server.release());
        QCoro::waitFor(std::move(second));
        QVERIFY(!store->isLoading());
        QCOMPARE(ids(store->nodes()), QStringList {"b"});
    }

    void anOvertakenFailingLoadShowsNoError()
    {
        // The first load's board answer is an error, held back.
        b->server.on("GET", kBoardsPath, {serverError().heldBack(), FakeResponse::json(200, QJsonArray {boardRow()})});
        b->server.on("GET", kPoliciesPath, noPolicy());
        b->server.on("GET", kCardsPath, FakeResponse::json(200, QJsonArray {cardRow("a")}));
        auto first = store->load(kUser, QStringLiteral("free"));
        QTRY_COMPARE(b->server.heldCount(), 1);
        auto second = store->load(kUser, QStringLiteral("free"));
        QCoro::waitFor(std::move(second));
        QVERIFY(b->server.release());
        QCoro::waitFor(std::move(first));
        // An overtaken load's failure sets no loadErrorMessage.
        QVERIFY(!store->loadErrorMessage());
        QCOMPARE(ids(store->nodes()), QStringList {"a"});
        QVERIFY(!store->isLoading());
    }

    void aDeleteWhileALoadWaitsKeepsTheCardGone()
    {
        serveBoard({cardRow("x", "text", 100), cardRow("y", "text", 50)});
        load();
        // x is older, so it is listed second.
        QCOMPARE(ids(store->nodes()), (QStringList {"y", "x"}));
        const NodeVM x = store->nodes().at(1);

        b->server.on(
            "GET", kCardsPath,
            FakeResponse::json(200, QJsonArray {cardRow("x", "text", 100), cardRow("y", "text", 50)}).heldBack());
        b->server.on("DELETE", kCardsPath, FakeResponse::json(200, QJsonArray {}));
        auto loading = store->load(kUser, QStringLiteral("free"));
        QTRY_COMPARE(b->server.heldCount(), 1);
        QVERIFY(store->isLoading());
        // The delete completes while the reload still waits for its cards.
        QVERIFY(QCoro::waitFor(store->deleteNode(x, kUser)));
        QCOMPARE(ids(store->nodes()), QStringList {"y"});
        QCOMPARE(store->limits().currentActiveNodes, qint64(1));
        QVERIFY(b->server.release());
        QCoro::waitFor(std::move(loading));
        // The held answer still contains x, but the load is stale by the time it arrives, so x
        // stays gone.
        QCOMPARE(ids(store->nodes()), QStringList {"y"});
        QVERIFY(!store->isLoading());
        // Two loads and the successful delete give 3; a failed delete leaves the generation alone,
        // as deleteFailureKeepsTheNodes shows.
        QCOMPARE(store->loadGeneration(), qint64(3));
    }

    // The board a load found is written only by the newest load: an
    // overtaken one may be of the user before.
    void anOvertakenLoadDoesNotWriteTheBoard()
    {
        b->server.on("GET", kBoardsPath,
                     {FakeResponse::json(200, QJsonArray {boardRow("board-before")}).heldBack(),
                      FakeResponse::json(200, QJsonArray {boardRow("board-now")})});
        b->server.on("GET", kPoliciesPath, noPolicy());
        b->server.on("GET", kCardsPath, FakeResponse::json(200, QJsonArray {}));
        auto first = store->load(kUser, QStringLiteral("free"));
        QTRY_COMPARE(b->server.heldCount(), 1);
        QCoro::waitFor(store->load(kUser, QStringLiteral("free")));
        // The second load's board is written, and the first answer, released afterwards, does not
        // replace it.
        QCOMPARE(store->boardId(), std::optional<QString>("board-now"));
        QVERIFY(b->server.release());
        QCoro::waitFor(std::move(first));
        QCOMPARE(store->boardId(), std::optional<QString>("board-now"));
    }

    // After a change of user nothing of the user before is shown or used:
    // not its nodes and limits, not its board, not a load still on its way.
    void aChangeOfUserForgetsTheUserBefore()
    {
        serveBoard({cardRow("a")}, FakeResponse::json(200, policyRow("pro", 20, {3, 24}, 7)));
        load(QStringLiteral("pro"));
        QCOMPARE(store->boardId(), std::optional(kBoardId));
        // The late load's cards answer is held while forgetUser runs.
        b->server.on("GET", kCardsPath, FakeResponse::json(200, QJsonArray {cardRow("late")}).heldBack());
        auto late = store->load(kUser, QStringLiteral("pro"));
        QTRY_COMPARE(b->server.heldCount(), 1);

        // forgetUser clears the nodes, the limits, the board id and isLoading at once.
        store->forgetUser();
        QVERIFY(store->nodes().isEmpty());
        QCOMPARE(store->limits(), TierLimits());
        QVERIFY(!store->boardId());
        QVERIFY(!store->isLoading());
        QVERIFY(b->server.release());
        QCoro::waitFor(std::move(late));
        // Released after forgetUser, the late load changes nothing.
        QVERIFY(store->nodes().isEmpty());
        QVERIFY(!store->boardId());

        // Even unannounced, another user's id never gets the remembered board.
        b->server.on("GET", kCardsPath, FakeResponse::json(200, QJsonArray {cardRow("a")}));
        load(QStringLiteral("pro"));
        QCOMPARE(store->nodes().size(), 1);
        // Cleared so that the lookup below is the only request recorded.
        b->server.clearRequests();
        b->server.on("GET", kBoardsPath, FakeResponse::json(200, QJsonArray {boardRow("board-other", "other-user")}));
        // For another user, resolveBoardId queries with that user's id instead of returning the
        // board remembered for kUser.
        QCOMPARE(QCoro::waitFor(store->resolveBoardId(QStringLiteral("other-user"))),
                 std::optional<QString>("board-other"));
        QCOMPARE(b->server.requestsTo(kBoardsPath).first().param(QStringLiteral("user_id")),
                 QStringLiteral("eq.other-user"));
    }

    // --- delete ---

    void deleteFailureKeepsTheNodes()
    {
        serveBoard({cardRow("x")});
        load();
        // An earlier action error, there to show that deleteNode clears it first.
        store->setErrorMessage(QStringLiteral("earlier"));
        b->server.on("DELETE", kCardsPath, serverError());
        QSignalSpy errors(store.get(), &NodeStore::errorMessageChanged);
        QVERIFY(!QCoro::waitFor(store->deleteNode(store->nodes().first(), kUser)));
        QCOMPARE(store->errorMessage(), std::optional<QString>("삭제에 실패했습니다."));
        QCOMPARE(errors.size(), 2);  // cleared, then set
        QCOMPARE(ids(store->nodes()), QStringList {"x"});
        // A failed delete does not advance the generation.
        QCOMPARE(store->loadGeneration(), qint64(1));
    }

    void deleteRemovesEveryNodeOfThatCard()
    {
        serveBoard({cardRow("x"), cardRow("y", "file")});
        load();
        b->server.on("DELETE", kCardsPath, FakeResponse::json(200, QJsonArray {}));
        b->server.on("POST", kListPath, FakeResponse::json(200, QJsonArray {}));
        QCOMPARE(ids(store->nodes()), (QStringList {"x", "y"}));  // same time: server order
        // y is a file card, so deleting it also lists its storage; the listing is empty, so
        // nothing is removed.
        QVERIFY(QCoro::waitFor(store->deleteNode(store->nodes().at(1), kUser)));
        QCOMPARE(ids(store->nodes()), QStringList {"x"});
        QCOMPARE(b->server.countOf("POST", kListPath), 1);
        QVERIFY(!store->errorMessage());
    }

    // --- reactivation ---

    void reactivationOutsideTheWindowAsksNothing()
    {
        // Archived 73 hours ago, outside the reactivation window; one hour ago, as in the later
        // tests, is inside it.
        serveBoard({archivedRow("late", 73 * 3600)});
        load();
        // Cleared so the check below can show that no request is sent at all.
        b->server.clearRequests();
        QVERIFY(!QCoro::waitFor(store->reactivate(store->nodes().first(), kUser, QStringLiteral("free"))));
        QCOMPARE(store->errorMessage(), std::optional<QString>("재활성화 가능 기간이 지났습니다."));
        QCOMPARE(b->server.requests().size(), 0);
    }

    void reactivationNeedsTheBoard()
    {
        // The store was never loaded, so reactivate must look up the board first.
        CardDTO c = card(archivedRow("a", 3600));
        b->server.on("GET", kBoardsPath, serverError());
        QVERIFY(!QCoro::waitFor(store->reactivate(NodeVM(c, testNow()), kUser, QStringLiteral("free"))));
        QCOMPARE(store->errorMessage(), std::optional<QString>("보드를 불러오지 못했습니다."));
        // Only the failed board lookup is sent.
        QCOMPARE(b->server.requests().size(), 1);
        QVERIFY(!store->boardId());
    }

    void reactivationAtTheActiveLimit()
    {
        serveBoard({archivedRow("a", 3600)});
        load();
        // Reactivation rereads the plan for the tier passed in (pro, at most 5 active cards) and
        // counts the active cards again.
        b->server.on("GET", kPoliciesPath, FakeResponse::json(200, policyRow("pro", 5, {3, 24}, 3)));
        QJsonArray five;
        for (int i = 0; i < 5; ++i)
            five.append(QJsonObject {{"id", QStringLiteral("c%1").arg(i)}});
        // Five rows carrying only an id give a count of 5, this plan's limit.
        b->server.on("GET", kCardsPath, FakeResponse::json(200, five));
        QSignalSpy limits(store.get(), &NodeStore::limitsChanged);
        QVERIFY(!QCoro::waitFor(store->reactivate(store->nodes().first(), kUser, QStringLiteral("pro"))));
        QCOMPARE(store->errorMessage(),
                 std::optional<QString>("활성 파일 한도에 도달했습니다 (5/5). 재활성화하려면 다른 파일을 삭제하세요."));
        // The fresh plan and count are published with one limitsChanged even though reactivation
        // is refused, and no PATCH is sent.
        QCOMPARE(store->limits(), (TierLimits {"pro", 5, 5, {3, 24}, 50, {"*"}}));
        QCOMPARE(limits.size(), 1);
        QCOMPARE(b->server.countOf("PATCH", kCardsPath), 0);
    }

    void reactivationNeedsTheTwentyFourHourDuration()
    {
        serveBoard({archivedRow("a", 3600)});
        load();
        // A plan offering only 3-hour lifetimes refuses reactivation, yet its refreshed limits are
        // still published.
        b->server.on("GET", kPoliciesPath, FakeResponse::json(200, policyRow("mini", 10, {3}, 3)));
        b->server.on("GET", kCardsPath, FakeResponse::json(200, QJsonArray {}));
        QVERIFY(!QCoro::waitFor(store->reactivate(store->nodes().first(), kUser, QStringLiteral("mini"))));
        QCOMPARE(store->errorMessage(), std::optional<QString>("현재 플랜에서는 재활성화를 사용할 수 없습니다."));
        QCOMPARE(store->limits().availableDurations, QList<qint64> {3});
        QCOMPARE(b->server.countOf("PATCH", kCardsPath), 0);
    }

    void reactivationWriteFailure()
    {
        serveBoard({archivedRow("a", 3600)});
        load();
        // The count answer is empty, so the limit is not reached; the PATCH then fails.
        b->server.on("GET", kCardsPath, FakeResponse::json(200, QJsonArray {}));
        b->server.on("PATCH", kCardsPath, serverError());
        QVERIFY(!QCoro::waitFor(store->reactivate(store->nodes().first(), kUser, QStringLiteral("free"))));
        QCOMPARE(store->errorMessage(), std::optional<QString>("재활성화에 실패했습니다."));
    }

    void reactivationWritesThenReloads()
    {
        QJsonObject row = archivedRow("a", 3600);
        row["reactivation_count"] = 1;
        serveBoard({row});
        load();
        b->server.clearRequests();
        QJsonObject revived = cardRow("a", "text", 10 * 86400, 86400);
        revived["reactivation_count"] = 2;
        // The first cards answer is the active count (none), and the second is the full reload.
        b->server.on("GET", kCardsPath,
                     {FakeResponse::json(200, QJsonArray {}), FakeResponse::json(200, QJsonArray {revived})});
        b->server.on("PATCH", kCardsPath, FakeResponse::json(200, QJsonArray {revived}));
        QVERIFY(QCoro::waitFor(store->reactivate(store->nodes().first(), kUser, QStringLiteral("free"))));
        QVERIFY(!store->errorMessage());
        QStringList order;
        for (const RecordedRequest &r : b->server.requests())
            order << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
        // The board is known: the plan, the count, the write, then a full load.
        QCOMPARE(order,
                 (QStringList {"GET " + kPoliciesPath, "GET " + kCardsPath, "PATCH " + kCardsPath, "GET " + kBoardsPath,
                               "GET " + kPoliciesPath, "GET " + kCardsPath}));
        // The count sent is one more than the card's 1.
        QCOMPARE(b->server.requests().at(2).json()["reactivation_count"].toInt(), 2);
        QVERIFY(store->nodes().first().isActive);
        // After the reload the card is active and counted.
        QCOMPARE(store->limits().currentActiveNodes, qint64(1));
    }

    void reactivationOfAnAutoExpiredCardWithoutArchiveDate()
    {
        // Inactive after a downgrade, with no archived_at, and expiring an hour from now.
        QJsonObject row = cardRow("d", "text", 86400, 3600);
        row["is_active"] = false;
        row["auto_expired_due_to_downgrade"] = true;
        serveBoard({row});
        load();
        b->server.on("GET", kCardsPath, FakeResponse::json(200, QJsonArray {}));
        b->server.on("PATCH", kCardsPath, FakeResponse::json(200, QJsonArray {}));
        // Reactivation goes ahead without an archive date.
        QVERIFY(QCoro::waitFor(store->reactivate(store->nodes().first(), kUser, QStringLiteral("free"))));
    }

    void resolveBoardIdRemembersTheBoard()
    {
        b->server.on("GET", kBoardsPath, FakeResponse::json(200, QJsonArray {boardRow()}));
        QCOMPARE(QCoro::waitFor(store->resolveBoardId(kUser)), std::optional(kBoardId));
        QCOMPARE(QCoro::waitFor(store->resolveBoardId(kUser)), std::optional(kBoardId));
        // The second call is answered from the remembered board, with no request.
        QCOMPARE(b->server.requests().size(), 1);
        store->rememberBoard(kUser, QStringLiteral("set-by-text-upload"));
        // rememberBoard replaces the remembered id for that user.
        QCOMPARE(QCoro::waitFor(store->resolveBoardId(kUser)), std::optional<QString>("set-by-text-upload"));
    }

    // The views' "load the board if it is not loaded for this user": once per
    // user, again after a failed load or for another user, never without one.
    void loadIfNotLoadedLoadsOncePerUser()
    {
        serveBoard({cardRow("a")}, FakeResponse::json(200, policyRow("pro", 10, {3, 24}, 7)));
        UserDTO user;
        user.id = kUser;
        user.username = QStringLiteral("demo");
        user.tier = QStringLiteral("pro");
        const auto cardLoads = [this] { return b->server.countOf("GET", kCardsPath); };
        // Without a user nothing starts.
        store->loadIfNotLoaded(std::nullopt);
        QVERIFY(!store->isLoading());
        store->loadIfNotLoaded(user);
        // The load is started, not awaited, and isLoading is already true on return.
        QVERIFY(store->isLoading());
        store->loadIfNotLoaded(user);  // loading for this user: no second load
        QTRY_VERIFY(!store->isLoading());
        QCOMPARE(store->limits().tier, QStringLiteral("pro"));
        store->loadIfNotLoaded(user);
        // Three calls for the same user made one cards request.
        QCOMPARE(cardLoads(), 1);

        // A reload asks again; a load that failed leaves the board unloaded.
        b->server.on("GET", kBoardsPath, serverError());
        // reload always loads; this one fails at the board step, and QTRY_VERIFY runs the event
        // loop until it ends.
        store->reload(user);
        QTRY_VERIFY(!store->isLoading());
        QVERIFY(store->loadErrorMessage());
        serveBoard({cardRow("a")});
        // After a failed load the board counts as not loaded, so this call loads again and clears
        // the error.
        store->loadIfNotLoaded(user);
        QTRY_VERIFY(!store->isLoading());
        QCOMPARE(cardLoads(), 2);
        QVERIFY(!store->loadErrorMessage());

        // Another user, or the same one after being forgotten, is loaded again;
        // without a tier under the default plan.
        user.tier.clear();
        store->forgetUser();
        store->loadIfNotLoaded(user);
        QTRY_VERIFY(!store->isLoading());
        QCOMPARE(cardLoads(), 3);
        // With the tier cleared, the load ran under free, the tier effectiveTier also gives when
        // there is no user.
        QCOMPARE(store->limits().tier, QStringLiteral("free"));
        QCOMPARE(TierLimits::effectiveTier(std::optional<UserDTO>()), QStringLiteral("free"));
    }

    void aStoreDestroyedWhileLoadingIsLeftAlone()
    {
        serveBoard({cardRow("a")});
        b->server.on("GET", kCardsPath, FakeResponse::json(200, QJsonArray {cardRow("a")}).heldBack());
        auto task = store->load(kUser, QStringLiteral("free"));
        QTRY_COMPARE(b->server.heldCount(), 1);
        // Destroyed mid-load, while its cards answer is still held back.
        store.reset();
        QVERIFY(b->server.release());
        QCoro::waitFor(std::move(task));  // ends without touching the destroyed store
    }
};

// Runs under a QCoreApplication, whose event loop the coroutines and QTRY macros need, with no
// GUI.
QTEST_GUILESS_MAIN(TestNodeStore)
#include "tst_nodestore.moc"
