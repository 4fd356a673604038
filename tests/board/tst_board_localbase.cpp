// The board against localbase: the real PostgREST subset, row-level security,
// the active-card trigger and the storage bucket.
#include "board/nodestore.h"

#include "localboard.h"

#include <QtTest>

#include <qcoro/qcorotask.h>

// Runs the board's NodeStore, NodeService and TierService against a live localbase. Each test
// makes its own user and board through start() and is skipped when no localbase environment is
// found.
class TestBoardLocalbase : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalBoard> board;
    // The store is built over the board's client and clock, so it must be reset before board.
    std::unique_ptr<NodeStore> store;
    QString boardId;

    // A signed-in user with a board, and a store over the same client; false
    // (the test skipped or failed) when there is none.
    bool start(const QString &tier = QStringLiteral("free"))
    {
        // Without a configured localbase the test is skipped, not failed.
        const auto env = LocalbaseEnv::fromEnvironment();
        if (!env) {
            QTest::qSkip("localbase is not running (run the tests through scripts/test.sh)", __FILE__, __LINE__);
            return false;
        }
        board = std::make_unique<LocalBoard>(*env);
        if (!board->signUpAndIn(QStringLiteral("board"), tier)) {
            QTest::qFail("could not sign a new user in", __FILE__, __LINE__);
            return false;
        }
        // The store's services share the signed-in client and the system clock, so they act with
        // the new user's rights.
        store = std::make_unique<NodeStore>(NodeService(board->client(), board->clock()),
                                            TierService(board->client(), board->clock()), board->clock());
        // The board must exist before cards can be inserted on it, and its id is kept for the
        // test's rows.
        const auto made = QCoro::waitFor(store->nodeService().fetchOrCreateBoard(board->userId()));
        if (!made) {
            QTest::qFail("no board", __FILE__, __LINE__);
            return false;
        }
        boardId = made->id;
        return true;
    }
    void load(const QString &tier = QStringLiteral("free")) { QCoro::waitFor(store->load(board->userId(), tier)); }
    // A card missing from the store yields a default NodeVM, whose empty card id makes the tests'
    // comparisons fail.
    NodeVM node(const QString &id)
    {
        for (const NodeVM &n : store->nodes()) {
            if (n.card.id == id)
                return n;
        }
        return {};
    }

