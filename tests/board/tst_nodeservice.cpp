/*
 * Checks NodeService request by request against TestBackend's fake server, with a FakeClock held
 * at testNow(). Each test registers canned answers by method and path with b->server.on, then runs
 * one service coroutine to completion with QCoro::waitFor. It then inspects both the returned
 * result (ok(), the value or the BackendError) and the recorded requests: query keys in sent
 * order, their values, headers and the exact body bytes. Bodies are compared byte for byte, so the
 * key order and number formatting of NodeService's JSON writers are fixed here too. init and
 * cleanup give each test a fresh server, so answers and recorded requests never carry over.
 */
#include "board/nodeservice.h"

#include "backend/timestamp.h"
#include "boardfixtures.h"
#include "fakeclock.h"
#include "testbackend.h"

#include <QJsonArray>
#include <QtTest>

#include <qcoro/qcorotask.h>

using namespace BoardFixtures;

namespace {
// Table paths that board and card requests go to; countOf and requestsTo match on these exact
// strings.
const QString kBoardsPath = QStringLiteral("/rest/v1/boards");
const QString kCardsPath = QStringLiteral("/rest/v1/cards");
// Storage paths for listing a card's stored objects (POST) and removing them (DELETE), both under
// the user-files bucket; only file-card deletes reach them.
const QString kListPath = QStringLiteral("/storage/v1/object/list/user-files");
const QString kRemovePath = QStringLiteral("/storage/v1/object/user-files");

// The query's keys in the order they were sent.
QStringList queryKeys(const RecordedRequest &r)
{
    // Splits on '&' and keeps the text before the first '='. A pair without '=' has indexOf -1,
    // and left(-1) returns the whole pair, so a bare key still counts. For "select=*&user_id=eq.u"
    // the result is [select, user_id], and comparing whole lists also fixes their order.
    QStringList keys;
    for (const QString &pair : r.rawQuery.split(QLatin1Char('&'), Qt::SkipEmptyParts))
        keys << QUrl::fromPercentEncoding(pair.left(pair.indexOf(QLatin1Char('='))).toUtf8());
    return keys;
}
// JSON written with single quotes for readability: j("{'a':1}") is {"a":1}.
QByteArray j(const char *text)
{
    // Every single quote becomes a double quote, so these literals cannot hold an apostrophe
    // inside a value.
    return QByteArray(text).replace('\'', '"');
}
}  // namespace

// Qt Test calls init before and cleanup after each private slot, so every test starts with an
// empty fake server and a clock at testNow().
class TestNodeService : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> b;
    // Every timestamp the service writes comes from this clock, and tests may move it with set()
    // before calling the service.
    std::unique_ptr<FakeClock> clock;
    // Builds a new NodeService on each call over the same client and clock, so one test can make
    // several calls and still see all their requests in one recorded list.
    NodeService service() { return NodeService(b->client.get(), clock.get()); }

