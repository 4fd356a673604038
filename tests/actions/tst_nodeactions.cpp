/*
 * Tests the card-action layer: which actions NodeActionPolicy offers for a card row, and
 * NodeActionModel's PIN-gated edit and reactivation flows over a NodeStore and a SessionStore.
 * Each model test builds a Fixture. The Fixture signs a session in against a fake backend and
 * wires the node store and action model to a fake clock fixed at testNow(). A request*() call
 * raises a pinRequest, the test answers it with handlePinResult, and the outcome is read from
 * editing(), notice(), isBusy(), the store's error message or the requests the fake server
 * recorded. Several outcomes only appear on a later event-loop turn, so those tests wait on signal
 * spies instead of checking right away.
 */
#include "../board/boardfixtures.h"
#include "board/nodeactionmodel.h"
#include "board/nodeactionpolicy.h"
#include "board/nodestore.h"
#include "fakeclock.h"
#include "session/sessionstore.h"
#include "testbackend.h"

#include <QSignalSpy>
#include <QtTest>

using namespace BoardFixtures;

namespace {
// The users route returns this row while the Fixture restores the session, so the session is
// signed in for this user on the free tier.
const QByteArray kUserRow
    = R"({"id":"0b6c7f1e-8c3a-4a51-9d0e-3f5a2b1c4d6e","username":"kim","tier":"free","email":"k@example.com"})";

// A signed-in session store and a node store on one fake backend, the clock at testNow().
struct Fixture {
    // Members are destroyed in reverse order, so actions, nodes and session go before the clock
    // and backend they were handed.
    TestBackend t;
    // Every service and the store share this clock, so expiry and archive windows are judged at
    // testNow() and not at the real time.
    FakeClock clock {testNow()};
    // Owned here because the store must outlive the action model that holds its raw pointer.
    std::unique_ptr<SessionStore> session;
    std::unique_ptr<NodeStore> nodes;
    std::unique_ptr<NodeActionModel> actions;

    // Builds the objects in dependency order: a stored session and user route first, then the
    // restored session, then the node store, then the action model over both.
    Fixture()
    {
        // The session and the users route must be in place before restore() runs, or restore would
        // find nothing to sign in with.
        t.storeSession();
        t.server.on("GET", QStringLiteral("/rest/v1/users"), FakeResponse::json(200, kUserRow));
        session = std::make_unique<SessionStore>(AuthService(t.client.get(), t.settings.get()), t.settings.get(),
                                                 &t.quickLogin);
        // Blocks until restore finishes, so the action model is created over a signed-in session.
        QCoro::waitFor(session->restore());
        nodes = std::make_unique<NodeStore>(NodeService(t.client.get(), &clock), TierService(t.client.get(), &clock),
                                            &clock);
        // The model receives raw pointers and does not own the stores.
        actions = std::make_unique<NodeActionModel>(nodes.get(), session.get());
    }

    // Seeds the store's cached tier limits without any request; (3, 3) puts the store at its
    // active-node cap and (1, 3) leaves two slots free.
    void setCachedLimits(qint64 current, qint64 max)
    {
        TierLimits limits;
        limits.currentActiveNodes = current;
        limits.maxActiveNodes = max;
        nodes->setLimits(limits);
    }
};

// Builds an archived card from cardRow with the arguments 7200 and -3600. It is inactive, archived
// one hour before testNow() and due for permanent deletion two days after it; the policy cases
// treat this as inside the reactivation window.
QJsonObject archivedRow(const QString &id, const QString &type)
{
    QJsonObject row = cardRow(id, type, 7200, -3600);
    row.insert(QStringLiteral("is_active"), false);
    row.insert(QStringLiteral("archived_at"), pgTime(testNow().addSecs(-3600)));
    row.insert(QStringLiteral("permanent_delete_at"), pgTime(testNow().addDays(2)));
    return row;
}
}  // namespace

