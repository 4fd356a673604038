/*
 * Tests BackendClient and its HTTP transport against the fake server in TestBackend. It checks the
 * request shapes for PostgREST reads and writes, RPC, storage and functions, and how service error
 * bodies become BackendError fields. It checks the Korean messages for transport faults. Most of
 * the file covers session handling: a refresh near expiry shared by concurrent callers, a refresh
 * answer that arrives after a new sign-in, which refresh failures keep or end the session, one
 * refresh and one retry after a 401, and sign-out. The fake server records every request, can hold
 * an answer until release(), and answers unmatched routes through a fallback, so tests assert on
 * the headers, parameters and bodies it saw. The last tests cover command-line overrides of the
 * backend configuration.
 */
#include "backend/httptransport.h"
#include "backend/orderedjson.h"
#include "common/language.h"
#include "testbackend.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QCommandLineParser>
#include <QLibraryInfo>
#include <QtTest>
#include <qcoro/qcorotask.h>

namespace {
// The expiry is computed from the real current time, not from a fake clock; the default of one
// hour puts it far outside the 30 s refresh margin the tests name.
FakeResponse sessionAnswer(const QString &access, const QString &refresh, qint64 expiresIn = 3600)
{
    return FakeResponse::json(
        200, TestBackend::sessionJson(access, refresh, QDateTime::currentSecsSinceEpoch() + expiresIn));
}

// Returns the Authorization header exactly as sent, for example "Bearer access-1".
QByteArray bearer(const RecordedRequest &r)
{
    return r.header("authorization");
}

// Both selects are created before either is awaited, so both wait on the same session at once.
// Awaiting a and then b keeps the results in that order.
QCoro::Task<QList<bool>> twoSelectsAtOnce(BackendClient *client)
{
    auto a = client->select(PostgrestQuery(QStringLiteral("cards")));
    auto b = client->select(PostgrestQuery(QStringLiteral("boards")));
    const auto ra = co_await a;
    const auto rb = co_await b;
    co_return QList<bool> {ra.ok(), rb.ok()};
}
}  // namespace

class TestBackendClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With nothing stored, the anon key serves as both the apikey header and the bearer token.
    void signedOutRequestsCarryTheAnonKey()
    {
        TestBackend t;
        t.server.on("GET", QStringLiteral("/rest/v1/tier_policies"), FakeResponse::json(200, QByteArray("[]")));
        const auto r = QCoro::waitFor(
            t.client->select(PostgrestQuery(QStringLiteral("tier_policies")).select(QStringLiteral("*"))));
        QVERIFY(r.ok());
        // last() is the only request sent in this test.
        const RecordedRequest req = t.server.requests().last();
        QCOMPARE(req.header("apikey"), QByteArray(TestBackend::kAnonKey));
        QCOMPARE(bearer(req), QByteArray("Bearer ") + TestBackend::kAnonKey);
    }

    void postgrestRequestShapes()
    {
        TestBackend t;
        t.storeSession(QStringLiteral("access-1"));
        t.server.on("GET", QStringLiteral("/rest/v1/boards"), FakeResponse::json(200, QByteArray(R"({"id":"b"})")));
        t.server.on("POST", QStringLiteral("/rest/v1/cards"), FakeResponse::json(201, QByteArray(R"({"id":"c"})")));
        t.server.on("PATCH", QStringLiteral("/rest/v1/cards"), FakeResponse::json(200, QByteArray("[]")));
        t.server.on("DELETE", QStringLiteral("/rest/v1/cards"), FakeResponse::json(200, QByteArray("[]")));
        t.server.on("POST", QStringLiteral("/rest/v1/rpc/verify_user_pin"),
                    FakeResponse::json(200, QByteArray(R"({"success":true})")));

        // The second argument, true, asks for a single object: the request carries PostgREST's
        // object Accept header, and the result reads as a JSON object.
        auto one = QCoro::waitFor(t.client->select(PostgrestQuery(QStringLiteral("boards"))
                                                       .select(QStringLiteral("*"))
                                                       .eq(QStringLiteral("user_id"), QStringLiteral("u 1"))
                                                       .order(QStringLiteral("created_at"), false, true)
                                                       .limit(1),
                                                   true));
        QCOMPARE(one->toObject().value(QStringLiteral("id")).toString(), QStringLiteral("b"));
        RecordedRequest get = t.server.requests().last();
        QCOMPARE(get.method, QByteArray("GET"));
        QCOMPARE(get.param(QStringLiteral("select")), QStringLiteral("*"));
        // The filter value is prefixed with eq., and the space in it arrives intact once the
        // parameter is decoded.
        QCOMPARE(get.param(QStringLiteral("user_id")), QStringLiteral("eq.u 1"));
        // order(column, false, true) becomes desc.nullslast: false selects descending order and
        // true puts nulls last.
        QCOMPARE(get.param(QStringLiteral("order")), QStringLiteral("created_at.desc.nullslast"));
        QCOMPARE(get.param(QStringLiteral("limit")), QStringLiteral("1"));
        QCOMPARE(get.header("accept"), QByteArray("application/vnd.pgrst.object+json"));
        QCOMPARE(bearer(get), QByteArray("Bearer access-1"));
        // A plain select sends no Prefer header at all.
        QVERIFY(get.header("prefer").isEmpty());

        // The bytes built here are compared with what the server received, so the body is sent as
        // given.
        const QByteArray body = OrderedJson().add(QStringLiteral("title"), QStringLiteral("x")).bytes();
        QVERIFY(QCoro::waitFor(
                    t.client->insert(PostgrestQuery(QStringLiteral("cards")).select(QStringLiteral("*")), body, true))
                    .ok());
        RecordedRequest post = t.server.requests().last();
        QCOMPARE(post.body, body);
        // An insert asks for the written row back, and with true it also asks for a single object.
        QCOMPARE(post.header("prefer"), QByteArray("return=representation"));
        QCOMPARE(post.header("content-type"), QByteArray("application/json"));
        QCOMPARE(post.header("accept"), QByteArray("application/vnd.pgrst.object+json"));

        QVERIFY(QCoro::waitFor(
                    t.client->update(
                        PostgrestQuery(QStringLiteral("cards")).eq(QStringLiteral("id"), QStringLiteral("c")), body))
                    .ok());
        QCOMPARE(t.server.requests().last().method, QByteArray("PATCH"));
        QCOMPARE(t.server.requests().last().param(QStringLiteral("id")), QStringLiteral("eq.c"));
        // An update asks for the representation too, but no single-object flag is given here.
        QCOMPARE(t.server.requests().last().header("prefer"), QByteArray("return=representation"));

        QVERIFY(
            QCoro::waitFor(
                t.client->remove(PostgrestQuery(QStringLiteral("cards")).eq(QStringLiteral("id"), QStringLiteral("c"))))
                .ok());
        QCOMPARE(t.server.requests().last().method, QByteArray("DELETE"));

        // The RPC body is posted unchanged, and the answer parses to JSON.
        const auto rpc
            = QCoro::waitFor(t.client->rpc(QStringLiteral("verify_user_pin"), QByteArray(R"({"p_pin":"1234"})")));
        QCOMPARE(rpc->toObject().value(QStringLiteral("success")).toBool(), true);
        QCOMPARE(t.server.requests().last().body, QByteArray(R"({"p_pin":"1234"})"));
    }

    void plusSignsAreEncoded()
    {
        // PostgREST reads a literal "+" as a space; offsets must reach it as %2B.
        PostgrestQuery q(QStringLiteral("cards"));
        // A +09:00 offset must turn into %2B09%3A00, with no raw plus left anywhere in the query
        // string.
        q.gt(QStringLiteral("expires_at"), QStringLiteral("2026-12-11T10:25:18+09:00"));
        QVERIFY(q.queryString().contains(QStringLiteral("%2B09%3A00")));
        QVERIFY(!q.queryString().contains(QLatin1Char('+')));
    }

    void errorsCarryTheServiceShape_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("serviceStatus");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        // PostgREST shape: code and message are taken as they stand, and the service status equals
        // the HTTP status.
        QTest::newRow("postgrest 406")
            << 406
            << QByteArray(
                   R"({"code":"PGRST116","details":"The result contains 0 rows","hint":null,"message":"JSON object requested, multiple (or no) rows returned"})")
            << 406 << "PGRST116"
            << "JSON object requested, multiple (or no) rows returned";
        // The current auth shape has the same fields as PostgREST's.
        QTest::newRow("auth new shape")
            << 403 << QByteArray(R"({"code":"otp_expired","message":"Email link is invalid or has expired"})") << 403
            << "otp_expired"
            << "Email link is invalid or has expired";
        // Older auth shape: the numeric code is ignored, error_code becomes the code and msg
        // becomes the message.
        QTest::newRow("auth old shape")
            << 400 << QByteArray(R"({"code":400,"error_code":"refresh_token_not_found","msg":"Invalid Refresh Token"})")
            << 400 << "refresh_token_not_found"
            << "Invalid Refresh Token";
        // Storage shape: the string statusCode "409" overrides the HTTP 400 as serviceStatus.
        QTest::newRow("storage")
            << 400
            << QByteArray(
                   R"({"statusCode":"409","code":"KeyAlreadyExists","error":"Duplicate","message":"The resource already exists"})")
            << 409 << "KeyAlreadyExists"
            << "The resource already exists";
        // A body that is not JSON gives an empty code and a Korean message that quotes the HTTP
        // status, here 502.
        QTest::newRow("not json") << 502 << QByteArray("<html>bad gateway</html>") << 502 << ""
                                  << QString::fromUtf8("서버가 오류로 응답했습니다 (HTTP 502).");
    }
    void errorsCarryTheServiceShape()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        TestBackend t;
        t.server.on("GET", QStringLiteral("/rest/v1/cards"), FakeResponse::json(status, body));
        const auto r = QCoro::waitFor(t.client->select(PostgrestQuery(QStringLiteral("cards"))));
        QVERIFY(!r.ok());
        // Whatever the body, the kind is Http, httpStatus stays the real status and the raw body
        // is kept untouched.
        QCOMPARE(r.error().kind, BackendError::Kind::Http);
        QCOMPARE(r.error().httpStatus, status);
        QTEST(r.error().serviceStatus, "serviceStatus");
        QTEST(r.error().code, "code");
        QTEST(r.error().message, "message");
        QCOMPARE(r.error().body, body);
    }

    // Failures the client names itself are told in Korean, never in the
    // network layer's English ("Connection refused", "Operation canceled").
    void faultsAreErrorsInKorean_data()
    {
        QTest::addColumn<QString>("route");  // "refused": a port nobody listens on
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        // A 200 whose body is not JSON reaches the transport intact; the decode error only comes
        // afterwards.
        QTest::newRow("unreadable answer") << "/rest/v1/bad" << FakeResponse::json(200, QByteArray("{not json"))
                                           << int(BackendError::Kind::Decode) << "서버의 응답을 읽을 수 없습니다.";
        QTest::newRow("connection closed") << "/rest/v1/closed" << FakeResponse::closeConnection()
                                           << int(BackendError::Kind::Network) << "서버와의 연결이 끊어졌습니다.";
        // The answer is held and never released, so the 300 ms transfer timeout set below runs out
        // first.
        QTest::newRow("time-out") << "/rest/v1/slow" << FakeResponse::json(200, QByteArray("[]")).heldBack()
                                  << int(BackendError::Kind::Network)
                                  << "서버가 제때 응답하지 않았습니다. 잠시 후 다시 시도해 주세요.";
        // This row has no route; the URL is pointed at a port where nothing listens.
        QTest::newRow("refused") << "refused" << FakeResponse() << int(BackendError::Kind::Network)
                                 << "서버가 연결을 거부했습니다. 잠시 후 다시 시도해 주세요.";
    }
    void faultsAreErrorsInKorean()
    {
        QFETCH(QString, route);
        QFETCH(FakeResponse, answer);
        TestBackend t;
        QUrl url = t.server.url();
        if (route == QLatin1String("refused")) {
            // Listens only to obtain a free local port. The server is destroyed at the end of this
            // block, so nothing accepts on that port when the request is sent.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            url.setPort(closed.serverPort());
        } else {
            t.server.on("GET", route, answer);
            url.setPath(route);
        }
        QNetworkRequest request(url);
        request.setTransferTimeout(300);  // only the held answer waits this long
        // Calls HttpTransport::send directly with the client's network manager, so the transport's
        // own error is checked.
        const HttpResponse r = QCoro::waitFor(HttpTransport::send(t.client->network(), request, "GET", QByteArray()));
        // When the transport itself succeeded (the unreadable-answer row), the expected error is
        // the one BackendError::decode() builds.
        const BackendError e = r.transportFailed() ? r.error() : BackendError::decode();
        if (r.transportFailed())
            QCOMPARE(r.timedOut, route == QLatin1String("/rest/v1/slow"));
        else
            QVERIFY(!QJsonDocument::fromJson(r.body).isObject());  // what the client then refuses to read
        QTEST(int(e.kind), "kind");
        QTEST(e.message, "message");
        // None of these faults has an HTTP status; 0 stands for none.
        QCOMPARE(e.httpStatus, 0);
    }

    void noSessionIsSaidInKorean()
    {
        TestBackend t;  // nothing stored
        // With nothing stored, session() fails with NoSession without any request going out.
        const auto r = QCoro::waitFor(t.client->auth().session());
        QCOMPARE(r.error().kind, BackendError::Kind::NoSession);
        QCOMPARE(r.error().message, QString::fromUtf8("로그인되어 있지 않습니다. 다시 로그인해 주세요."));
        QVERIFY(t.server.requests().isEmpty());
    }

    // Qt's own texts come in Korean once its translation is installed.
    void qtTextsInKorean()
    {
        // The test depends on Qt's Korean catalogue being present and is skipped without it.
        if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ko.qm")))
            QSKIP("Qt's Korean translation is not installed (scripts/setup.sh installs it)");
        Language::install(*QCoreApplication::instance(), QLocale(QLocale::Korean, QLocale::SouthKorea));
        QNetworkAccessManager network;
        // An unknown URL scheme fails inside Qt before any connection is made, and the error text
        // comes from Qt itself.
        const HttpResponse r = QCoro::waitFor(
            HttpTransport::send(&network, QNetworkRequest(QUrl(QStringLiteral("nosuch://x/y"))), "GET", QByteArray()));
        QCOMPARE(r.networkError, QNetworkReply::ProtocolUnknownError);
        // Checks only that the text contains Hangul, not its exact wording, which comes from the
        // installed catalogue.
        QVERIFY2(r.errorText.contains(QRegularExpression(QStringLiteral("\\p{Hangul}"))), qPrintable(r.errorText));
        // The error message passes Qt's text through unchanged.
        QCOMPARE(r.error().message, r.errorText);
    }

    void nearExpiryRefreshesOnceForConcurrentCallersAndStoresTheRotatedToken()
    {
        TestBackend t;
        t.storeSession(QStringLiteral("old-access"), QStringLiteral("old-refresh"), 10);  // inside the 30 s margin
        // The refresh answer is held, so both selects are already waiting when it arrives.
        t.server.on("POST", QStringLiteral("/auth/v1/token"),
                    sessionAnswer(QStringLiteral("new-access"), QStringLiteral("new-refresh")).heldBack());
        t.server.setFallback([](const RecordedRequest &) { return FakeResponse::json(200, QByteArray("[]")); });

        // Both callers are waiting when the refresh answers.
        auto both = twoSelectsAtOnce(t.client.get());
        // Polls the event loop until the single refresh request is being held.
        QTRY_COMPARE(t.server.heldCount(), 1);
        QVERIFY(t.server.release());
        const auto results = QCoro::waitFor(std::move(both));
        QCOMPARE(results, (QList<bool> {true, true}));
        // The two callers shared a single refresh request.
        QCOMPARE(t.server.countOf("POST", QStringLiteral("/auth/v1/token")), 1);
        const RecordedRequest refresh = t.server.requestsTo(QStringLiteral("/auth/v1/token")).first();
        // grant_type goes in the query string, and the old refresh token goes in the JSON body.
        QCOMPARE(refresh.param(QStringLiteral("grant_type")), QStringLiteral("refresh_token"));
        QCOMPARE(refresh.json().toObject().value(QStringLiteral("refresh_token")).toString(),
                 QStringLiteral("old-refresh"));
        // Both selects went out only after the refresh, each with the new access token.
        QCOMPARE(bearer(t.server.requestsTo(QStringLiteral("/rest/v1/cards")).first()),
                 QByteArray("Bearer new-access"));
        QCOMPARE(bearer(t.server.requestsTo(QStringLiteral("/rest/v1/boards")).first()),
                 QByteArray("Bearer new-access"));
        // The rotated refresh token is written back to storage.
        QVERIFY(t.storage.items.value(t.sessionKey()).contains("new-refresh"));
    }

    // A sign-in while a refresh of the session before it is out: the answer
    // of the refresh comes last and must not put the old user back.
    void aRefreshAnsweredAfterASignInLeavesTheNewSession()
    {
        TestBackend t;
        t.storeSession(QStringLiteral("old-access"), QStringLiteral("old-refresh"), 10);  // inside the 30 s margin
        t.server.on("POST", QStringLiteral("/auth/v1/token"),
                    sessionAnswer(QStringLiteral("refreshed-access"), QStringLiteral("refreshed-refresh")).heldBack());
        t.server.on("POST", QStringLiteral("/auth/v1/verify"),
                    sessionAnswer(QStringLiteral("login-access"), QStringLiteral("login-refresh")));
        t.server.setFallback([](const RecordedRequest &) { return FakeResponse::json(200, QByteArray("[]")); });

        // The select starts a refresh of the expiring session, and the refresh answer is held.
        auto select = t.client->select(PostgrestQuery(QStringLiteral("cards")));
        QTRY_COMPARE(t.server.heldCount(), 1);
        // The sign-in completes while that refresh is still waiting for its answer.
        QVERIFY(QCoro::waitFor(t.client->auth().verifyOtp(QStringLiteral("th"))).ok());
        // The stale refresh answer is let through only now, after the sign-in.
        QVERIFY(t.server.release());
        QVERIFY(QCoro::waitFor(std::move(select)).ok());

        // The current session, the stored session and the pending select all carry the sign-in's
        // tokens, not the refreshed ones.
        QCOMPARE(QCoro::waitFor(t.client->auth().session())->accessToken, QStringLiteral("login-access"));
        QVERIFY(t.storage.items.value(t.sessionKey()).contains("login-refresh"));
        QCOMPARE(bearer(t.server.requestsTo(QStringLiteral("/rest/v1/cards")).first()),
                 QByteArray("Bearer login-access"));
    }

    void refreshFailureKeepsOrEndsTheSession_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("kept");
        // A server error or a dropped connection is treated as passing: the session is kept.
        QTest::newRow("503 keeps") << FakeResponse::json(503, QByteArray(R"({"message":"down"})")) << true;
        QTest::newRow("network keeps") << FakeResponse::closeConnection() << true;
        // refresh_token_not_found, and refresh_token_already_used in the older shape, end the
        // session.
        QTest::newRow("token not found ends") << FakeResponse::json(
            400, QByteArray(R"({"code":"refresh_token_not_found","message":"Invalid Refresh Token"})"))
                                              << false;
        QTest::newRow("already used ends (old shape)") << FakeResponse::json(
            400, QByteArray(R"({"code":400,"error_code":"refresh_token_already_used","msg":"used"})"))
                                                       << false;
    }
    void refreshFailureKeepsOrEndsTheSession()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, kept);
        TestBackend t;
        // With ten seconds left, the first select triggers the refresh.
        t.storeSession(QStringLiteral("old-access"), QStringLiteral("old-refresh"), 10);
        // The stored bytes are kept so the kept case can check that storage did not change.
        const QByteArray stored = t.storage.items.value(t.sessionKey());
        QSignalSpy ended(&t.client->auth(), &AuthClient::sessionEnded);
        t.server.on("POST", QStringLiteral("/auth/v1/token"), answer);
        t.server.setFallback([](const RecordedRequest &) { return FakeResponse::json(200, QByteArray("[]")); });

        const auto first = QCoro::waitFor(t.client->select(PostgrestQuery(QStringLiteral("cards"))));
        if (kept) {
            // Not yet expired: the old token still serves, and the stored session is untouched.
            QVERIFY(first.ok());
            QCOMPARE(bearer(t.server.requestsTo(QStringLiteral("/rest/v1/cards")).last()),
                     QByteArray("Bearer old-access"));
            QCOMPARE(t.storage.items.value(t.sessionKey()), stored);
        } else {
            // The session is gone, said as such; neither this request nor a
            // later one goes out as anonymous, until someone signs in.
            QCOMPARE(first.error().kind, BackendError::Kind::SessionEnded);
            QCOMPARE(first.error().message, QString::fromUtf8("로그인 세션이 끝났습니다. 다시 로그인해 주세요."));
            QCOMPARE(ended.count(), 1);
            QVERIFY(!t.storage.items.contains(t.sessionKey()));
            const auto later = QCoro::waitFor(t.client->select(PostgrestQuery(QStringLiteral("cards"))));
            QCOMPARE(later.error().kind, BackendError::Kind::SessionEnded);
            // Neither call reached the cards route: the ended session blocks requests instead of
            // sending them without a token.
            QCOMPARE(t.server.countOf("GET", QStringLiteral("/rest/v1/cards")), 0);

            // Signing in again asks with the anon key, and what follows is the new user's.
            t.server.on("POST", QStringLiteral("/functions/v1/pin-login"), FakeResponse::json(200, QByteArray("{}")));
            // A function called without the user still works after the session has ended, signed
            // with the anon key.
            QVERIFY(
                QCoro::waitFor(t.client->invokeAnonymousFunction(QStringLiteral("pin-login"), QByteArray("{}"))).ok());
            QCOMPARE(bearer(t.server.requests().last()), QByteArray("Bearer ") + TestBackend::kAnonKey);
            t.server.on("POST", QStringLiteral("/auth/v1/verify"),
                        sessionAnswer(QStringLiteral("a2"), QStringLiteral("r2")));
            // Signing in again through verifyOtp lifts the block, and the next select carries the
            // new token.
            QVERIFY(QCoro::waitFor(t.client->auth().verifyOtp(QStringLiteral("th"))).ok());
            QVERIFY(QCoro::waitFor(t.client->select(PostgrestQuery(QStringLiteral("cards")))).ok());
            QCOMPARE(bearer(t.server.requestsTo(QStringLiteral("/rest/v1/cards")).last()), QByteArray("Bearer a2"));
        }
        // sessionEnded fires exactly once when the session ends, and never when it is kept.
        QCOMPARE(ended.count(), kept ? 0 : 1);
    }

    // A 401 for the user's token before its own expiry (signed out everywhere
    // on another device, a revoked token): one refresh, one more try.
    void unauthorisedAnswerRefreshesOnceAndTriesOnceMore_data()
    {
        const FakeResponse refused
            = FakeResponse::json(401, QByteArray(R"({"code":"PGRST303","message":"JWT expired"})"));
        const FakeResponse rows = FakeResponse::json(200, QByteArray("[]"));
        const FakeResponse gone
            = FakeResponse::json(400, QByteArray(R"({"code":"session_not_found","message":"Session not found"})"));
        QTest::addColumn<QList<FakeResponse>>("cards");
        QTest::addColumn<FakeResponse>("refresh");
        QTest::addColumn<int>("kind");  // -1: success
        QTest::addColumn<int>("cardRequests");
        QTest::addColumn<QByteArray>("lastBearer");
        QTest::addColumn<bool>("ended");
        // 401 and then 200: one refresh, one retry with the new token, so two cards requests and
        // success.
        QTest::newRow("fresh token serves")
            << QList<FakeResponse> {refused, rows} << sessionAnswer(QStringLiteral("a2"), QStringLiteral("r2")) << -1
            << 2 << QByteArray("Bearer a2") << false;
        // Only the refusal is listed, and the call still fails with Http after exactly two cards
        // requests, which shows that a second 401 does not start another refresh.
        QTest::newRow("refused again: no loop")
            << QList<FakeResponse> {refused} << sessionAnswer(QStringLiteral("a2"), QStringLiteral("r2"))
            << int(BackendError::Kind::Http) << 2 << QByteArray("Bearer a2") << false;
        // The refresh answers session_not_found: the session ends with no retry, so the only cards
        // request carries a1.
        QTest::newRow("session gone") << QList<FakeResponse> {refused} << gone << int(BackendError::Kind::SessionEnded)
                                      << 1 << QByteArray("Bearer a1") << true;
        // A 503 on the refresh leaves the original 401 as the result, and the session is kept.
        QTest::newRow("auth server down: the refusal stands")
            << QList<FakeResponse> {refused} << FakeResponse::json(503, QByteArray("{}"))
            << int(BackendError::Kind::Http) << 1 << QByteArray("Bearer a1") << false;
    }
    void unauthorisedAnswerRefreshesOnceAndTriesOnceMore()
    {
        QFETCH(QList<FakeResponse>, cards);
        QFETCH(FakeResponse, refresh);
        QFETCH(int, kind);
        QFETCH(bool, ended);
        TestBackend t;
        t.storeSession(QStringLiteral("a1"), QStringLiteral("r1"), 3600);  // far from its expiry
        t.server.on("GET", QStringLiteral("/rest/v1/cards"), cards);
        t.server.on("POST", QStringLiteral("/auth/v1/token"), refresh);
        QSignalSpy endedSpy(&t.client->auth(), &AuthClient::sessionEnded);

        const auto r = QCoro::waitFor(t.client->select(PostgrestQuery(QStringLiteral("cards"))));
        // -1 in the data means the call succeeded; otherwise the error kind is compared.
        QCOMPARE(r.ok() ? -1 : int(r.error().kind), kind);
        QTEST(t.server.countOf("GET", QStringLiteral("/rest/v1/cards")), "cardRequests");
        QTEST(bearer(t.server.requestsTo(QStringLiteral("/rest/v1/cards")).last()), "lastBearer");
        // Every row sends exactly one refresh, and it carries the stored token r1.
        QCOMPARE(t.server.countOf("POST", QStringLiteral("/auth/v1/token")), 1);
        QCOMPARE(t.server.requestsTo(QStringLiteral("/auth/v1/token"))
                     .first()
                     .json()
                     .toObject()
                     .value(QStringLiteral("refresh_token"))
                     .toString(),
                 QStringLiteral("r1"));
        QCOMPARE(endedSpy.count(), ended ? 1 : 0);
        // The stored session is removed exactly when the session ended.
        QCOMPARE(t.storage.items.contains(t.sessionKey()), !ended);
    }

    // Without a session a 401 is the answer: there is nothing to refresh.
    void anonymousRefusalIsNotRetried()
    {
        TestBackend t;
        t.server.on("GET", QStringLiteral("/rest/v1/tier_policies"),
                    FakeResponse::json(401, QByteArray(R"({"message":"no"})")));
        const auto r = QCoro::waitFor(t.client->select(PostgrestQuery(QStringLiteral("tier_policies"))));
        QVERIFY(r.error().isHttp(401));
        // A single request: without a session, nothing is refreshed and the 401 is returned as it
        // came.
        QCOMPARE(t.server.requests().size(), 1);
    }

    void expiredSessionWithFailedRefreshIsNotSentAsAnonymous()
    {
        TestBackend t;
        // Expired a minute ago, so the old access token cannot be sent as a fallback.
        t.storeSession(QStringLiteral("old-access"), QStringLiteral("old-refresh"), -60);
        t.server.on("POST", QStringLiteral("/auth/v1/token"), FakeResponse::json(500, QByteArray("{}")));
        const auto r = QCoro::waitFor(t.client->select(PostgrestQuery(QStringLiteral("cards"))));
        QVERIFY(!r.ok());
        // The caller gets the refresh's 500, no cards request goes out, and the stored session
        // stays.
        QCOMPARE(r.error().httpStatus, 500);
        QCOMPARE(t.server.countOf("GET", QStringLiteral("/rest/v1/cards")), 0);
        QVERIFY(t.storage.items.contains(t.sessionKey()));
    }

    void unusableStoredSessionIsDiscarded()
    {
        TestBackend t;
        // This stored session has an access token and an expiry but no refresh token; session()
        // reports NoSession and deletes it from storage.
        t.storage.items.insert(t.sessionKey(), QByteArray(R"({"access_token":"a","expires_at":99999999999})"));
        const auto s = QCoro::waitFor(t.client->auth().session());
        QCOMPARE(s.error().kind, BackendError::Kind::NoSession);
        QVERIFY(!t.storage.items.contains(t.sessionKey()));
    }

    void verifyOtpStoresTheSessionUnderTheClientKey()
    {
        TestBackend t;
        t.server.on("POST", QStringLiteral("/auth/v1/verify"),
                    sessionAnswer(QStringLiteral("a1"), QStringLiteral("r1")));
        const auto s = QCoro::waitFor(t.client->auth().verifyOtp(QStringLiteral("hash-1")));
        QVERIFY(s.ok());
        const RecordedRequest req = t.server.requests().last();
        // verifyOtp posts type magiclink and the token hash, authenticated by the anon key.
        QCOMPARE(req.json().toObject(),
                 QJsonDocument::fromJson(R"({"type":"magiclink","token_hash":"hash-1"})").object());
        QCOMPARE(req.header("apikey"), QByteArray(TestBackend::kAnonKey));
        // Pins the storage key name used with this test backend.
        QCOMPARE(t.sessionKey(), QStringLiteral("sb-127-auth-token"));
        QVERIFY(t.storage.items.value(t.sessionKey()).contains("\"r1\""));

        t.server.on("POST", QStringLiteral("/auth/v1/verify"),
                    FakeResponse::json(
                        403, QByteArray(R"({"code":"otp_expired","message":"Email link is invalid or has expired"})")));
        // Reusing the hash fails, and the code comes from the 403 body.
        const auto used = QCoro::waitFor(t.client->auth().verifyOtp(QStringLiteral("hash-1")));
        QCOMPARE(used.error().code, QStringLiteral("otp_expired"));
    }

    void signOutRemovesTheLocalSessionWhateverTheAnswer_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("scopeText");
        QTest::addColumn<FakeResponse>("answer");
        // Local sign-out with an empty 204; global sign-out with a 500 or a dropped connection.
        QTest::newRow("local 204") << int(SignOutScope::Local) << "local" << FakeResponse::empty(204);
        QTest::newRow("global 500") << int(SignOutScope::Global) << "global"
                                    << FakeResponse::json(500, QByteArray("{}"));
        QTest::newRow("global closed") << int(SignOutScope::Global) << "global" << FakeResponse::closeConnection();
    }
    void signOutRemovesTheLocalSessionWhateverTheAnswer()
    {
        QFETCH(int, scope);
        QFETCH(FakeResponse, answer);
        TestBackend t;
        t.storeSession(QStringLiteral("a1"));
        t.server.on("POST", QStringLiteral("/auth/v1/logout"), answer);
        // signOut is awaited whatever the server answers, and the local session is removed in
        // every case.
        QCoro::waitFor(t.client->auth().signOut(static_cast<SignOutScope>(scope)));
        const RecordedRequest req = t.server.requests().last();
        QTEST(req.param(QStringLiteral("scope")), "scopeText");
        // The logout request still carries the user's token, with the chosen scope as a query
        // parameter.
        QCOMPARE(bearer(req), QByteArray("Bearer a1"));
        QVERIFY(!t.storage.items.contains(t.sessionKey()));
        QCOMPARE(QCoro::waitFor(t.client->auth().session()).error().kind, BackendError::Kind::NoSession);
    }

    void storageAndFunctions()
    {
        TestBackend t;
        t.storeSession(QStringLiteral("a1"));
        t.server.on("POST", QStringLiteral("/storage/v1/object/list/user-files"),
                    FakeResponse::json(200, QByteArray(R"([{"name":"x.png","id":"1"}])")));
        t.server.on("DELETE", QStringLiteral("/storage/v1/object/user-files"),
                    FakeResponse::json(200, QByteArray("[]")));
        t.server.on("POST", QStringLiteral("/functions/v1/pin-login"),
                    FakeResponse::json(200, QByteArray(R"({"success":false})")));

        // storageList posts the prefix in a JSON body and returns the parsed array.
        const auto listed
            = QCoro::waitFor(t.client->storageList(QStringLiteral("user-files"), QStringLiteral("uploads/u/c")));
        QCOMPARE(listed->size(), 1);
        const QJsonObject listBody = t.server.requests().last().json().toObject();
        QCOMPARE(listBody.value(QStringLiteral("prefix")).toString(), QStringLiteral("uploads/u/c"));

        // storageRemove sends the paths as a prefixes array in the body of a DELETE.
        QVERIFY(
            QCoro::waitFor(t.client->storageRemove(QStringLiteral("user-files"), {QStringLiteral("uploads/u/c/x.png")}))
                .ok());
        QCOMPARE(t.server.requests().last().json().toObject().value(QStringLiteral("prefixes")).toArray(),
                 QJsonArray {QStringLiteral("uploads/u/c/x.png")});

        // invokeFunction returns the raw answer bytes and signs the call with the user's token.
        const auto fn = QCoro::waitFor(t.client->invokeFunction(QStringLiteral("pin-login"), QByteArray(R"({"a":1})")));
        QCOMPARE(*fn, QByteArray(R"({"success":false})"));
        QCOMPARE(bearer(t.server.requests().last()), QByteArray("Bearer a1"));

        // The space and # in the object path are percent-encoded while its slashes are kept; the
        // address is built without any request.
        QCOMPARE(t.client->storagePublicUrl(QStringLiteral("user-files"), QStringLiteral("uploads/u/c/my file#1.png")),
                 t.server.url().toString()
                     + QStringLiteral("/storage/v1/object/public/user-files/uploads/u/c/my%20file%231.png"));
    }

    void configOverrides_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("rest");
        QTest::addColumn<bool>("error");
        // Without override options, the configuration stays empty and the positional arguments are
        // left untouched.
        QTest::newRow("none") << QStringList {QStringLiteral("ls")} << ""
                              << "" << QStringList {QStringLiteral("ls")} << false;
        QTest::newRow("separate") << QStringList {QStringLiteral("--backend-url"),
                                                  QStringLiteral("https://abc.example.co"),
                                                  QStringLiteral("--anon-key"), QStringLiteral("k"),
                                                  QStringLiteral("ls")}
                                  << "https://abc.example.co"
                                  << "k" << QStringList {QStringLiteral("ls")} << false;
        // The --option=value form is accepted.
        QTest::newRow("equals") << QStringList {QStringLiteral("--backend-url=http://127.0.0.1:1")}
                                << "http://127.0.0.1:1"
                                << "" << QStringList {} << false;
        // An option with no value fails at parsing, before applyOverrides is reached.
        QTest::newRow("missing value") << QStringList {QStringLiteral("--anon-key")} << ""
                                       << "" << QStringList {} << true;
        // An ftp address is refused, for the backend URL and for the site URL alike.
        QTest::newRow("not a url") << QStringList {QStringLiteral("--backend-url"), QStringLiteral("ftp://x")} << ""
                                   << "" << QStringList {} << true;
        QTest::newRow("site not http") << QStringList {QStringLiteral("--site-url=ftp://example.org")} << ""
                                       << "" << QStringList {} << true;
        // Options placed after the command name are still picked up, and only the command remains
        // positional.
        QTest::newRow("after the command")
            << QStringList {QStringLiteral("ls"), QStringLiteral("--anon-key"), QStringLiteral("k")} << ""
            << "k" << QStringList {QStringLiteral("ls")} << false;
    }
    void configOverrides()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, url);
        QFETCH(QString, key);
        QFETCH(bool, error);
        BackendConfig c;
        QCommandLineParser parser;
        BackendConfig::addOverrideOptions(parser);
        // QCommandLineParser::parse treats the first item as the program name, so a name is placed
        // before the arguments.
        const bool parsed = parser.parse(QStringList {QStringLiteral("corvane")} + args);
        // An empty text means success; the error comes from the parser when parsing failed, and
        // from applyOverrides otherwise.
        const QString err = parsed ? c.applyOverrides(parser) : parser.errorText();
        QCOMPARE(!err.isEmpty(), error);
        if (error) {
            QVERIFY(c.projectUrl.isEmpty());  // nothing taken from a refused command line
            return;
        }
        QTEST(parser.positionalArguments(), "rest");
        QCOMPARE(c.projectUrl.toString(), url);
        QCOMPARE(c.anonKey, key);
    }
};

QTEST_GUILESS_MAIN(TestBackendClient)
#include "tst_backendclient.moc"
