/*
 * Checks AuthService against a fake backend. A PIN login is two requests: the login function
 * answers with a token hash and a user, and the verify endpoint exchanges the hash for a session,
 * which the client stores. The tests also cover local input checks that stop requests before they
 * are sent, refusal codes turned into messages, the PIN-check call and its outcomes, and session
 * restore, including cases that sign the user out. TestBackend bundles the fake server, the
 * client, settings and session storage. Each coroutine is run to its end with QCoro::waitFor.
 */
#include "common/appsettings.h"
#include "session/authservice.h"
#include "testbackend.h"

#include <QJsonDocument>
#include <QtTest>

#include <cstring>
#include <new>

namespace {
// Paths the fake server answers on: the login function, the token-hash exchange and the PIN-check
// call.
const QString kLogin = QStringLiteral("/functions/v1/pin-login");
const QString kVerify = QStringLiteral("/auth/v1/verify");
const QString kVerifyPin = QStringLiteral("/rest/v1/rpc/verify_user_pin");
// One user row serves both as the login answer's user member and as the users-table answer in
// restoreSession.
const QByteArray kUserRow
    = R"({"id":"0b6c7f1e-8c3a-4a51-9d0e-3f5a2b1c4d6e","username":"Kim","tier":"free","email":"kim@example.com"})";

// A session whose expiry is an hour past the current time, so it is not treated as expired.
FakeResponse verifiedSession()
{
    return FakeResponse::json(200,
                              TestBackend::sessionJson(QStringLiteral("a1"), QStringLiteral("r1"),
                                                       QDateTime::currentSecsSinceEpoch() + 3600));
}
}  // namespace