private Q_SLOTS:
    void cleanup()
    {
        // The store goes first because it uses the client and clock that board owns.
        store.reset();
        board.reset();
    }

    void theBoardIsMadeOnceAndFoundAfterwards()
    {
        if (!start())
            return;
        NodeService nodes(board->client(), board->clock());
        // A second service over the same client must find the board that start() made, not make
        // another; the row count below checks that there is just one.
        const auto again = QCoro::waitFor(nodes.fetchOrCreateBoard(board->userId()));
        QVERIFY(again.ok());
        QCOMPARE(again->id, boardId);
        QCOMPARE(again->title, std::optional<QString>("My Canvas"));
        QCOMPARE(again->userId, board->userId());
        const auto rows = QCoro::waitFor(
            board->client()->select(PostgrestQuery("boards").select("id").eq("user_id", board->userId())));
        QCOMPARE(rows->toArray().size(), 1);
    }

    void cardsAreCreatedListedAndShown()
    {
        if (!start())
            return;
        NodeService nodes(board->client(), board->clock());
        CardContent content;
        content.text = QStringLiteral("안녕하세요\n");
        // This passes an empty title and a lifetime of 3 hours. The row must come back titled
        // "Untitled" and expire 3 × 3600 = 10800 seconds after creation, give or take two seconds.
        const auto text = QCoro::waitFor(nodes.createCard(boardId, "text", "", content, std::nullopt, std::nullopt, 3));
        QVERIFY2(text.ok(), qPrintable(text.ok() ? QString() : text.error().message));
        QCOMPARE(text->title, QStringLiteral("Untitled"));
        QVERIFY(!text->fileUrl);
        QVERIFY(!text->archivedAt);
        QVERIFY(text->isActive);
        const qint64 life = Timestamp::parse(text->expiresAt)->toSecsSinceEpoch()
            - Timestamp::parse(*text->createdAt)->toSecsSinceEpoch();
        QVERIFY2(qAbs(life - 3 * 3600) <= 2, qPrintable(QString::number(life)));

        CardContent fileContent;
        fileContent.fileName = QStringLiteral("a.txt");
        fileContent.fileType = QStringLiteral("text/plain");
        const auto file = QCoro::waitFor(
            nodes.createCard(boardId, "file", "a.txt", fileContent, qint64(1536), QStringLiteral("text/plain"), 24));
        QVERIFY(file.ok());
        QVERIFY(QCoro::waitFor(nodes.setFileUrl(file->id, "http://example.invalid/a.txt")).ok());
        // The memo's surrounding spaces and newline do not survive, so the view reads it back as
        // "memo".
        CardContent edited = NodeService::makeEditedContent(file->content, std::nullopt, QStringLiteral("  memo \n"));
        QVERIFY(QCoro::waitFor(nodes.editCard(file->id, "renamed.txt", edited)).ok());

        load();
        QVERIFY(!store->loadErrorMessage());
        QCOMPARE(store->nodes().size(), 2);
        const NodeVM f = store->nodes().first();  // the newer
        QCOMPARE(f.card.id, file->id);
        QCOMPARE(f.title, QStringLiteral("renamed.txt"));
        QCOMPARE(f.sizeText, QStringLiteral("1.5 KB"));
        QCOMPARE(f.typeLabel, QStringLiteral("PLAIN"));
        QCOMPARE(f.memo, std::optional<QString>("memo"));
        QCOMPARE(f.card.fileUrl, std::optional<QString>("http://example.invalid/a.txt"));
        // A 24-hour card read back at once is labelled with 23 hours left.
        QCOMPARE(f.expiry.text, QStringLiteral("23시간 후 만료"));
        QCOMPARE(f.createdRelative, QStringLiteral("방금 전"));
        const NodeVM t = store->nodes().at(1);
        // The server title "Untitled" is shown in its Korean form.
        QCOMPARE(t.title, QStringLiteral("제목 없음"));
        QCOMPARE(t.contentText, std::optional<QString>("안녕하세요\n"));
        QVERIFY(t.canCopyText());
        // These are the limits as the free plan gives them after these two cards.
        QCOMPARE(store->limits(), (TierLimits {"free", 3, 2, {3, 24}, 50, {"*"}}));
    }

    void theTierServiceReadsThePlanAndCountsActiveCards()
    {
        if (!start(QStringLiteral("pro")))
            return;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // This inserts two active rows (one and two hours left), one archived row and the stale
        // row below. Only the first two may count.
        board->insertCard(LocalBoard::cardBody(boardId, "text", "active", 60, 3600, now));
        board->insertCard(LocalBoard::cardBody(boardId, "text", "active 2", 60, 7200, now));
        QJsonObject archived = LocalBoard::cardBody(boardId, "text", "archived", 60, -60, now);
        archived.insert("archived_at", Timestamp::format(now));
        board->insertCard(archived);
        // Active on the server but past its expiry: not counted.
        QJsonObject stale = LocalBoard::cardBody(boardId, "text", "stale", 86400, -60, now);
        stale["is_active"] = true;
        QVERIFY(!board->insertCard(stale).isEmpty());
        TierService tiers(board->client(), board->clock());
        QCOMPARE(QCoro::waitFor(tiers.countActiveCards(boardId)), qint64(2));
        const TierLimits l = QCoro::waitFor(tiers.limits("pro", boardId));
        QCOMPARE(l, (TierLimits {"pro", 50, 2, {3, 24, 72, 168}, 500, {"*"}}));
        // An unknown tier gets the same values as the free plan in the previous test.
        const TierLimits none = QCoro::waitFor(tiers.limits("platinum", boardId));
        QCOMPARE(none, (TierLimits {"platinum", 3, 2, {3, 24}, 50, {"*"}}));
    }

    void anExpiredActiveCardIsArchivedOnTheServer()
    {
        if (!start())
            return;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The card was created two days ago and expired a day ago, yet is marked active.
        QJsonObject body = LocalBoard::cardBody(boardId, "text", "yesterday", 2 * 86400, -86400, now);
        body["is_active"] = true;
        const QString id = board->insertCard(body).value("id").toString();
        QVERIFY(!id.isEmpty());
        const QString fresh
            = board->insertCard(LocalBoard::cardBody(boardId, "text", "fresh", 10, 3600, now)).value("id").toString();

        // Loading archives the expired row on the server itself, not only in the view.
        load();
        QVERIFY(!store->loadErrorMessage());
        const QJsonObject row = board->cardOnServer(id);
        QCOMPARE(row.value("is_active").toBool(true), false);
        const auto archivedAt = Timestamp::parse(row.value("archived_at").toString());
        const auto purgeAt = Timestamp::parse(row.value("permanent_delete_at").toString());
        QVERIFY(archivedAt && purgeAt);
        QVERIFY(qAbs(archivedAt->secsTo(QDateTime::currentDateTimeUtc())) < 60);
        // The purge time lies exactly 3 × 86400 = 259200 seconds after the archive time.
        QCOMPARE(archivedAt->secsTo(*purgeAt), qint64(3 * 86400));  // the free plan's window

        const NodeVM shown = node(id);
        QCOMPARE(shown.card.id, id);
        QVERIFY(!shown.isActive);
        QCOMPARE(shown.status, NodeStatus::ExpiredArchived);
        QCOMPARE(shown.expiry.text, QStringLiteral("만료됨"));
        QVERIFY(shown.canReactivate);
        // An archived card's preview is locked.
        QVERIFY(shown.previewContent() == NodeVM::PreviewContent::locked());
        // Only the fresh card counts toward the limit once the other is archived.
        QCOMPARE(store->limits().currentActiveNodes, qint64(1));
        QVERIFY(node(fresh).isActive);

        // The next load finds nothing more to do.
        load();
        QCOMPARE(board->cardOnServer(id).value("archived_at").toString(), row.value("archived_at").toString());
    }

    void anOverdueCardIsDeletedWithItsStoredFile()
    {
        if (!start())
            return;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The card was archived five days ago and its purge time passed a minute ago, so the next
        // load is due to delete it.
        QJsonObject body = LocalBoard::cardBody(boardId, "file", "old.txt", 10 * 86400, -5 * 86400, now);
        body.insert("archived_at", Timestamp::format(now.addDays(-5)));
        body.insert("permanent_delete_at", Timestamp::format(now.addSecs(-60)));
        const QString id = board->insertCard(body).value("id").toString();
        QVERIFY(!id.isEmpty());
        const QString folder = NodeService::storageFolder(board->userId(), id);
        // Two objects sit in the card's folder, so the deletion must empty the whole folder and
        // not just one known file.
        QCOMPARE(board->storeObject(folder + "/1700000000000_abcd1234.txt", "hello"), 200);
        QCOMPARE(board->storeObject(folder + "/second.txt", "again"), 200);
        QCOMPARE(board->listFolder(folder).size(), 2);
        // The object is publicly readable before the load, so the later non-200 status shows that
        // the deletion happened.
        QCOMPARE(board->publicStatus(folder + "/second.txt"), 200);
        const QString kept
            = board->insertCard(LocalBoard::cardBody(boardId, "text", "kept", 10, 3600, now)).value("id").toString();

        load();
        QVERIFY(!store->loadErrorMessage());
        QVERIFY(board->cardOnServer(id).isEmpty());
        QVERIFY(board->listFolder(folder).isEmpty());
        QVERIFY(board->publicStatus(folder + "/second.txt") != 200);
        // Only the kept card remains in the store.
        QCOMPARE(store->nodes().size(), 1);
        QCOMPARE(store->nodes().first().card.id, kept);
    }

    void deletingAFileCardEmptiesItsFolder()
    {
        if (!start())
            return;
        const QString id
            = board->insertCard(LocalBoard::cardBody(boardId, "file", "f.txt", 10, 3600)).value("id").toString();
        const QString folder = NodeService::storageFolder(board->userId(), id);
        QCOMPARE(board->storeObject(folder + "/f.txt", "bytes"), 200);
        load();
        // deleteNode takes the store's NodeVM. The row, the folder's objects and the active count
        // all go with it.
        QVERIFY(QCoro::waitFor(store->deleteNode(node(id), board->userId())));
        QVERIFY(store->nodes().isEmpty());
        QVERIFY(board->cardOnServer(id).isEmpty());
        QVERIFY(board->listFolder(folder).isEmpty());
        QCOMPARE(store->limits().currentActiveNodes, qint64(0));
    }

    void reactivationWritesAndReloads()
    {
        if (!start())
            return;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The card expired an hour ago and is archived, with two earlier reactivations and a purge
        // two days off.
        QJsonObject body = LocalBoard::cardBody(boardId, "text", "archived", 86400, -3600, now);
        body.insert("archived_at", Timestamp::format(now.addSecs(-3600)));
        body.insert("permanent_delete_at", Timestamp::format(now.addDays(2)));
        body["reactivation_count"] = 2;
        const QString id = board->insertCard(body).value("id").toString();
        load();
        QVERIFY(node(id).canReactivate);
        // Reactivating on free must raise the count from 2 to 3, clear both archive times and give
        // a new lifetime that reads as 23 hours left.
        QVERIFY(QCoro::waitFor(store->reactivate(node(id), board->userId(), "free")));
        QVERIFY(!store->errorMessage());
        const QJsonObject row = board->cardOnServer(id);
        QCOMPARE(row.value("is_active").toBool(), true);
        QCOMPARE(row.value("reactivation_count").toInt(), 3);
        QVERIFY(row.value("archived_at").isNull());
        QVERIFY(row.value("permanent_delete_at").isNull());
        QVERIFY(node(id).isActive);
        QCOMPARE(node(id).expiry.text, QStringLiteral("23시간 후 만료"));
        QCOMPARE(store->limits().currentActiveNodes, qint64(1));
    }

    void reactivationAtTheLimitIsRefused()
    {
        if (!start())
            return;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Three active cards reach the free plan's limit of 3.
        for (int i = 0; i < 3; ++i)
            QVERIFY(
                !board->insertCard(LocalBoard::cardBody(boardId, "text", QString::number(i), 10, 3600, now)).isEmpty());
        // A negative lifetime leaves is_active false, so this card is archived, and reactivating
        // it would make a fourth active card.
        QJsonObject body = LocalBoard::cardBody(boardId, "text", "archived", 86400, -3600, now);
        body.insert("archived_at", Timestamp::format(now.addSecs(-3600)));
        const QString id = board->insertCard(body).value("id").toString();
        load();
        QVERIFY(!QCoro::waitFor(store->reactivate(node(id), board->userId(), "free")));
        QCOMPARE(store->errorMessage(),
                 std::optional<QString>("활성 파일 한도에 도달했습니다 (3/3). 재활성화하려면 다른 파일을 삭제하세요."));
        QCOMPARE(board->cardOnServer(id).value("is_active").toBool(true), false);
    }
};

QTEST_GUILESS_MAIN(TestBoardLocalbase)
#include "tst_board_localbase.moc"
