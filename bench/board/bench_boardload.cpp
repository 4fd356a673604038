// Loads a board of 2,000 cards from localbase and prints the time spent in
// requests and, separately, the client's own work (reading the records,
// maintenance, order and view models). The user is made through the test harness's localbase settings
// (CORVANE_TEST_* variables); the cards are inserted directly through the
// backend client.
#include "board/nodestore.h"

#include "backend/recorddecoding.h"
#include "localboard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {
constexpr int kCards = 2000;
constexpr int kActive = 40;  // the "pro" plan allows 50 active cards; the server enforces it
constexpr int kBatch = 250;
// With 31 samples, median() takes index 15 of the sorted list, the true middle value.
constexpr int kRuns = 31;  // this machine is noisy: a median of many

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// The list is taken by value so sorting leaves the caller's samples in place. The list must not be
// empty. For an even size it returns the upper of the two middle values.
double median(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    return ms(v.at(v.size() / 2));
}

struct Fetched {
    qint64 ns = 0;
    QByteArray body;
    int status = 0;
};

// One request as the services send it, timed from send to the last byte.
QCoro::Task<Fetched> timedGet(BackendClient *client, QString table, QString query, bool single)
{
    Fetched out;
    // When no authorized request can be made, the empty Fetched comes back with status 0, which
    // the caller's check against 200 turns into exit code 1.
    const auto made = co_await client->authorizedRequest(QStringLiteral("/rest/v1/") + table, query);
    if (!made)
        co_return out;
    QNetworkRequest req = *made;
    // The object media type makes the server answer with a single JSON object instead of an array,
    // which is why the plan is read with object() and the others with array().
    req.setRawHeader("Accept", single ? "application/vnd.pgrst.object+json" : "application/json");
    // The timer starts only after authorizedRequest has finished, so preparing the request is
    // outside the measured time.
    QElapsedTimer t;
    t.start();
    const HttpResponse r = co_await HttpTransport::send(client->network(), req, "GET", QByteArray());
    out.ns = t.nsecsElapsed();
    out.body = r.body;
    out.status = r.status;
    co_return out;
}