private Q_SLOTS:
    // Expected bodies below hold instants derived from testNow(): updated_at and archived_at equal
    // it, and expires_at is it plus the requested hours.
    void init()
    {
        b = std::make_unique<TestBackend>();
        clock = std::make_unique<FakeClock>(testNow());
    }
    // Only the backend is dropped here; the next init replaces the clock.
    void cleanup() { b.reset(); }

    // --- boards ---

    void fetchOrCreateBoardReturnsTheNewestBoard()
    {
        // The fake server returns whatever it is given, so picking the newest board rests on the
        // query's order and limit, which this test pins down.
        b->server.on("GET", kBoardsPath, FakeResponse::json(200, QJsonArray {boardRow()}));
        const auto board = QCoro::waitFor(service().fetchOrCreateBoard(kUserId));
        QVERIFY(board.ok());
        QCOMPARE(board->id, kBoardId);
        // Exactly one request: finding a board must not also post one.
        QCOMPARE(b->server.requests().size(), 1);
        const RecordedRequest &r = b->server.requests().first();
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(queryKeys(r), (QStringList {"select", "user_id", "order", "limit"}));
        QCOMPARE(r.param("select"), QStringLiteral("*"));
        QCOMPARE(r.param("user_id"), QStringLiteral("eq.") + kUserId);
        // Descending creation time with undated rows last, plus limit 1, selects the single newest
        // board.
        QCOMPARE(r.param("order"), QStringLiteral("created_at.desc.nullslast"));
        QCOMPARE(r.param("limit"), QStringLiteral("1"));
        QCOMPARE(r.header("accept"), QByteArray("application/json"));
        // Comparing with an empty QByteArray checks that a plain read sends no prefer value.
        QCOMPARE(r.header("prefer"), QByteArray());
    }

    void fetchOrCreateBoardCreatesMyCanvasWhenThereIsNone()
    {
        // An empty array means the user has no board yet, the only case that leads to the POST.
        b->server.on("GET", kBoardsPath, FakeResponse::json(200, QJsonArray {}));
        b->server.on("POST", kBoardsPath, FakeResponse::json(201, boardRow(QStringLiteral("new-board"))));
        const auto board = QCoro::waitFor(service().fetchOrCreateBoard(kUserId));
        QVERIFY(board.ok());
        QCOMPARE(board->id, QStringLiteral("new-board"));
        QCOMPARE(b->server.countOf("POST", kBoardsPath), 1);
        // Index 1 is the POST, after the lookup GET at index 0.
        const RecordedRequest r = b->server.requests().at(1);
        QCOMPARE(queryKeys(r), QStringList {"select"});
        QCOMPARE(r.param("select"), QStringLiteral("*"));
        // The object media type asks for one row rather than an array, and return=representation
        // makes the insert answer with that row, which becomes the returned board.
        QCOMPARE(r.header("accept"), QByteArray("application/vnd.pgrst.object+json"));
        QCOMPARE(r.header("prefer"), QByteArray("return=representation"));
        QCOMPARE(r.header("content-type"), QByteArray("application/json"));
        // The default board is titled My Canvas, with a viewport at the origin and zoom 1, its
        // keys in exactly this order.
        const QByteArray want
            = j("{'user_id':'") + kUserId.toUtf8() + j("','title':'My Canvas','viewport':{'x':0,'y':0,'zoom':1}}");
        QCOMPARE(r.body, want);
    }

    void fetchOrCreateBoardNeverInsertsAfterAFailedQuery()
    {
        // A failed query is not read as an empty result: the status and the code from the body
        // reach the caller, and no insert follows.
        b->server.on("GET", kBoardsPath, FakeResponse::json(500, j("{'code':'XX000','message':'boom'}")));
        const auto board = QCoro::waitFor(service().fetchOrCreateBoard(kUserId));
        QVERIFY(!board.ok());
        QCOMPARE(board.error().httpStatus, 500);
        QCOMPARE(board.error().code, QStringLiteral("XX000"));
        QCOMPARE(b->server.countOf("POST", kBoardsPath), 0);
    }

    void fetchOrCreateBoardPassesTheInsertErrorUp()
    {
        // The lookup succeeds but is empty, so exactly one POST is made, and its 403 is what the
        // caller gets.
        b->server.on("GET", kBoardsPath, FakeResponse::json(200, QJsonArray {}));
        b->server.on("POST", kBoardsPath, FakeResponse::json(403, j("{'code':'42501','message':'denied'}")));
        const auto board = QCoro::waitFor(service().fetchOrCreateBoard(kUserId));
        QVERIFY(!board.ok());
        QCOMPARE(board.error().httpStatus, 403);
        QCOMPARE(b->server.countOf("POST", kBoardsPath), 1);
    }

    // --- card list ---

    void fetchCardsAsksForTheBoardsCardsOldestFirst()
    {
        // Two rows, the second a file card, come back as two cards in answer order.
        b->server.on("GET", kCardsPath, FakeResponse::json(200, QJsonArray {cardRow("c1"), cardRow("c2", "file")}));
        const auto cards = QCoro::waitFor(service().fetchCards(kBoardId));
        QVERIFY(cards.ok());
        QCOMPARE(cards->size(), 2);
        QCOMPARE(cards->at(1).type, QStringLiteral("file"));
        const RecordedRequest &r = b->server.requests().first();
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(queryKeys(r), (QStringList {"select", "board_id", "order"}));
        QCOMPARE(r.param("select"), QStringLiteral("*"));
        QCOMPARE(r.param("board_id"), QStringLiteral("eq.") + kBoardId);
        // Oldest first with undated rows last; the store reorders the cards for display.
        QCOMPARE(r.param("order"), QStringLiteral("created_at.asc.nullslast"));
        QCOMPARE(r.header("accept"), QByteArray("application/json"));
        // Every request carries the key twice, as apikey and as the bearer token; with TestBackend
        // both are the anon key.
        QCOMPARE(r.header("apikey"), QByteArray(TestBackend::kAnonKey));
        QCOMPARE(r.header("authorization"), QByteArray("Bearer ") + TestBackend::kAnonKey);
        QCOMPARE(r.header("prefer"), QByteArray());
        QCOMPARE(r.body, QByteArray());
    }

    void fetchCardsPassesAnErrorAnswerUp()
    {
        // An HTTP error answer becomes Kind::Http, with the status and the PostgREST code copied
        // from the body.
        b->server.on("GET", kCardsPath, FakeResponse::json(401, j("{'code':'PGRST303','message':'JWT expired'}")));
        const auto cards = QCoro::waitFor(service().fetchCards(kBoardId));
        QVERIFY(!cards.ok());
        QCOMPARE(cards.error().kind, BackendError::Kind::Http);
        QCOMPARE(cards.error().httpStatus, 401);
        QCOMPARE(cards.error().code, QStringLiteral("PGRST303"));
    }

    // One unreadable row is left out; the rest of the board is listed.
    void fetchCardsLeavesOutAnUnreadableRow_data()
    {
        // Each row breaks one decoding rule: a member removed, a string where a number belongs, a
        // null id, a size beyond 64 bits, or a value that is not an object at all.
        QTest::addColumn<QJsonValue>("row");
        // Starts from a valid file card and overwrites one key, so only that key can make the row
        // unreadable.
        auto with = [](const char *key, const QJsonValue &value) {
            QJsonObject row = cardRow("bad", "file");
            row.insert(QLatin1String(key), value);
            return QJsonValue(row);
        };
        QJsonObject missing = cardRow("bad");
        missing.remove("is_active");
        QTest::newRow("missing member") << QJsonValue(missing);
        QTest::newRow("wrong type") << with("file_size", QStringLiteral("2048"));
        QTest::newRow("null id") << with("id", QJsonValue::Null);
        // 18446744073709551616 is 2^64; times 4 it is 2^66 as a JSON double, beyond every qint64
        // value.
        QTest::newRow("size past 64 bits") << with("file_size", 18446744073709551616.0 * 4);
        QTest::newRow("not an object") << QJsonValue(QStringLiteral("card"));
    }
    void fetchCardsLeavesOutAnUnreadableRow()
    {
        QFETCH(QJsonValue, row);
        // The bad row sits between two good ones, so the test shows that reading continues past it
        // and that order is kept.
        b->server.on("GET", kCardsPath, FakeResponse::json(200, QJsonArray {cardRow("c0"), row, cardRow("c1")}));
        const auto cards = QCoro::waitFor(service().fetchCards(kBoardId));
        QVERIFY(cards.ok());
        QCOMPARE(cards->size(), 2);
        QCOMPARE(cards->at(0).id, QStringLiteral("c0"));
        QCOMPARE(cards->at(1).id, QStringLiteral("c1"));
    }

    void fetchCardsListsADuplicatedCardOnce()
    {
        // A second row with id c0 but another title: the first one wins, so the title stays the
        // fixture's and c1 keeps its place.
        QJsonObject again = cardRow("c0");
        again.insert("title", "again");
        b->server.on("GET", kCardsPath, FakeResponse::json(200, QJsonArray {cardRow("c0"), cardRow("c1"), again}));
        const auto cards = QCoro::waitFor(service().fetchCards(kBoardId));
        QCOMPARE(cards->size(), 2);
        QCOMPARE(cards->at(0).title, QStringLiteral("Note c0"));
        QCOMPARE(cards->at(1).id, QStringLiteral("c1"));

        // A single object instead of an array fails the whole answer with Kind::Decode, unlike one
        // bad row inside an array.
        b->server.on("GET", kCardsPath, FakeResponse::json(200, QJsonObject {{"id", "c0"}}));
        QCOMPARE(QCoro::waitFor(service().fetchCards(kBoardId)).error().kind, BackendError::Kind::Decode);
    }

    void fetchCardsPassesANetworkErrorUp()
    {
        // A dropped connection gives Kind::Network, with no HTTP status to report.
        b->server.on("GET", kCardsPath, FakeResponse::closeConnection());
        const auto cards = QCoro::waitFor(service().fetchCards(kBoardId));
        QVERIFY(!cards.ok());
        QCOMPARE(cards.error().kind, BackendError::Kind::Network);
    }

    // --- card insert ---

    void createTextCardWritesExactlyTheInsertBody()
    {
        // After content come the file size, the file type and the lifetime in hours; a text card
        // passes no size or type.
        b->server.on("POST", kCardsPath, FakeResponse::json(201, cardRow("new")));
        CardContent content;
        content.text = QStringLiteral("hello\n");
        content.memo = QStringLiteral("m");
        const auto card
            = QCoro::waitFor(service().createCard(kBoardId, "text", "Note", content, std::nullopt, std::nullopt, 3));
        QVERIFY(card.ok());
        QCOMPARE(card->id, QStringLiteral("new"));
        const RecordedRequest r = b->server.requests().first();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(queryKeys(r), QStringList {"select"});
        QCOMPARE(r.param("select"), QStringLiteral("*"));
        QCOMPARE(r.header("accept"), QByteArray("application/vnd.pgrst.object+json"));
        QCOMPARE(r.header("prefer"), QByteArray("return=representation"));
        // The escaped newline in the C++ literal is the JSON \n escape. Position (0,0) and size
        // (260 by 100) are fixed defaults, expires_at is testNow() plus 3 hours, and the card
        // starts active with no reactivations.
        const QByteArray want = j("{'board_id':'") + kBoardId.toUtf8()
            + j("','type':'text','title':'Note','content':{'text':'hello\\n','memo':'m'},"
                "'position':{'x':0,'y':0},'size':{'width':260,'height':100},"
                "'expires_at':'2026-12-11T13:25:18Z','is_active':true,'reactivation_count':0,"
                "'auto_expired_due_to_downgrade':false}");
        QCOMPARE(r.body, want);
        const QJsonObject o = r.json().toObject();
        // Nullable columns the insert does not set are left out, not written as null.
        for (const char *absent :
             {"file_url", "file_size", "file_type", "archived_at", "permanent_delete_at", "last_reactivated_at"})
            QVERIFY2(!o.contains(QLatin1String(absent)), absent);
    }

    void createFileCardWritesSizeAndType()
    {
        b->server.on("POST", kCardsPath, FakeResponse::json(201, cardRow("new", "file")));
        CardContent content;
        content.fileName = QStringLiteral("report.pdf");
        content.fileType = QStringLiteral("application/pdf");
        // 5000000000 is above the 32-bit range, so this checks that the size is written as a whole
        // 64-bit number. The 24-hour lifetime puts expires_at one day after testNow().
        const auto card = QCoro::waitFor(service().createCard(
            kBoardId, "file", "report.pdf", content, qint64(5000000000), QStringLiteral("application/pdf"), 24));
        QVERIFY(card.ok());
        const RecordedRequest r = b->server.requests().first();
        const QByteArray want = j("{'board_id':'") + kBoardId.toUtf8()
            + j("','type':'file','title':'report.pdf',"
                "'content':{'fileName':'report.pdf','fileType':'application/pdf'},"
                "'position':{'x':0,'y':0},'size':{'width':260,'height':100},"
                "'file_size':5000000000,'file_type':'application/pdf',"
                "'expires_at':'2026-12-12T10:25:18Z','is_active':true,'reactivation_count':0,"
                "'auto_expired_due_to_downgrade':false}");
        QCOMPARE(r.body, want);
        // The insert carries no file URL; setFileUrl writes one in a later PATCH.
        QVERIFY(!r.json().toObject().contains("file_url"));
    }

    void createCardExpiresInWholeHoursFromNow_data()
    {
        // The two lifetimes of the default plan (3 and 24 hours) and a week (168).
        QTest::addColumn<qint64>("hours");
        QTest::newRow("3") << qint64(3);
        QTest::newRow("24") << qint64(24);
        QTest::newRow("168") << qint64(168);
    }
    void createCardExpiresInWholeHoursFromNow()
    {
        QFETCH(qint64, hours);
        // An instant with milliseconds: the written times are cut to whole seconds.
        clock->set(testNow().addMSecs(789));
        b->server.on("POST", kCardsPath, FakeResponse::json(201, cardRow("new")));
        QVERIFY(QCoro::waitFor(
                    service().createCard(kBoardId, "text", "t", CardContent(), std::nullopt, std::nullopt, hours))
                    .ok());
        const QString expires = b->server.requests().first().json().toObject().value("expires_at").toString();
        QVERIFY(expires.endsWith(QLatin1Char('Z')));
        QVERIFY(!expires.contains(QLatin1Char('.')));
        // Subtracting testNow() rather than the clock's instant shows the 789 ms are dropped, not
        // rounded up: for 3 hours the gap is exactly 10800 seconds, where rounding up would give
        // 10801.
        QCOMPARE(Timestamp::parse(expires)->toSecsSinceEpoch() - testNow().toSecsSinceEpoch(), hours * 3600);
    }

    void createCardWithEmptyTitleIsUntitled()
    {
        b->server.on("POST", kCardsPath, FakeResponse::json(201, cardRow("new")));
        QVERIFY(QCoro::waitFor(service().createCard(kBoardId, "text", "", CardContent(), std::nullopt, std::nullopt, 3))
                    .ok());
        // An empty title is replaced by Untitled before it is sent.
        QCOMPARE(b->server.requests().first().json()["title"].toString(), QStringLiteral("Untitled"));
        // No trimming: a title of spaces stays.
        QVERIFY(
            QCoro::waitFor(service().createCard(kBoardId, "text", "  ", CardContent(), std::nullopt, std::nullopt, 3))
                .ok());
        QCOMPARE(b->server.requests().at(1).json()["title"].toString(), QStringLiteral("  "));
    }

    void createCardPassesTheErrorUp()
    {
        // A 409 with code 23503 comes back with both values unchanged.
        b->server.on("POST", kCardsPath, FakeResponse::json(409, j("{'code':'23503','message':'fk'}")));
        const auto card
            = QCoro::waitFor(service().createCard(kBoardId, "text", "t", CardContent(), std::nullopt, std::nullopt, 3));
        QVERIFY(!card.ok());
        QCOMPARE(card.error().httpStatus, 409);
        QCOMPARE(card.error().code, QStringLiteral("23503"));
    }

    // --- updates ---

    void setFileUrlPatchesTheCard()
    {
        // A PATCH filtered by id; an answer with no rows, as in the next test, still counts as
        // success.
        b->server.on("PATCH", kCardsPath, FakeResponse::json(200, QJsonArray {cardRow("c1")}));
        QVERIFY(QCoro::waitFor(
                    service().setFileUrl("c1", "http://h/storage/v1/object/public/user-files/uploads/u/c1/a.png"))
                    .ok());
        const RecordedRequest r = b->server.requests().first();
        QCOMPARE(r.method, QByteArray("PATCH"));
        QCOMPARE(queryKeys(r), QStringList {"id"});
        QCOMPARE(r.param("id"), QStringLiteral("eq.c1"));
        QCOMPARE(r.header("prefer"), QByteArray("return=representation"));
        QCOMPARE(r.header("accept"), QByteArray("application/json"));
        // Only the URL and updated_at are sent, and updated_at is the clock's now, testNow().
        const QByteArray want = j("{'file_url':'http://h/storage/v1/object/public/user-files/uploads/u/c1/a.png',"
                                  "'updated_at':'2026-12-11T10:25:18Z'}");
        QCOMPARE(r.body, want);
    }

    void editCardWritesTitleContentAndTime()
    {
        b->server.on("PATCH", kCardsPath, FakeResponse::json(200, QJsonArray {}));
        CardContent content;
        content.text = QStringLiteral(" body ");
        content.memo = QStringLiteral("memo");
        // An empty title becomes Untitled here too, while the content text keeps its spaces.
        QVERIFY(QCoro::waitFor(service().editCard("c1", "", content)).ok());
        const RecordedRequest r = b->server.requests().first();
        QCOMPARE(r.param("id"), QStringLiteral("eq.c1"));
        const QByteArray want = j("{'title':'Untitled','content':{'text':' body ','memo':'memo'},"
                                  "'updated_at':'2026-12-11T10:25:18Z'}");
        QCOMPARE(r.body, want);
    }

    void updatesPassTheErrorUp()
    {
        // One 401 answer serves all four update calls, and each of them reports the failure
        // instead of swallowing it.
        b->server.on("PATCH", kCardsPath, FakeResponse::json(401, j("{'code':'PGRST303','message':'JWT expired'}")));
        const auto r1 = QCoro::waitFor(service().setFileUrl("c1", "u"));
        QVERIFY(!r1.ok());
        QCOMPARE(r1.error().code, QStringLiteral("PGRST303"));
        QVERIFY(!QCoro::waitFor(service().editCard("c1", "t", CardContent())).ok());
        QVERIFY(!QCoro::waitFor(service().archiveCard("c1", 3)).ok());
        QVERIFY(!QCoro::waitFor(service().reactivateCard(card(cardRow("c1")))).ok());
    }

    void makeEditedContent_data()
    {
        // An invalid QVariant stands for std::nullopt; wantFileFields tells whether fileName and
        // fileType come through from the existing content.
        QTest::addColumn<bool>("hasExisting");
        QTest::addColumn<QVariant>("text");
        QTest::addColumn<QVariant>("memo");
        QTest::addColumn<QVariant>("wantText");
        QTest::addColumn<QVariant>("wantMemo");
        QTest::addColumn<bool>("wantFileFields");
        const QVariant none;
        // Existing content's old text is not carried over: text stays none when none is given, and
        // only the file fields are kept.
        QTest::newRow("memo trimmed") << true << QVariant() << QVariant(" \n hi \n") << none << QVariant("hi") << true;
        QTest::newRow("blank memo is none")
            << true << QVariant("t") << QVariant(" \n\t ") << QVariant("t") << none << true;
        // Without existing content there are no file fields, and a memo that is empty or blank
        // becomes none rather than an empty string.
        QTest::newRow("empty memo is none") << false << QVariant("t") << QVariant("") << QVariant("t") << none << false;
        QTest::newRow("text untrimmed") << false << QVariant("  t \n") << none << QVariant("  t \n") << none << false;
    }
    void makeEditedContent()
    {
        QFETCH(bool, hasExisting);
        QFETCH(QVariant, text);
        QFETCH(QVariant, memo);
        QFETCH(QVariant, wantText);
        QFETCH(QVariant, wantMemo);
        QFETCH(bool, wantFileFields);
        std::optional<CardContent> existing;
        if (hasExisting) {
            existing = CardContent();
            existing->text = QStringLiteral("old");
            existing->memo = QStringLiteral("old memo");
            existing->fileName = QStringLiteral("a.png");
            existing->fileType = QStringLiteral("image/png");
        }
        // Maps an invalid QVariant to nullopt and any other to its string.
        auto opt = [](const QVariant &v) { return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt; };
        const CardContent c = NodeService::makeEditedContent(existing, opt(text), opt(memo));
        QCOMPARE(c.text, opt(wantText));
        QCOMPARE(c.memo, opt(wantMemo));
        QCOMPARE(c.fileName.has_value(), wantFileFields);
        QCOMPARE(c.fileType.has_value(), wantFileFields);
        if (wantFileFields)
            QCOMPARE(*c.fileName, QStringLiteral("a.png"));
    }

    void archiveWritesTheArchiveBody()
    {
        b->server.on("PATCH", kCardsPath, FakeResponse::json(200, QJsonArray {}));
        // The 3 is the retention in days: permanent_delete_at lands 3 × 86400 = 259200 seconds
        // after archived_at, and archived_at and updated_at both equal testNow().
        QVERIFY(QCoro::waitFor(service().archiveCard("c9", 3)).ok());
        const RecordedRequest r = b->server.requests().first();
        QCOMPARE(r.param("id"), QStringLiteral("eq.c9"));
        const QByteArray want = j("{'is_active':false,'archived_at':'2026-12-11T10:25:18Z',"
                                  "'permanent_delete_at':'2026-12-14T10:25:18Z','updated_at':'2026-12-11T10:25:18Z'}");
        QCOMPARE(r.body, want);
        const QJsonObject o = r.json().toObject();
        QCOMPARE(Timestamp::parse(o["permanent_delete_at"].toString())->toSecsSinceEpoch()
                     - Timestamp::parse(o["archived_at"].toString())->toSecsSinceEpoch(),
                 qint64(259200));
    }

    void reactivationWritesNullsAndTheNextCount()
    {
        b->server.on("PATCH", kCardsPath, FakeResponse::json(200, QJsonArray {}));
        QJsonObject row = cardRow("c7");
        // A card archived a day ago, with two reactivations and the downgrade flag set: the state
        // that a reactivation clears.
        row["reactivation_count"] = 2;
        row["is_active"] = false;
        row["archived_at"] = pgTime(testNow().addDays(-1));
        row["permanent_delete_at"] = pgTime(testNow().addDays(2));
        row["auto_expired_due_to_downgrade"] = true;
        QVERIFY(QCoro::waitFor(service().reactivateCard(card(row))).ok());
        const RecordedRequest r = b->server.requests().first();
        QCOMPARE(r.method, QByteArray("PATCH"));
        QCOMPARE(r.param("id"), QStringLiteral("eq.c7"));
        // The archive fields are sent as explicit nulls so the server clears them. The count goes
        // from 2 to 3, expires_at is 24 hours after testNow(), and last_reactivated_at and
        // updated_at are testNow().
        const QByteArray want = j("{'is_active':true,'expires_at':'2026-12-12T10:25:18Z','archived_at':null,"
                                  "'permanent_delete_at':null,'auto_expired_due_to_downgrade':false,"
                                  "'reactivation_count':3,'last_reactivated_at':'2026-12-11T10:25:18Z',"
                                  "'updated_at':'2026-12-11T10:25:18Z'}");
        QCOMPARE(r.body, want);
        // The pure builder gives the same body for the same instant.
        QCOMPARE(NodeService::reactivationUpdate(card(row), testNow()).bytes(), r.body);
    }

    // --- delete and stored files ---

    void deleteTextCardMakesNoStorageRequest()
    {
        // Text cards have no stored files, so the card delete is the only request.
        b->server.on("DELETE", kCardsPath, FakeResponse::json(200, QJsonArray {cardRow("t1")}));
        QVERIFY(QCoro::waitFor(service().deleteCard(card(cardRow("t1")), kUserId)).ok());
        QCOMPARE(b->server.requests().size(), 1);
        const RecordedRequest r = b->server.requests().first();
        QCOMPARE(r.method, QByteArray("DELETE"));
        QCOMPARE(queryKeys(r), QStringList {"id"});
        QCOMPARE(r.param("id"), QStringLiteral("eq.t1"));
        // The delete asks for the removed rows back, like the other writes.
        QCOMPARE(r.header("prefer"), QByteArray("return=representation"));
    }

    void deleteFileCardRemovesItsListedObjects()
    {
        b->server.on("DELETE", kCardsPath, FakeResponse::json(200, QJsonArray {}));
        b->server.on(
            "POST", kListPath,
            FakeResponse::json(
                200, QJsonArray {QJsonObject {{"name", "a"}, {"id", "1"}}, QJsonObject {{"name", "b"}, {"id", "2"}}}));
        b->server.on("DELETE", kRemovePath, FakeResponse::json(200, QJsonArray {}));
        // For card C of user U the listing prefix is uploads/U/C, and each listed name is joined
        // to it to form the prefixes to remove.
        QVERIFY(QCoro::waitFor(service().deleteCard(card(cardRow("C", "file")), QStringLiteral("U"))).ok());
        // Three requests, in this order: the card delete, the listing, then one removal for all
        // the names.
        QCOMPARE(b->server.requests().size(), 3);
        const RecordedRequest list = b->server.requests().at(1);
        QCOMPARE(list.path, kListPath);
        QCOMPARE(list.json()["prefix"].toString(), QStringLiteral("uploads/U/C"));
        // The listing sends only a prefix and no search filter.
        QVERIFY(!list.json().toObject().contains("search"));
        const RecordedRequest remove = b->server.requests().at(2);
        QCOMPARE(remove.method, QByteArray("DELETE"));
        QCOMPARE(remove.path, kRemovePath);
        QCOMPARE(remove.json()["prefixes"].toArray(), (QJsonArray {"uploads/U/C/a", "uploads/U/C/b"}));
    }

    void deleteFileCardWithAnEmptyFolderRemovesNothing()
    {
        b->server.on("DELETE", kCardsPath, FakeResponse::json(200, QJsonArray {}));
        // An empty listing leaves nothing to remove, so no removal request is made.
        b->server.on("POST", kListPath, FakeResponse::json(200, QJsonArray {}));
        QVERIFY(QCoro::waitFor(service().deleteCard(card(cardRow("C", "file")), kUserId)).ok());
        QCOMPARE(b->server.countOf("POST", kListPath), 1);
        QCOMPARE(b->server.countOf("DELETE", kRemovePath), 0);
    }

    void deleteFileCardSucceedsWhenStorageFails()
    {
        b->server.on("DELETE", kCardsPath, FakeResponse::json(200, QJsonArray {}));
        // Once the card row is gone, a listing error does not fail the delete; the second half
        // shows the same for a dropped removal connection.
        b->server.on("POST", kListPath, FakeResponse::json(400, j("{'statusCode':'500','error':'x','message':'y'}")));
        QVERIFY(QCoro::waitFor(service().deleteCard(card(cardRow("C", "file")), kUserId)).ok());
        QCOMPARE(b->server.countOf("DELETE", kRemovePath), 0);

        b->server.on("POST", kListPath, FakeResponse::json(200, QJsonArray {QJsonObject {{"name", "a"}}}));
        b->server.on("DELETE", kRemovePath, FakeResponse::closeConnection());
        QVERIFY(QCoro::waitFor(service().deleteCard(card(cardRow("C", "file")), kUserId)).ok());
        // (Qt's network layer may resend an idempotent DELETE once over a dropped connection.)
        QVERIFY(b->server.countOf("DELETE", kRemovePath) >= 1);
    }

    void failedDeleteTouchesNoStorage()
    {
        // When the card row cannot be deleted, storage is left alone: one request, and its error
        // is returned.
        b->server.on("DELETE", kCardsPath, FakeResponse::json(500, j("{'code':'XX000','message':'x'}")));
        const auto r = QCoro::waitFor(service().deleteCard(card(cardRow("C", "file")), kUserId));
        QVERIFY(!r.ok());
        QCOMPARE(r.error().httpStatus, 500);
        QCOMPARE(b->server.requests().size(), 1);
    }
};

// Runs under a QCoreApplication, which gives the event loop the network calls need, with no GUI.
QTEST_GUILESS_MAIN(TestNodeService)
#include "tst_nodeservice.moc"
