/*
 * Drives TextUploadModel against the UploadFixture fake backend. It checks which texts
 * isAcceptableText lets through, and how a title and a body are trimmed and cut before the card
 * insert. It also checks that the shared NodeStore is loaded before each upload and reloaded after
 * it. Failure rows make the backend refuse at the plan check, the board read or the insert, and
 * expect the same text on both the model and the store. A held-back board reply keeps one upload
 * pending, which proves that a second upload is turned away meanwhile.
 */
#include "uploadfixture.h"

#include "board/nodestore.h"
#include "transfers/textuploadmodel.h"

#include <QSignalSpy>
#include <QtTest>
#include <qcoro/qcorotask.h>

namespace {
// The store is declared before the model, so it is built first and destroyed after it, and the
// model's pointer to it stays valid for the model's whole life.
struct TextFixture : UploadFixture {
    // Both services share the fixture's client and clock. Every store read therefore goes to the
    // same fake server whose recorded requests the tests inspect.
    NodeStore store {NodeService(backend.client.get(), &clock), TierService(backend.client.get(), &clock), &clock};
    TextUploadModel model {&store, coordinator(), session()};

    // Runs the upload coroutine to its end in a nested event loop. True means a card was created,
    // and hours defaults to 3 when a test does not care.
    bool upload(const QString &title, const QString &text, int hours = 3)
    {
        return QCoro::waitFor(model.upload(title, text, hours));
    }
    // Makes the plan report maxActive as its limit and the card list return active rows with ids
    // c0, c1 and so on. With planAllows(3, 3) the active count already equals the limit.
    void planAllows(qint64 maxActive, qint64 active)
    {
        backend.server.on("GET", QStringLiteral("/rest/v1/tier_policies"),
                          FakeResponse::json(200, BoardFixtures::policyRow("free", maxActive, QJsonArray {3, 24}, 3)));
        QJsonArray ids;
        for (qint64 i = 0; i < active; ++i)
            ids.append(QJsonObject {{"id", QStringLiteral("c%1").arg(i)}});
        backend.server.on("GET", QStringLiteral("/rest/v1/cards"), FakeResponse::json(200, ids));
    }
};
}  // namespace