// QtTest runs these slots in declaration order, but each test builds its own Fixture, so no state
// carries from one test to the next.
class TestNodeActions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every action a card offers, decided in one place for the row, its menu,
    // the viewer and the terminal client.
    void policy_data()
    {
        using A = NodeActionPolicy::Action;
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QSet<NodeActionPolicy::Action>>("offered");
        // Open and Delete are expected on every row, including expired cards and cards archived
        // too long ago.
        const QSet<A> always {A::Open, A::Delete};
        // A plain active note adds CopyText and Edit.
        QTest::newRow("active note") << cardRow(QStringLiteral("a")) << (always + QSet<A> {A::CopyText, A::Edit});
        QJsonObject file = cardRow(QStringLiteral("f"), QStringLiteral("file"));
        file.insert(QStringLiteral("file_url"), QStringLiteral("https://cdn.example/u/f.png"));
        // With a web file_url, a file card gets Download, CopyLink and QrCode besides Edit, but
        // not CopyText.
        QTest::newRow("active file") << file << (always + QSet<A> {A::Download, A::CopyLink, A::QrCode, A::Edit});
        QJsonObject localFile = file;
        // Identical to the previous row except that file_url has the file: scheme; the three link
        // actions drop out, so only the address's scheme decides them here.
        localFile.insert(QStringLiteral("file_url"), QStringLiteral("file:///etc/passwd"));
        QTest::newRow("file whose address is not the web's") << localFile << (always + QSet<A> {A::Edit});
        // A file row with no file_url at all gets the same set as one with a non-web address.
        QTest::newRow("file not stored yet")
            << cardRow(QStringLiteral("g"), QStringLiteral("file")) << (always + QSet<A> {A::Edit});
        // Archived an hour ago: Reactivate takes the place of Edit.
        QTest::newRow("archived within the window")
            << archivedRow(QStringLiteral("b"), QStringLiteral("file")) << (always + QSet<A> {A::Reactivate});
        // Differs from the plain note only in its last cardRow argument (-60 instead of -3600);
        // the row stays is_active, yet it is expected to keep only Open and Delete.
        QJsonObject expiredActive = cardRow(QStringLiteral("c"), QStringLiteral("text"), 7200, -60);
        QTest::newRow("active but expired") << expiredActive << always;
        QJsonObject old = archivedRow(QStringLiteral("d"), QStringLiteral("text"));
        // Moving archived_at four days back, with permanent_delete_at still ahead, takes the row
        // outside the reactivation window, so Reactivate is gone.
        old.insert(QStringLiteral("archived_at"), pgTime(testNow().addDays(-4)));
        QTest::newRow("archived too long ago") << old << always;
    }
    void policy()
    {
        QFETCH(QJsonObject, row);
        QFETCH(QSet<NodeActionPolicy::Action>, offered);
        // The view model is built at testNow(), the same instant the rows are dated from, so every
        // window is measured consistently.
        const NodeVM node(card(row), testNow());
        QCOMPARE(NodeActionPolicy::availableActions(node), offered);
    }

    // With the cached limits full, a reactivation request stops at a notice before any PIN step,
    // and the notice message quotes the cached counts 3/3.
    void reactivateAtTheCachedLimitShowsANoticeAndAsksNoPin()
    {
        Fixture f;
        f.setCachedLimits(3, 3);
        // Seeded so the test can see that the request clears an earlier error.
        f.nodes->setErrorMessage(QStringLiteral("old"));
        f.actions->requestReactivate(NodeVM(card(archivedRow(QStringLiteral("b"), QStringLiteral("file"))), testNow()));
        // No PIN is asked, because the limit check comes first and refuses.
        QVERIFY(!f.actions->pinRequest());
        QVERIFY(!f.nodes->errorMessage());
        QCOMPARE(f.actions->notice()->title, QStringLiteral("재활성화할 수 없어요"));
        QCOMPARE(f.actions->notice()->message,
                 QStringLiteral("활성 파일 한도에 도달했습니다 (3/3). 재활성화하려면 다른 파일을 삭제하세요."));
    }

    void cancelAndLock()
    {
        Fixture f;
        const NodeVM node(card(cardRow(QStringLiteral("a"))), testNow());
        f.actions->requestEdit(node);
        QVERIFY(f.actions->pinRequest());
        // A cancelled PIN drops the pending request and opens nothing.
        f.actions->handlePinResult(PinConfirmResult::cancelled());
        QVERIFY(!f.actions->pinRequest());
        // Lets one event-loop turn pass, so anything the cancel had queued would show up before
        // the check.
        QTest::qWait(0);
        QVERIFY(!f.actions->editing() && !f.actions->notice() && !f.actions->isBusy());

        f.actions->requestEdit(node);
        // The spy is attached before the locked result, because its notice is only emitted on a
        // later turn.
        QSignalSpy notices(f.actions.get(), &NodeActionModel::noticeChanged);
        // The locked result carries 5, and the notice message quotes that number.
        f.actions->handlePinResult(PinConfirmResult::locked(5));
        QVERIFY(!f.actions->pinRequest());
        QVERIFY(!f.actions->notice());  // not before a later turn
        QVERIFY(notices.wait());
        QCOMPARE(f.actions->notice()->title, QStringLiteral("PIN 확인"));
        QCOMPARE(f.actions->notice()->message, QStringLiteral("PIN 입력이 차단되었습니다. 5분 후 다시 시도해주세요."));
        QVERIFY(!f.actions->editing());
    }

    // The editor for a file card writes the memo under memo, even when the row kept it under text.
    void editOfAFileCardSavesTheMemoAsMemo()
    {
        Fixture f;
        // A file card whose memo was once kept in content.text.
        QJsonObject row = cardRow(QStringLiteral("f"), QStringLiteral("file"));
        row.insert(QStringLiteral("content"),
                   QJsonObject {{"text", "old memo"}, {"fileName", "f.png"}, {"fileType", "image/png"}});
        const NodeVM node(card(row), testNow());
        // The PATCH gets an empty array back; the fallback gives the same answer to the board
        // reload and to any other request.
        f.t.server.on("PATCH", QStringLiteral("/rest/v1/cards"), FakeResponse::json(200, QByteArray("[]")));
        f.t.server.setFallback([](const RecordedRequest &) { return FakeResponse::json(200, QByteArray("[]")); });

        f.actions->requestEdit(node);
        // A confirmed PIN does not open the editor inside handlePinResult; editing() is only set
        // on a later turn, which the spy waits for.
        f.actions->handlePinResult(PinConfirmResult::confirmed());
        QVERIFY(!f.actions->editing());
        QSignalSpy editing(f.actions.get(), &NodeActionModel::editingChanged);
        QVERIFY(editing.wait());
        QCOMPARE(f.actions->editing()->card.id, QStringLiteral("f"));

        // The form's answer saves the card being edited and closes the editor.
        QCoro::waitFor(f.actions->saveEditing(QString(), QStringLiteral("new memo")));
        // saveEditing closes the editor once its save has completed.
        QVERIFY(!f.actions->editing());
        // first() is the only request to the cards path here: the PATCH that carries the edit.
        const RecordedRequest patch = f.t.server.requestsTo(QStringLiteral("/rest/v1/cards")).first();
        QCOMPARE(patch.method, QByteArray("PATCH"));
        QCOMPARE(patch.param(QStringLiteral("id")), QStringLiteral("eq.f"));
        const QJsonObject body = patch.json().toObject();
        // An empty title is sent as Untitled.
        QCOMPARE(body.value(QStringLiteral("title")).toString(), QStringLiteral("Untitled"));
        // The new memo replaces the old text key, and fileName and fileType are carried over
        // unchanged.
        QCOMPARE(body.value(QStringLiteral("content")).toObject(),
                 (QJsonObject {{"memo", "new memo"}, {"fileName", "f.png"}, {"fileType", "image/png"}}));
        // The board was reloaded after the save.
        QVERIFY(f.t.server.countOf("GET", QStringLiteral("/rest/v1/boards")) >= 1);
        // After the save and the reload, nothing is left busy or in error.
        QVERIFY(!f.actions->isBusy());
        QVERIFY(!f.nodes->errorMessage());
    }

    void failedEditSaysSo()
    {
        Fixture f;
        const NodeVM node(card(cardRow(QStringLiteral("t"))), testNow());
        // A 500 on the PATCH makes the save fail.
        f.t.server.on("PATCH", QStringLiteral("/rest/v1/cards"), FakeResponse::json(500, QByteArray("{}")));
        QSignalSpy busy(f.actions.get(), &NodeActionModel::isBusyChanged);
        // save() is called directly with the node, title and body, without any PIN step.
        QCoro::waitFor(f.actions->save(node, QStringLiteral("t"), QStringLiteral("body")));
        // The failure lands on the store as a fixed error message, not on the model's notice.
        QCOMPARE(f.nodes->errorMessageText(), QStringLiteral("수정에 실패했습니다."));
        // isBusy changes exactly twice, on and then off, so busy is cleared even when the save
        // fails.
        QCOMPARE(busy.count(), 2);
        QVERIFY(!f.actions->isBusy());
        // A text card keeps its text as text and gets no memo.
        const QJsonObject content = f.t.server.requestsTo(QStringLiteral("/rest/v1/cards"))
                                        .first()
                                        .json()
                                        .toObject()
                                        .value(QStringLiteral("content"))
                                        .toObject();
        QCOMPARE(content, (QJsonObject {{"text", "body"}}));
    }

    void confirmedReactivationRunsTheStoreBusy()
    {
        Fixture f;
        // One of three active nodes is under the cap, so the request goes on to ask for a PIN.
        f.setCachedLimits(1, 3);
        const NodeVM node(card(archivedRow(QStringLiteral("r"), QStringLiteral("text"))), testNow());
        // These routes answer the board reload, the tier policy lookup, the card list and the
        // PATCH that the reactivation sends.
        f.t.server.on("GET", QStringLiteral("/rest/v1/boards"), FakeResponse::json(200, QJsonArray {boardRow()}));
        // The policy row is built for the same free tier the Fixture's user has.
        f.t.server.on("GET", QStringLiteral("/rest/v1/tier_policies"),
                      FakeResponse::json(200, policyRow(QStringLiteral("free"), 3, QJsonArray {3, 24}, 3)));
        f.t.server.on("GET", QStringLiteral("/rest/v1/cards"), FakeResponse::json(200, QJsonArray {}));
        f.t.server.on("PATCH", QStringLiteral("/rest/v1/cards"), FakeResponse::json(200, QByteArray("[]")));

        f.actions->requestReactivate(node);
        QVERIFY(f.actions->pinRequest());
        QSignalSpy busy(f.actions.get(), &NodeActionModel::isBusyChanged);
        // The busy state does not change synchronously; both of its changes are awaited through
        // the spy.
        f.actions->handlePinResult(PinConfirmResult::confirmed());
        // The first change is busy turning on after the confirmed PIN; the second, awaited next,
        // is busy turning off when the store is done.
        QVERIFY(busy.wait());
        QVERIFY(f.actions->isBusy());
        QVERIFY(busy.wait());
        QVERIFY(!f.actions->isBusy());
        // On failure the store's error text is printed with the failed check.
        QVERIFY2(!f.nodes->errorMessage(), qPrintable(f.nodes->errorMessageText()));
        // Index 1 is the second request to the cards path, and the test reads it as the
        // reactivation write.
        const QJsonObject body = f.t.server.requestsTo(QStringLiteral("/rest/v1/cards")).at(1).json().toObject();
        QCOMPARE(body.value(QStringLiteral("is_active")).toBool(), true);
        // The body sets reactivation_count to 1 along with is_active true.
        QCOMPARE(body.value(QStringLiteral("reactivation_count")).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TestNodeActions)
#include "tst_nodeactions.moc"