QJsonObject benchCard(const QString &boardId, int i, const QDateTime &now)
{
    const bool file = i % 2 == 0;
    // A card is active when i >= kCards - kActive, so the active cards are the newest ones.
    const bool active = i >= kCards - kActive;
    // Spread over 60 days; every tenth card shares its time with the one before.
    const qint64 age = qint64(kCards - (i - (i % 10 == 9 ? 1 : 0))) * 2591;
    QJsonObject row = LocalBoard::cardBody(
        boardId, file ? "file" : "text", file ? QStringLiteral("사진_%1.png").arg(i) : QStringLiteral("메모 %1").arg(i),
        age, active ? 3600 + i : -3600, now);
    if (file) {
        // The sizes grow with the index; for example, i=2 gives 2954 bytes.
        row["file_size"] = 1000 + i * 977;
        row["file_type"] = i % 4 == 0 ? "image/png" : "application/pdf";
        row["file_url"]
            = QStringLiteral("http://127.0.0.1/storage/v1/object/public/user-files/uploads/u/c%1/f.png").arg(i);
        row["content"] = QJsonObject {{"fileName", row["title"]}, {"fileType", row["file_type"]}, {"memo", "메모"}};
    } else {
        row["content"] = QJsonObject {{"text", QStringLiteral("긴 텍스트 %1 ").arg(i).repeated(8)}};
    }
    if (!active) {
        // Cards that are not active are archived an hour before now and set for permanent deletion
        // twenty days ahead.
        row["archived_at"] = Timestamp::format(now.addSecs(-3600));
        row["permanent_delete_at"] = Timestamp::format(now.addDays(20));
    }
    // A bulk insert needs the same keys in every object.
    for (const char *key : {"file_url", "file_size", "file_type", "archived_at", "permanent_delete_at"}) {
        if (!row.contains(QLatin1String(key)))
            row.insert(QLatin1String(key), QJsonValue::Null);
    }
    return row;
}
}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const auto env = LocalbaseEnv::fromEnvironment();
    if (!env) {
        std::fprintf(stderr,
                     "bench_boardload: localbase is not running here; run it as\n"
                     "  scripts/with-test-services.sh BUILD BUILD/bench/board/bench_boardload\n");
        // Exit code 2 tells a missing localbase apart from the real failures below, which return
        // 1.
        return 2;
    }

    LocalBoard board(*env);
    if (!board.signUpAndIn(QStringLiteral("bench"), QStringLiteral("pro"))) {
        std::fprintf(stderr, "bench_boardload: could not make and sign in a user\n");
        return 1;
    }
    BackendClient *client = board.client();
    NodeService nodes(client, board.clock());
    const auto made = QCoro::waitFor(nodes.fetchOrCreateBoard(board.userId()));
    if (!made) {
        std::fprintf(stderr, "bench_boardload: no board\n");
        return 1;
    }
    const QString boardId = made->id;

    // The cards, straight through the client in batches.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int start = 0; start < kCards; start += kBatch) {
        QJsonArray batch;
        for (int i = start; i < std::min(kCards, start + kBatch); ++i)
            batch.append(benchCard(boardId, i, now));
        // Only the ids are asked for, so the insert's answer stays small.
        const auto inserted
            = QCoro::waitFor(client->insert(PostgrestQuery(QStringLiteral("cards")).select(QStringLiteral("id")),
                                            QJsonDocument(batch).toJson(QJsonDocument::Compact)));
        if (!inserted) {
            std::fprintf(stderr, "bench_boardload: insert failed: %s\n", qPrintable(inserted.error().message));
            return 1;
        }
    }

    NodeStore store(nodes, TierService(client, board.clock()), board.clock());
    // The warm-up load is not timed. It also proves that all inserted cards are visible to the
    // store before any run is measured.
    QCoro::waitFor(store.load(board.userId(), QStringLiteral("pro")));  // warm-up
    if (store.nodes().size() != kCards || store.loadErrorMessage()) {
        std::fprintf(stderr, "bench_boardload: the store shows %lld cards\n", qlonglong(store.nodes().size()));
        return 1;
    }

    // The three query strings are built once, outside the loop, so every run sends identical
    // requests.
    const QString boardQuery = PostgrestQuery(QStringLiteral("boards"))
                                   .select(QStringLiteral("*"))
                                   .eq(QStringLiteral("user_id"), board.userId())
                                   .order(QStringLiteral("created_at"), false, true)
                                   .limit(1)
                                   .queryString();
    const QString policyQuery = PostgrestQuery(QStringLiteral("tier_policies"))
                                    .select(QStringLiteral("*"))
                                    .eq(QStringLiteral("tier"), QStringLiteral("pro"))
                                    .queryString();
    const QString cardsQuery = PostgrestQuery(QStringLiteral("cards"))
                                   .select(QStringLiteral("*"))
                                   .eq(QStringLiteral("board_id"), boardId)
                                   .order(QStringLiteral("created_at"), true, true)
                                   .queryString();

    QList<qint64> reqBoard, reqPolicy, reqCards, reqTotal;
    QList<qint64> parse, decode, maintain, views, other, clientTotal, loads;
    qint64 bytes = 0;
    // Each run times the three requests, then the client work on their answers, then a full store
    // load. Their medians are taken separately.
    for (int run = 0; run < kRuns; ++run) {
        // The requests of a load, each timed from send to its last byte.
        const Fetched b = QCoro::waitFor(timedGet(client, QStringLiteral("boards"), boardQuery, false));
        const Fetched p = QCoro::waitFor(timedGet(client, QStringLiteral("tier_policies"), policyQuery, true));
        const Fetched c = QCoro::waitFor(timedGet(client, QStringLiteral("cards"), cardsQuery, false));
        if (b.status != 200 || p.status != 200 || c.status != 200) {
            std::fprintf(stderr, "bench_boardload: a request failed (%d %d %d)\n", b.status, p.status, c.status);
            return 1;
        }
        reqBoard << b.ns;
        reqPolicy << p.ns;
        reqCards << c.ns;
        reqTotal << b.ns + p.ns + c.ns;
        // This is overwritten each run, so the report shows the size of the last cards answer.
        bytes = c.body.size();

        // The client's own work on those answers, step by step as a load does it.
        QElapsedTimer t;
        t.start();
        // The board and the plan through JSON documents, as the client reads them.
        const QJsonDocument boardDoc = QJsonDocument::fromJson(b.body);
        const QJsonDocument policyDoc = QJsonDocument::fromJson(p.body);
        const auto boards = RecordDecoding::list<BoardDTO>(boardDoc.array());
        const auto policy = TierPolicyDTO::fromJson(policyDoc.object());
        const qint64 tParse = t.nsecsElapsed();
        // The cards as NodeService reads them: a JSON document, then each record strictly.
        const QJsonDocument cardsDoc = QJsonDocument::fromJson(c.body);
        const auto cards = RecordDecoding::list<CardDTO>(cardsDoc.array());
        const qint64 tDecode = t.nsecsElapsed();
        // This check runs after tDecode is read, so its small cost falls into the maintenance
        // stage.
        if (!boards || !policy || !cards || cards->size() != kCards) {
            std::fprintf(stderr, "bench_boardload: the answers did not decode\n");
            return 1;
        }
        const QDateTime at = QDateTime::currentDateTimeUtc();
        // waitFor runs maintain to completion, so everything it does is counted as maintenance
        // time.
        const QList<CardDTO> kept = QCoro::waitFor(
            NodeStore::maintain(nodes, *cards, board.userId(), TierLimits::reactivationWindowDays(policy), at));
        const qint64 tMaintain = t.nsecsElapsed();
        // The order (on the creation times) and the view models made in it.
        const QList<NodeVM> vms = NodeStore::makeNodes(kept, at);
        const qint64 tViews = t.nsecsElapsed();
        const TierLimits limits = TierLimits::from(QStringLiteral("pro"), policy, NodeStore::countActive(vms, at));
        const qint64 tOther = t.nsecsElapsed();
        // The comparator checks that creation times never rise along the list, with missing times
        // compared as a null QDateTime. Equal neighbours, as made for every tenth card, still pass
        // because is_sorted rejects only strict inversions.
        if (!std::is_sorted(vms.cbegin(), vms.cend(), [](const NodeVM &a, const NodeVM &b) {
                return a.createdAt.value_or(QDateTime()) > b.createdAt.value_or(QDateTime());
            })) {
            std::fprintf(stderr, "bench_boardload: not newest first\n");
            return 1;
        }
        // This fails the run if the limits count anything other than the 40 active cards, or if
        // any card was dropped.
        if (limits.currentActiveNodes != kActive || vms.size() != kCards) {
            std::fprintf(stderr, "bench_boardload: unexpected result (%lld active)\n",
                         qlonglong(limits.currentActiveNodes));
            return 1;
        }
        parse << tParse;
        decode << tDecode - tParse;
        maintain << tMaintain - tDecode;
        views << tViews - tMaintain;
        other << tOther - tViews;
        clientTotal << tOther;

        // And the store's whole load, for reference.
        QElapsedTimer l;
        l.start();
        // The full load repeats the requests and the client work in one measurement. It is
        // reported only as a reference next to the broken-down numbers.
        QCoro::waitFor(store.load(board.userId(), QStringLiteral("pro")));
        loads << l.nsecsElapsed();
    }

    // This is the median of each run's summed requests, not the sum of the three medians, so it
    // can differ from board + plan + cards as printed.
    const double request = median(reqTotal);
    const double own = median(clientTotal);
    out << "board load of " << kCards << " cards from localbase (" << bytes / 1024 << " KiB of cards), median of "
        << kRuns << " runs\n";
    out << QString::asprintf("requests:      %8.2f ms  (board %.2f, plan %.2f, cards %.2f)\n", request,
                             median(reqBoard), median(reqPolicy), median(reqCards));
    out << QString::asprintf("client work:   %8.2f ms  (board and plan records %.2f, card records %.2f, "
                             "maintenance %.2f, order and view models %.2f, count and limits %.2f)\n",
                             own, median(parse), median(decode), median(maintain), median(views), median(other));
    // The 25 ms goal is judged against the median client time only, not the request time.
    out << QString::asprintf("client work target: below 25 ms (%s)\n", own < 25.0 ? "met" : "missed");
    out << QString::asprintf("NodeStore::load: %8.2f ms end to end\n", median(loads));
    out.flush();
    return 0;
}