class TestTextUpload : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Length rows: 65,536 copies of 'a' pass and 65,537 fail. 65,536 emoji also pass, although
    // each takes two UTF-16 units (131,072 in all), so the limit is not QString's size.
    void acceptableText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("acceptable");
        // Text made only of white space counts as empty.
        QTest::newRow("white space and line breaks") << " \n\t\r\n " << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("one letter") << "가" << true;
        QTest::newRow("the maximum") << QString(65'536, QLatin1Char('a')) << true;
        QTest::newRow("one more") << QString(65'537, QLatin1Char('a')) << false;
        QString emoji;
        for (int i = 0; i < 65'536; ++i)
            emoji += QString::fromUtf8("😀");
        QTest::newRow("the maximum in surrogate pairs") << emoji << true;
    }
    void acceptableText()
    {
        QFETCH(QString, text);
        QFETCH(bool, acceptable);
        QCOMPARE(TextUploadModel::isAcceptableText(text), acceptable);
    }

    // A blank title falls back to the default title. The body loses its outer white space and
    // keeps its inner line break, and the model ends idle with no error after exactly one uploaded
    // signal.
    void uploadsTrimmedTextAndReloads()
    {
        TextFixture f;
        QSignalSpy uploaded(&f.model, &TextUploadModel::uploaded);
        QVERIFY(f.upload(QStringLiteral("   "), QStringLiteral("\n  첫 줄\n둘째 줄  \n"), 24));
        QCOMPARE(uploaded.size(), 1);
        QVERIFY(!f.model.isUploading());
        QVERIFY(f.model.errorMessage().isEmpty());

        const auto inserts = f.cardInserts();
        QCOMPARE(inserts.size(), 1);
        const QJsonObject insert = inserts.first().json().toObject();
        QCOMPARE(insert.value("title").toString(), QString::fromUtf8("텍스트"));
        QCOMPARE(insert.value("content").toObject(), (QJsonObject {{"text", QString::fromUtf8("첫 줄\n둘째 줄")}}));
        // The fixture clock is fixed, so the expiry derived from it and the 24 hours passed above
        // can be compared exactly.
        QCOMPARE(insert.value("expires_at").toString(), QStringLiteral("2026-12-12T10:25:18Z"));
        // The store got the board and the plan, then reloaded after the insert.
        QCOMPARE(f.store.boardId(), std::optional(BoardFixtures::kBoardId));
        QCOMPARE(f.store.limits().maxActiveNodes, 3);
        const auto requests = f.backend.server.requests();
        // The -1 values mean not seen, and the loop keeps the last index of each request kind. A
        // cards GET after the POST can only come from the reload.
        qsizetype insertAt = -1, lastCardsRead = -1;
        for (qsizetype i = 0; i < requests.size(); ++i) {
            if (requests.at(i).method == "POST" && requests.at(i).path == QLatin1String("/rest/v1/cards"))
                insertAt = i;
            if (requests.at(i).method == "GET" && requests.at(i).path == QLatin1String("/rest/v1/cards"))
                lastCardsRead = i;
        }
        QVERIFY(insertAt >= 0 && lastCardsRead > insertAt);
    }

    // The leading space is trimmed, leaving 19 letters in units 1 to 19. The emoji would take
    // units 20 and 21, so it is dropped whole, and "tail" after it goes too.
    void titleIsCutAtTwentyUnits()
    {
        TextFixture f;
        // 19 letters and an emoji across the 20th unit: the emoji goes whole.
        QVERIFY(f.upload(QStringLiteral(" abcdefghijklmnopqrs") + QString::fromUtf8("😀") + QStringLiteral("tail"),
                         QStringLiteral("x")));
        QCOMPARE(f.cardInserts().first().json().toObject().value("title").toString(),
                 QStringLiteral("abcdefghijklmnopqrs"));
    }

    void failuresKeepTheWindowOpen_data()
    {
        // The data rows pick which backend step breaks, and each row is paired with the text the
        // user must see.
        QTest::addColumn<int>("fault");  // 0: plan full, 1: no board, 2: insert refused
        QTest::addColumn<QString>("message");
        QTest::newRow("plan full")
            << 0
            << QString::fromUtf8(
                   "활성 파일은 3개까지만 생성할 수 있습니다. 기존 파일을 삭제하거나 만료된 뒤 다시 시도해 주세요.");
        QTest::newRow("no board") << 1 << QString::fromUtf8("보드를 불러오지 못했습니다.");
        QTest::newRow("insert refused") << 2 << QString::fromUtf8("텍스트 생성에 실패했습니다.");
    }
    void failuresKeepTheWindowOpen()
    {
        QFETCH(int, fault);
        QFETCH(QString, message);
        TextFixture f;
        // With three of three active, the model is refused before any insert is sent.
        if (fault == 0)
            f.planAllows(3, 3);
        if (fault == 1)
            f.backend.server.on("GET", QStringLiteral("/rest/v1/boards"), FakeResponse::json(500, QByteArray("{}")));
        if (fault == 2)
            f.backend.server.on("POST", QStringLiteral("/rest/v1/cards"),
                                FakeResponse::json(403, QByteArray(R"({"code":"42501","message":"denied"})")));
        // An empty spy at the end shows that a failed upload never emits uploaded.
        QSignalSpy uploaded(&f.model, &TextUploadModel::uploaded);
        QVERIFY(!f.upload(QStringLiteral("t"), QStringLiteral("text")));
        QCOMPARE(uploaded.size(), 0);
        QVERIFY(!f.model.isUploading());
        QCOMPARE(f.model.errorMessage(), message);
        // The store carries the same text as the model, so the board view shows the failure as
        // well.
        QCOMPARE(f.store.errorMessage(), std::optional(message));
        // Only the plan-full row is sure to send no insert; in the insert-refused row the POST did
        // reach the server.
        if (fault == 0)
            QCOMPARE(f.cardInserts().size(), 0);
    }

    void unacceptableTextSendsNothing()
    {
        TextFixture f;
        // Restoring the session already made requests, so the count taken here must not grow
        // during either refused upload.
        const qsizetype signingIn = f.backend.server.requests().size();  // the session restored
        QVERIFY(!f.upload(QStringLiteral("t"), QStringLiteral(" \n ")));
        QVERIFY(!f.model.errorMessage().isEmpty());
        QVERIFY(!f.upload(QStringLiteral("t"), QString(65'537, QLatin1Char('a'))));
        // The length error shows the limit with thousands grouping.
        QVERIFY(f.model.errorMessage().contains(QStringLiteral("65,536")));
        QCOMPARE(f.backend.server.requests().size(), signingIn);
    }

    void oneUploadAtATime()
    {
        TextFixture f;
        // The board reply is held back, so the first upload stays pending at its board read.
        f.backend.server.on("GET", QStringLiteral("/rest/v1/boards"),
                            FakeResponse::json(200, QJsonArray {BoardFixtures::boardRow()}).heldBack());
        // The task is kept rather than awaited, and isUploading is already true once upload()
        // returns it.
        auto first = f.model.upload(QString(), QStringLiteral("a"), 3);
        QVERIFY(f.model.isUploading());
        // While the first upload is pending, a second call fails at once and is not queued.
        QVERIFY(!f.upload(QString(), QStringLiteral("b")));
        // Waits until the held board request has really reached the server before the route is
        // replaced.
        QTRY_COMPARE(f.backend.server.heldCount(), 1);
        // The reload after the upload asks for the board again: answered at once.
        f.backend.server.on("GET", QStringLiteral("/rest/v1/boards"),
                            FakeResponse::json(200, QJsonArray {BoardFixtures::boardRow()}));
        // Releasing delivers the held reply. The first upload then inserts its card and reloads,
        // and the reload's board read uses the route registered just above.
        QVERIFY(f.backend.server.release());
        QVERIFY(QCoro::waitFor(std::move(first)));
        // One insert only: the refused second call sent nothing.
        QCOMPARE(f.cardInserts().size(), 1);
        QVERIFY(f.store.boardId().has_value());
    }
};

QTEST_GUILESS_MAIN(TestTextUpload)
#include "tst_textupload.moc"