class TestAuthService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Checks both requests of a successful login and where the resulting session ends up.
    void loginSendsTrimmedNameAndPinAsTypedThenVerifiesTheHash()
    {
        TestBackend t;
        AuthService auth(t.client.get(), t.settings.get());
        t.server.on(
            "POST", kLogin,
            FakeResponse::json(200, QByteArray(R"({"success":true,"tokenHash":"th-1","user":)") + kUserRow + "}"));
        t.server.on("POST", kVerify, verifiedSession());

        // The name has spaces, a newline and a tab around it, and the PIN has a leading zero.
        const LoginResult r = QCoro::waitFor(auth.login(QStringLiteral(" \n kim\t "), QStringLiteral("0123")));
        QVERIFY(r.isSuccess);
        QCOMPARE(r.user.username, QStringLiteral("Kim"));

        const RecordedRequest login = t.server.requestsTo(kLogin).first();
        // The PIN is sent as a string exactly as typed, so its leading zero survives. Only the
        // name is trimmed.
        QCOMPARE(login.body, QByteArray(R"({"username":"kim","pin":"0123"})"));
        // Before any session exists, the anonymous key goes both as apikey and as the bearer
        // token.
        QCOMPARE(login.header("apikey"), QByteArray(TestBackend::kAnonKey));
        QCOMPARE(login.header("authorization"), QByteArray("Bearer ") + TestBackend::kAnonKey);
        // The token hash from the login answer is passed on unchanged, with type "magiclink".
        QCOMPARE(t.server.requestsTo(kVerify).first().json().toObject(),
                 QJsonDocument::fromJson(R"({"type":"magiclink","token_hash":"th-1"})").object());
        // The session is held by the client and in its storage; no token is in the settings.
        QVERIFY(t.storage.items.contains(t.sessionKey()));
        QCOMPARE(QCoro::waitFor(t.client->auth().session())->accessToken, QStringLiteral("a1"));
    }

    // The service is a value inside its owner (the session store). When the
    // owner goes while a sign-in waits, the sign-in goes on with what it took
    // before its first wait and never reads the service again.
    void aSignInOutlivesTheServiceThatStartedIt()
    {
        // Placement new in a local buffer lets the test end the service's life on its own, without
        // an owner, while its login coroutine is still suspended.
        TestBackend t;
        t.server.on(
            "POST", kLogin,
            FakeResponse::json(200, QByteArray(R"({"success":true,"tokenHash":"th-1","user":)") + kUserRow + "}")
                .heldBack());
        t.server.on("POST", kVerify, verifiedSession());
        alignas(AuthService) unsigned char place[sizeof(AuthService)];
        auto *auth = new (place) AuthService(t.client.get(), t.settings.get());
        auto task = auth->login(QStringLiteral("kim"), QStringLiteral("0123"));
        // One held request means the coroutine has reached its first wait.
        QTRY_COMPARE(t.server.heldCount(), 1);
        // Destroyed explicitly, and the buffer is then zeroed, so any read through the old object
        // would find zeros instead of its former fields.
        auth->~AuthService();
        std::memset(place, 0, sizeof place);  // what a reused allocation could hold
        QVERIFY(t.server.release());
        const LoginResult r = QCoro::waitFor(std::move(task));
        QVERIFY(r.isSuccess);
        // The login still completes and exchanges the token hash once.
        QCOMPARE(t.server.countOf("POST", kVerify), 1);
    }

    void localInputChecks_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("spaces only") << "   "
                                     << "1234" << false;
        QTest::newRow("three digits") << "kim"
                                      << "123" << false;
        QTest::newRow("five digits") << "kim"
                                     << "12345" << false;
        QTest::newRow("letter") << "kim"
                                << "12a4" << false;
        // A leading space makes the PIN invalid: the PIN is not trimmed, though the name is.
        QTest::newRow("spaced pin") << "kim"
                                    << " 1234" << false;
        QTest::newRow("empty pin") << "kim"
                                   << "" << false;
        QTest::newRow("ascii") << "kim"
                               << "0000" << true;
        QTest::newRow("full-width digits") << "kim" << QStringLiteral("１２３４") << true;
    }
    void localInputChecks()
    {
        QFETCH(QString, username);
        QFETCH(QString, pin);
        QFETCH(bool, acceptable);
        TestBackend t;
        AuthService auth(t.client.get(), t.settings.get());
        t.server.on("POST", kLogin,
                    FakeResponse::json(200, QByteArray(R"({"success":false,"code":"user_not_found"})")));
        t.server.on("POST", kVerifyPin, FakeResponse::json(200, QByteArray(R"({"success":true})")));

        // Both calls run for every row, so one row checks the login rules and the PIN rules
        // together.
        const LoginResult login = QCoro::waitFor(auth.login(username, pin));
        const PinVerifyOutcome verify = QCoro::waitFor(auth.verifyPin(pin));
        // The blank-name row has a valid PIN, so its verifyPin call does reach the server. The row
        // stops here, before the check that no request was sent.
        if (!acceptable && username.trimmed().isEmpty()) {
            QCOMPARE(login.code, QStringLiteral("invalid_request"));
            return;
        }
        // An accepted input reaches the server, whose canned answer is user_not_found.
        if (acceptable) {
            QCOMPARE(login.code, QStringLiteral("user_not_found"));
            QCOMPARE(verify, PinVerifyOutcome::verified());
            QCOMPARE(t.server.requestsTo(kLogin).first().json().toObject().value(QStringLiteral("pin")).toString(),
                     pin);
        } else {
            QCOMPARE(login.code, QStringLiteral("invalid_request"));
            QCOMPARE(login.message, QStringLiteral("아이디와 4자리 PIN을 입력하세요."));
            QCOMPARE(verify, PinVerifyOutcome::failed(QStringLiteral("4자리 숫자 PIN을 입력하세요.")));
            // No request at all, so both rejections happened before sending.
            QVERIFY(t.server.requests().isEmpty());
        }
    }

    // Each row checks the message shown and the code kept.
    void loginRefusals_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        const QString general = QStringLiteral("로그인에 실패했습니다. 잠시 후 다시 시도해주세요");
        auto ok = [](const char *json) { return FakeResponse::json(200, QByteArray(json)); };
        QTest::newRow("user_not_found") << ok(R"({"success":false,"code":"user_not_found"})")
                                        << "존재하지 않는 아이디입니다"
                                        << "user_not_found";
        QTest::newRow("invalid_pin") << ok(R"({"success":false,"code":"invalid_pin","remainingAttempts":2})")
                                     << "PIN이 일치하지 않습니다 (남은 시도 2회)"
                                     << "invalid_pin";
        // Without remainingAttempts the count shown is 0.
        QTest::newRow("invalid_pin default")
            << ok(R"({"success":false,"code":"invalid_pin"})") << "PIN이 일치하지 않습니다 (남은 시도 0회)"
            << "invalid_pin";
        QTest::newRow("max_attempts") << ok(
            R"({"success":false,"code":"max_attempts","maxAttempts":5,"lockoutMinutes":10})")
                                      << "PIN을 5회 잘못 입력하여 10분간 잠겼습니다"
                                      << "max_attempts";
        // Without its numbers, max_attempts reports 3 attempts and 30 minutes.
        QTest::newRow("max_attempts defaults")
            << ok(R"({"success":false,"code":"max_attempts"})") << "PIN을 3회 잘못 입력하여 30분간 잠겼습니다"
            << "max_attempts";
        QTest::newRow("pin_locked") << ok(R"({"success":false,"code":"pin_locked","remainingMinutes":17})")
                                    << "PIN 입력이 잠겨 있습니다. 약 17분 후 다시 시도해주세요"
                                    << "pin_locked";
        // A null remainingMinutes is shown as 0 minutes.
        QTest::newRow("pin_locked default") << ok(R"({"success":false,"code":"pin_locked","remainingMinutes":null})")
                                            << "PIN 입력이 잠겨 있습니다. 약 0분 후 다시 시도해주세요"
                                            << "pin_locked";
        // An unknown code keeps its own code but gets the general message.
        QTest::newRow("unknown code") << ok(R"({"success":false,"code":"account_frozen"})") << general
                                      << "account_frozen";
        // A refusal without a code, or a success missing its hash or user, becomes internal_error.
        QTest::newRow("no code") << ok(R"({"success":false})") << general << "internal_error";
        QTest::newRow("success without hash")
            << ok(R"({"success":true,"user":{"id":"u","username":"k","tier":"free"}})") << general << "internal_error";
        QTest::newRow("success without user")
            << ok(R"({"success":true,"tokenHash":"h"})") << general << "internal_error";
        // Any non-200 status is a network_error, even when its body holds a known refusal code.
        QTest::newRow("401 whatever its body")
            << FakeResponse::json(401, QByteArray(R"({"success":false,"code":"user_not_found"})")) << general
            << "network_error";
        QTest::newRow("500") << FakeResponse::json(500, QByteArray("{}")) << general << "network_error";
        // An answer without a boolean success, or with a member of the wrong type such as a string
        // count, is treated like a broken answer: network_error.
        QTest::newRow("no success member") << ok(R"({"code":"user_not_found"})") << general << "network_error";
        QTest::newRow("mistyped member") << ok(R"({"success":false,"remainingAttempts":"2"})") << general
                                         << "network_error";
        QTest::newRow("malformed json") << ok("{nope") << general << "network_error";
        QTest::newRow("connection closed") << FakeResponse::closeConnection() << general << "network_error";
    }
    void loginRefusals()
    {
        QFETCH(FakeResponse, answer);
        TestBackend t;
        AuthService auth(t.client.get(), t.settings.get());
        t.server.on("POST", kLogin, answer);
        const LoginResult r = QCoro::waitFor(auth.login(QStringLiteral("kim"), QStringLiteral("1234")));
        QVERIFY(!r.isSuccess);
        // QTEST compares the value with the data column of the same name.
        QTEST(r.message, "message");
        QTEST(r.code, "code");
        // A refused login never goes on to the token exchange.
        QCOMPARE(t.server.countOf("POST", kVerify), 0);
    }

    // The login succeeds but the exchange is refused, which must end the login without a stored
    // session.
    void refusedTokenHashIsSessionIssueFailed()
    {
        TestBackend t;
        AuthService auth(t.client.get(), t.settings.get());
        t.server.on(
            "POST", kLogin,
            FakeResponse::json(200, QByteArray(R"({"success":true,"tokenHash":"th","user":)") + kUserRow + "}"));
        t.server.on("POST", kVerify,
                    FakeResponse::json(
                        403, QByteArray(R"({"code":"otp_expired","message":"Email link is invalid or has expired"})")));
        const LoginResult r = QCoro::waitFor(auth.login(QStringLiteral("kim"), QStringLiteral("1234")));
        QCOMPARE(r.code, QStringLiteral("session_issue_failed"));
        QCOMPARE(r.message, QStringLiteral("로그인에 실패했습니다. 잠시 후 다시 시도해주세요"));
        QVERIFY(!t.storage.items.contains(t.sessionKey()));
    }

    // The PIN-check answer uses snake_case members, remaining_attempts and remaining_minutes,
    // unlike the login answer.
    void verifyPinOutcomes_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("message");
        using K = PinVerifyOutcome::Kind;
        const QString failed = QStringLiteral("PIN 확인에 실패했습니다. 다시 시도해주세요.");
        auto ok = [](const char *json) { return FakeResponse::json(200, QByteArray(json)); };
        // The number column holds remainingMinutes for Locked and remainingAttempts for every
        // other kind.
        QTest::newRow("verified") << ok(R"({"success":true})") << int(K::Verified) << qint64(0) << QString();
        QTest::newRow("wrong") << ok(R"({"success":false,"code":"invalid_pin","remaining_attempts":1})")
                               << int(K::Wrong) << qint64(1) << "잘못된 PIN입니다. 1번의 기회가 남았습니다.";
        QTest::newRow("wrong default") << ok(R"({"success":false,"code":"invalid_pin"})") << int(K::Wrong) << qint64(0)
                                       << "잘못된 PIN입니다. 0번의 기회가 남았습니다.";
        QTest::newRow("locked") << ok(R"({"success":false,"code":"pin_locked","remaining_minutes":12})")
                                << int(K::Locked) << qint64(12)
                                << "PIN 입력이 차단되었습니다. 12분 후 다시 시도해주세요.";
        // A lock without remaining_minutes defaults to 30 here, where the login's pin_locked
        // defaults to 0.
        QTest::newRow("locked default 30") << ok(R"({"success":false,"code":"pin_locked"})") << int(K::Locked)
                                           << qint64(30) << "PIN 입력이 차단되었습니다. 30분 후 다시 시도해주세요.";
        QTest::newRow("other code") << ok(R"({"success":false,"code":"weird"})") << int(K::Failed) << qint64(0)
                                    << failed;
        // An HTTP error and a body that is not an object both fall back to Failed with the general
        // message.
        QTest::newRow("http error") << FakeResponse::json(401,
                                                          QByteArray(R"({"code":"PGRST303","message":"JWT expired"})"))
                                    << int(K::Failed) << qint64(0) << failed;
        QTest::newRow("not an object") << ok("true") << int(K::Failed) << qint64(0) << failed;
    }
    void verifyPinOutcomes()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(int, kind);
        QFETCH(qint64, number);
        QFETCH(QString, message);
        TestBackend t;
        // A stored session makes the call carry the user's token instead of the anonymous key.
        t.storeSession(QStringLiteral("user-token"));
        AuthService auth(t.client.get(), t.settings.get());
        t.server.on("POST", kVerifyPin, answer);
        const PinVerifyOutcome o = QCoro::waitFor(auth.verifyPin(QStringLiteral("4321")));
        QCOMPARE(int(o.kind), kind);
        QCOMPARE(o.kind == PinVerifyOutcome::Kind::Locked ? o.remainingMinutes : o.remainingAttempts, number);
        // outcomeMessage has no message for Verified; value_or turns that into the empty QString
        // the row expects.
        QCOMPARE(AuthService::outcomeMessage(o).value_or(QString()), message);
        const RecordedRequest req = t.server.requestsTo(kVerifyPin).first();
        // The PIN goes in the body under p_pin, as a string.
        QCOMPARE(req.body, QByteArray(R"({"p_pin":"4321"})"));
        QCOMPARE(req.header("authorization"), QByteArray("Bearer user-token"));
    }

    // Restoring reads the stored session, then loads the user's row.
    void restoreSession()
    {
        {
            // Nothing stored: nothing restored, nothing sent.
            TestBackend empty;
            // With empty storage, restoring sends nothing and gives no user.
            QVERIFY(!QCoro::waitFor(AuthService(empty.client.get(), empty.settings.get()).restoreSession()));
            QVERIFY(empty.server.requests().isEmpty());
        }
        TestBackend t;
        AuthService auth(t.client.get(), t.settings.get());
        t.storeSession(QStringLiteral("a1"));
        t.server.on("GET", QStringLiteral("/rest/v1/users"), FakeResponse::json(200, kUserRow));
        const auto user = QCoro::waitFor(auth.restoreSession());
        QVERIFY(user);
        QCOMPARE(user->username, QStringLiteral("Kim"));
        const RecordedRequest read = t.server.requests().last();
        // The row is asked for with an equality filter on the id and all columns, and the accept
        // header asks for a single object rather than a list.
        QCOMPARE(read.param(QStringLiteral("id")), QStringLiteral("eq.0b6c7f1e-8c3a-4a51-9d0e-3f5a2b1c4d6e"));
        QCOMPARE(read.param(QStringLiteral("select")), QStringLiteral("*"));
        QCOMPARE(read.header("accept"), QByteArray("application/vnd.pgrst.object+json"));

        // No row: nothing restored, and the session stays.
        t.server.on("GET", QStringLiteral("/rest/v1/users"),
                    FakeResponse::json(406, QByteArray(R"({"code":"PGRST116","message":"none"})")));
        QVERIFY(!QCoro::waitFor(auth.restoreSession()));
        QVERIFY(t.storage.items.contains(t.sessionKey()));
    }

    void restoreSignsOutAUserWithoutEmail()
    {
        TestBackend t;
        AuthService auth(t.client.get(), t.settings.get());
        // The last argument is empty, so the stored session has a user without an email.
        t.storeSession(QStringLiteral("a1"), QStringLiteral("r1"), 3600, QString());
        t.server.on("POST", QStringLiteral("/auth/v1/logout"), FakeResponse::empty(204));
        QVERIFY(!QCoro::waitFor(auth.restoreSession()));
        // The sign-out is global, the session is removed from storage, and the users table is
        // never read.
        QCOMPARE(t.server.requests().last().param(QStringLiteral("scope")), QStringLiteral("global"));
        QVERIFY(!t.storage.items.contains(t.sessionKey()));
        QCOMPARE(t.server.countOf("GET", QStringLiteral("/rest/v1/users")), 0);
    }

    // With the pending flag set, restore signs out locally and restores no user.
    void proofSessionPendingRestoresNobody_data()
    {
        QTest::addColumn<bool>("sessionSurvives");  // the local sign-out could not remove it
        QTest::newRow("session gone: flag removed") << false;
        QTest::newRow("session left: flag stays") << true;
    }
    void proofSessionPendingRestoresNobody()
    {
        QFETCH(bool, sessionSurvives);
        TestBackend t;
        AuthService auth(t.client.get(), t.settings.get());
        // The flag is in the standard settings; its presence alone starts the local sign-out.
        t.settings->standard().setValue(QStringLiteral("cv.proofSessionPending"), true);
        t.storeSession(QStringLiteral("a1"));
        if (sessionSurvives)
            t.storage.failRemove = KeychainError {7};
        t.server.on("POST", QStringLiteral("/auth/v1/logout"), FakeResponse::empty(204));
        t.server.on("GET", QStringLiteral("/rest/v1/users"), FakeResponse::json(200, kUserRow));

        QVERIFY(!QCoro::waitFor(auth.restoreSession()));
        // Here the sign-out scope is local, not global.
        QCOMPARE(t.server.requests().last().param(QStringLiteral("scope")), QStringLiteral("local"));
        QCOMPARE(t.server.countOf("GET", QStringLiteral("/rest/v1/users")), 0);
        // The flag is removed only when the session was removed, and stays when the session is
        // still stored.
        QCOMPARE(t.settings->standard().contains(QStringLiteral("cv.proofSessionPending")), sessionSurvives);
    }
};

// A QCoreApplication without a GUI is enough for the network requests and the QCoro::waitFor
// loops.
QTEST_GUILESS_MAIN(TestAuthService)
#include "tst_authservice.moc"
