/*
 * Drives SessionStore against a TestBackend whose fake server, settings and keyrings let each test
 * script the replies and then inspect what was stored, sent and emitted. Each test builds a store,
 * often through Fixture. It registers canned responses with server.on before the call that needs
 * them. It then waits on the store's coroutines with QCoro::waitFor, so every check runs after the
 * asynchronous work has finished. The cases cover restoring a stored session, PIN sign-in and its
 * messages, the biometric offer, sign-out, and the server ending a session, including which user
 * change counts as a switch.
 */
#include "common/appsettings.h"
#include "session/sessionstore.h"
#include "testbackend.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// Path of the PIN login function. answerLogin and the failure test register their replies on it,
// and the session-ended test reads back the requests sent to it.
const QString kLogin = QStringLiteral("/functions/v1/pin-login");
// User row as the users table returns it. Restore reads it from /rest/v1/users and the login reply
// embeds it, so its username, id and tier are what end up in the settings.
const QByteArray kUserRow
    = R"({"id":"0b6c7f1e-8c3a-4a51-9d0e-3f5a2b1c4d6e","username":"Kim","tier":"pro","email":"kim@example.com"})";

// A second row with a different id and username, used to tell another user signing in from the
// same one after a session ended.
const QByteArray kOtherUserRow
    = R"({"id":"7d1e2f3a-4b5c-4d6e-8f90-a1b2c3d4e5f6","username":"Lee","tier":"free","email":"lee@example.com"})";

// Scripts a full successful sign-in. The login function succeeds with the given row, then
// /auth/v1/verify answers with a session holding access token a1 and refresh token r1 that expires
// 3600 seconds after now.
void answerLogin(TestBackend &t, const QByteArray &userRow = kUserRow)
{
    // The row is spliced into the reply as raw JSON, so any row passed in must itself be a valid
    // JSON object.
    t.server.on("POST", kLogin,
                FakeResponse::json(200, QByteArray(R"({"success":true,"tokenHash":"th","user":)") + userRow + "}"));
    t.server.on("POST", QStringLiteral("/auth/v1/verify"),
                FakeResponse::json(200,
                                   TestBackend::sessionJson(QStringLiteral("a1"), QStringLiteral("r1"),
                                                            QDateTime::currentSecsSinceEpoch() + 3600)));
}

// Owns a backend and a store built on it. The store is declared after t, so it is destroyed first,
// before the settings, client and keyring it was given pointers to.
struct Fixture {
    TestBackend t;
    std::unique_ptr<SessionStore> store;
    // An empty BiometricAvailability is the default. biometricOffer passes a callable returning
    // true to make biometrics available.
    explicit Fixture(SessionStore::BiometricAvailability biometric = {})
    {
        store = std::make_unique<SessionStore>(AuthService(t.client.get(), t.settings.get()), t.settings.get(),
                                               &t.quickLogin, std::move(biometric));
    }
    // Reads from the standard settings; shared reads from the shared settings, where the user id
    // and tier go.
    QVariant value(const char *key) { return t.settings->standard().value(QLatin1String(key)); }
    QVariant shared(const char *key) { return t.settings->shared()->value(QLatin1String(key)); }
};
}  // namespace

class TestSessionStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Constructing the store only reads settings. It starts in the restoring state and sends
    // nothing to the server until restore is called.
    void creationReadsFlagsAndTouchesNoNetwork()
    {
        TestBackend t;
        t.settings->standard().setValue(QStringLiteral("cv.hasSeenWelcome"), true);
        SessionStore store(AuthService(t.client.get(), t.settings.get()), t.settings.get(), &t.quickLogin);
        QVERIFY(store.isRestoringSession());
        QVERIFY(!store.isLoading());
        QVERIFY(!store.isSignedIn());
        QVERIFY(store.hasSeenWelcome());
        QVERIFY(!store.biometricEnrolled());
        QVERIFY(t.server.requests().isEmpty());
    }

    // With nothing stored, restore leaves the restoring state and signs no one in.
    void restoreWithoutSessionEndsRestoring()
    {
        Fixture f;
        QSignalSpy restoring(f.store.get(), &SessionStore::isRestoringSessionChanged);
        QCoro::waitFor(f.store->restore());
        QVERIFY(!f.store->isRestoringSession());
        QVERIFY(!f.store->isSignedIn());
        // Exactly one change: the flag goes from true to false and is not toggled again.
        QCOMPARE(restoring.count(), 1);
    }

    void restorePublishesTheRow()
    {
        Fixture f;
        // Puts a session in the test keyring, so restore finds it and then fetches the user row.
        f.t.storeSession();
        f.t.server.on("GET", QStringLiteral("/rest/v1/users"), FakeResponse::json(200, kUserRow));
        QCoro::waitFor(f.store->restore());
        QCOMPARE(f.store->user()->username, QStringLiteral("Kim"));
        // Restore writes the row's username to the standard settings, and the row's id and tier to
        // the shared ones.
        QCOMPARE(f.value("cv.lastUsername").toString(), QStringLiteral("Kim"));
        QCOMPARE(f.shared("cv.shared.userId").toString(), QStringLiteral("0b6c7f1e-8c3a-4a51-9d0e-3f5a2b1c4d6e"));
        QCOMPARE(f.shared("cv.shared.tier").toString(), QStringLiteral("pro"));

        // A second restore while signed in asks nothing.
        const int before = f.t.server.requests().size();
        // The store is already signed in, so the request count must not grow.
        QCoro::waitFor(f.store->restore());
        QCOMPARE(f.t.server.requests().size(), before);
    }

    // A keyring that cannot be read yet at login is no signed-out user: the
    // session comes back once the keyring answers, without a new sign-in.
    void sessionRestoredOnceTheKeyringAnswers()
    {
        Fixture f;
        f.t.storeSession();
        f.t.server.on("GET", QStringLiteral("/rest/v1/users"), FakeResponse::json(200, kUserRow));
        // Every keyring read fails until failRetrieve is reset below.
        f.t.storage.failRetrieve = KeychainError {2};
        // A single short retry interval keeps the wait after the keyring recovers brief.
        f.store->setRestoreRetryIntervals({10});
        QCoro::waitFor(f.store->restore());
        QVERIFY(!f.store->isRestoringSession());  // the form shows meanwhile
        QVERIFY(!f.store->isSignedIn());
        // A direct read reports the keychain error kind, so the failure is a keyring error and not
        // an absent session.
        const auto failed = QCoro::waitFor(f.t.client->auth().session());
        QCOMPARE(failed.error().kind, BackendError::Kind::Keychain);
        QVERIFY(f.t.storage.items.contains(f.t.sessionKey()));  // a failed read removed nothing

        QSignalSpy user(f.store.get(), &SessionStore::userChanged);
        f.t.storage.failRetrieve.reset();
        // The retry scheduled by the store succeeds once reads work again; the spy allows up to
        // ten seconds for userChanged.
        QVERIFY(user.wait(10'000));
        QCOMPARE(f.store->user()->username, QStringLiteral("Kim"));
    }

    // Without the retry (the terminal client), the next request reads again.
    void theNextRequestReadsTheKeyringAgain()
    {
        // The client is used here without a SessionStore, so no retry is scheduled. Recovery
        // depends on each session() call reading the keyring afresh.
        TestBackend t;
        t.storeSession(QStringLiteral("access-9"));
        t.storage.failRetrieve = KeychainError {2};
        QVERIFY(!QCoro::waitFor(t.client->auth().session()));
        // The flag is set by the failed read and cleared by the next successful one.
        QVERIFY(t.client->auth().isStorageUnreadable());
        t.storage.failRetrieve.reset();
        const auto session = QCoro::waitFor(t.client->auth().session());
        QVERIFY(session);
        QCOMPARE(session->accessToken, QStringLiteral("access-9"));
        QVERIFY(!t.client->auth().isStorageUnreadable());
    }

    void signInSuccess()
    {
        Fixture f;
        answerLogin(f.t);
        // A pending proof-session flag set before sign-in must be removed by the successful
        // sign-in.
        f.t.settings->standard().setValue(QStringLiteral("cv.proofSessionPending"), true);
        QSignalSpy loading(f.store.get(), &SessionStore::isLoadingChanged);
        // The username carries spaces and a newline to check that it is trimmed before use.
        QVERIFY(QCoro::waitFor(f.store->signIn(QStringLiteral("  kim \n"), QStringLiteral("1234"))));
        QVERIFY(f.store->isSignedIn());
        QCOMPARE(loading.count(), 2);  // on, then off
        QVERIFY(!f.store->isLoading());
        QVERIFY(!f.store->lastLoginFailureCode());
        // The name as typed (trimmed), not the row's spelling.
        QCOMPARE(f.value("cv.lastUsername").toString(), QStringLiteral("kim"));
        QVERIFY(!f.t.settings->standard().contains(QStringLiteral("cv.proofSessionPending")));
        QCOMPARE(f.shared("cv.shared.tier").toString(), QStringLiteral("pro"));
        // The PIN is kept nowhere: not in the settings files, not in the stored session.
        for (QSettings *s : {&f.t.settings->standard(), f.t.settings->shared()}) {
            // Each settings store is flushed before its file is read; otherwise values still held
            // in memory would be missed.
            s->sync();
            QFile file(s->fileName());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(!file.readAll().contains("1234"));
        }
        // The keyring item holding the session is checked for the PIN as well.
        QVERIFY(!f.t.storage.items.value(f.t.sessionKey()).contains("1234"));
    }

    void failedSignInKeepsMessageUntilTheNextStarts()
    {
        Fixture f;
        // Two login replies are served in order. The second is held back, so the test can observe
        // the store while that request is in flight.
        f.t.server.on(
            "POST", kLogin,
            QList<FakeResponse> {
                FakeResponse::json(200, QByteArray(R"({"success":false,"code":"invalid_pin","remainingAttempts":2})")),
                FakeResponse::json(200, QByteArray(R"({"success":false,"code":"user_not_found"})")).heldBack()});
        QVERIFY(!QCoro::waitFor(f.store->signIn(QStringLiteral("kim"), QStringLiteral("1111"))));
        // The message for invalid_pin includes remainingAttempts from the reply, here 2.
        QCOMPARE(f.store->errorMessageText(), QStringLiteral("PIN이 일치하지 않습니다 (남은 시도 2회)"));
        QCOMPARE(f.store->lastLoginFailureCode().value_or(QString()), QStringLiteral("invalid_pin"));
        QVERIFY(!f.store->isLoading());
        // A failed sign-in does not record the username.
        QVERIFY(!f.t.settings->standard().contains(QStringLiteral("cv.lastUsername")));

        // The next sign-in clears the message as soon as it starts.
        QSignalSpy cleared(f.store.get(), &SessionStore::errorMessageChanged);
        auto next = f.store->signIn(QStringLiteral("kim"), QStringLiteral("2222"));
        // errorMessageChanged fires as soon as signIn is called, before any reply arrives, so the
        // old message is gone while loading.
        QCOMPARE(cleared.count(), 1);
        QVERIFY(!f.store->errorMessage());
        QVERIFY(f.store->isLoading());
        // QTRY_COMPARE runs the event loop until the request reaches the server and is held;
        // loading stays on until it is released.
        QTRY_COMPARE(f.t.server.heldCount(), 1);
        QVERIFY(f.store->isLoading());
        QVERIFY(f.t.server.release());
        // Releasing lets the second reply through, and its message replaces the cleared one.
        QVERIFY(!QCoro::waitFor(std::move(next)));
        QCOMPARE(f.store->errorMessageText(), QStringLiteral("존재하지 않는 아이디입니다"));
    }

    void biometricOffer_data()
    {
        // Each row gives: whether biometrics are available, whether the user declined before,
        // whether the sign-in asks to suppress the offer, and whether an offer is expected. Only
        // an available device with no decline and no suppression expects one.
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("declined");
        QTest::addColumn<bool>("suppress");
        QTest::addColumn<bool>("offered");
        QTest::newRow("this desktop: never") << false << false << false << false;
        QTest::newRow("available") << true << false << false << true;
        QTest::newRow("declined before") << true << true << false << false;
        QTest::newRow("suppressed") << true << false << true << false;
    }
    void biometricOffer()
    {
        QFETCH(bool, available);
        QFETCH(bool, declined);
        QFETCH(bool, suppress);
        QFETCH(bool, offered);
        // A null availability callable stands for a machine without biometrics.
        Fixture f(available ? SessionStore::BiometricAvailability([] { return true; }) : nullptr);
        answerLogin(f.t);
        if (declined)
            f.t.settings->standard().setValue(QStringLiteral("cv.biometricDeclined"), true);
        QVERIFY(QCoro::waitFor(f.store->signIn(QStringLiteral("kim"), QStringLiteral("1234"), suppress)));
        QCOMPARE(f.store->pendingBiometricOffer(), offered);
        // A PIN is held for enrolment exactly when the offer is pending.
        QCOMPARE(f.store->pendingEnrollPin().has_value(), offered);
        if (offered) {
            // Declining clears the pending username and PIN and records the decline in the
            // settings.
            f.store->declineBiometricOffer();
            QVERIFY(!f.store->pendingBiometricOffer());
            QVERIFY(!f.store->pendingEnrollUsername() && !f.store->pendingEnrollPin());
            QVERIFY(f.value("cv.biometricDeclined").toBool());
        }
    }

    // The credential goes only when an enrolment is recorded, and only from
    // the quick-login keyring: the session's own item stays.
    void earlierEnrolmentIsForgotten_data()
    {
        QTest::addColumn<bool>("enrolled");
        QTest::newRow("enrolled") << true;
        QTest::newRow("none recorded") << false;
    }
    void earlierEnrolmentIsForgotten()
    {
        QFETCH(bool, enrolled);
        TestBackend t;
        t.storeSession();
        // Whether the settings record an enrolment before the store is created.
        t.settings->standard().setValue(QStringLiteral("cv.biometricEnrolled"), enrolled);
        // The credential item is planted in the quick-login keyring in both rows; only the
        // enrolled row expects it removed.
        t.quickLogin.items.insert(SessionStore::quickLoginCredentialKey(), "left by an earlier enrolment");
        SessionStore store(AuthService(t.client.get(), t.settings.get()), t.settings.get(), &t.quickLogin);
        QSignalSpy changed(&store, &SessionStore::biometricEnrolledChanged);
        store.forgetEarlierEnrolment();
        // The check uses the literal key credential. The row with no recorded enrolment passes
        // only if quickLoginCredentialKey() returned that same string when the item was inserted.
        QCOMPARE(t.quickLogin.items.contains(QStringLiteral("credential")), !enrolled);
        QVERIFY(t.storage.items.contains(t.sessionKey()));
        QVERIFY(!store.biometricEnrolled());
        QVERIFY(!t.settings->standard().value(QStringLiteral("cv.biometricEnrolled")).toBool());
        // biometricEnrolledChanged fires only when the flag actually goes from true to false.
        QCOMPARE(changed.size(), enrolled ? 1 : 0);
    }

    void signOutWithoutNetworkStillSignsOut()
    {
        Fixture f;
        answerLogin(f.t);
        QVERIFY(QCoro::waitFor(f.store->signIn(QStringLiteral("kim"), QStringLiteral("1234"))));
        // The logout connection is closed, so the server call fails; the store must still clear
        // its local state.
        f.t.server.on("POST", QStringLiteral("/auth/v1/logout"), FakeResponse::closeConnection());
        QCoro::waitFor(f.store->signOut());
        // The logout is sent with scope global.
        QCOMPARE(f.t.server.requests().last().param(QStringLiteral("scope")), QStringLiteral("global"));
        QVERIFY(!f.store->isSignedIn());
        QVERIFY(!f.store->errorMessage());
        QVERIFY(f.store->biometricAutoTriggerSuppressed());
        QVERIFY(!f.t.settings->shared()->contains(QStringLiteral("cv.shared.userId")));
        QVERIFY(!f.t.settings->shared()->contains(QStringLiteral("cv.shared.tier")));
        // The last username is kept across sign-out, unlike the shared user id and tier.
        QCOMPARE(f.value("cv.lastUsername").toString(), QStringLiteral("kim"));
        // The session's keyring item is removed.
        QVERIFY(!f.t.storage.items.contains(f.t.sessionKey()));
    }

    // Only a signed-in user leaving is a switch: a restored session or a
    // first sign-in keeps what was gathered while nobody was signed in.
    void onlyASignedInUserLeavingIsASwitch()
    {
        Fixture f;
        QSignalSpy switched(f.store.get(), &SessionStore::userSwitched);
        f.t.storeSession();
        f.t.server.on("GET", QStringLiteral("/rest/v1/users"), FakeResponse::json(200, kUserRow));
        QCoro::waitFor(f.store->restore());
        QVERIFY(f.store->isSignedIn());
        // Restoring from the keyring emits no userSwitched.
        QCOMPARE(switched.count(), 0);
        f.t.server.on("POST", QStringLiteral("/auth/v1/logout"), FakeResponse::empty(204));
        QCoro::waitFor(f.store->signOut());
        // Signing out the restored user is the one switch.
        QCOMPARE(switched.count(), 1);
        answerLogin(f.t);
        QVERIFY(QCoro::waitFor(f.store->signIn(QStringLiteral("kim"), QStringLiteral("1234"))));
        // The first sign-in that follows adds no switch.
        QCOMPARE(switched.count(), 1);
    }

    // Signed out everywhere on another device: the next refusal signs out
    // here as the sign-out does, and the form says the session ended. A
    // stored session the server no longer knows at launch says the same.
    void aSessionTheServerEndedSignsOutAndSaysSo_data()
    {
        QTest::addColumn<bool>("signedInFirst");
        QTest::newRow("while signed in") << true;
        QTest::newRow("at launch") << false;
    }
    void aSessionTheServerEndedSignsOutAndSaysSo()
    {
        QFETCH(bool, signedInFirst);
        Fixture f;
        f.t.server.on("GET", QStringLiteral("/rest/v1/users"), FakeResponse::json(200, kUserRow));
        // Every token refresh is refused with refresh_token_not_found. The test expects this
        // refusal to end the session.
        f.t.server.on("POST", QStringLiteral("/auth/v1/token"),
                      FakeResponse::json(
                          400, QByteArray(R"({"code":"refresh_token_not_found","message":"Invalid Refresh Token"})")));
        QSignalSpy switched(f.store.get(), &SessionStore::userSwitched);
        QSignalSpy replaced(f.store.get(), &SessionStore::userReplacedAfterSessionEnded);
        if (signedInFirst) {
            f.t.storeSession();
            QCoro::waitFor(f.store->restore());
            QVERIFY(f.store->isSignedIn());
            // With the token endpoint refusing, this 401 ends in a SessionEnded error, and the
            // store reacts by signing out.
            f.t.server.on("GET", QStringLiteral("/rest/v1/cards"),
                          FakeResponse::json(401, QByteArray(R"({"code":"PGRST303","message":"JWT expired"})")));
            const auto cards = QCoro::waitFor(f.t.client->select(PostgrestQuery(QStringLiteral("cards"))));
            QCOMPARE(cards.error().kind, BackendError::Kind::SessionEnded);
        } else {
            // Stored with a third argument of -60. With the token endpoint refusing, restore must
            // end signed out.
            f.t.storeSession(QStringLiteral("access-1"), QStringLiteral("refresh-1"), -60);
            QCoro::waitFor(f.store->restore());
        }
        QVERIFY(!f.store->isSignedIn());
        // Not a switch yet: what the user left waiting stays for them.
        QCOMPARE(switched.count(), 0);
        QCOMPARE(f.store->errorMessageText(), QString::fromUtf8("로그인 세션이 끝났습니다. 다시 로그인해 주세요."));
        // The biometric auto-trigger is suppressed here, as after a user's own sign-out.
        QVERIFY(f.store->biometricAutoTriggerSuppressed());
        QVERIFY(!f.t.settings->shared()->contains(QStringLiteral("cv.shared.userId")));
        QVERIFY(!f.t.storage.items.contains(f.t.sessionKey()));

        // Signing in again works and takes the line away.
        answerLogin(f.t);
        QVERIFY(QCoro::waitFor(f.store->signIn(QStringLiteral("kim"), QStringLiteral("1234"))));
        QVERIFY(!f.store->errorMessage());
        // The new login request carries the anon key as its bearer, not the ended session's token.
        QCOMPARE(f.t.server.requestsTo(kLogin).last().header("authorization"),
                 QByteArray("Bearer ") + TestBackend::kAnonKey);
        QCOMPARE(switched.count(), 0);
        // The same row signs in again, so nothing is reported as replaced.
        QCOMPARE(replaced.count(), 0);
    }

    // After the server ended a user's session, the next sign-in decides:
    // the same user keeps what they left, another user replaces them. The
    // decision is made once; later sign-outs are ordinary switches.
    void whoSignsInAfterASessionEndedDecides_data()
    {
        // The row the next login returns, and how many userReplacedAfterSessionEnded emissions it
        // should cause.
        QTest::addColumn<QByteArray>("nextUser");
        QTest::addColumn<int>("replacedCount");
        QTest::newRow("the same user") << kUserRow << 0;
        QTest::newRow("another user") << kOtherUserRow << 1;
    }
    void whoSignsInAfterASessionEndedDecides()
    {
        QFETCH(QByteArray, nextUser);
        QFETCH(int, replacedCount);
        Fixture f;
        f.t.server.on("GET", QStringLiteral("/rest/v1/users"), FakeResponse::json(200, kUserRow));
        // Refusals here use session_not_found, a second code the store must treat as an ended
        // session.
        f.t.server.on(
            "POST", QStringLiteral("/auth/v1/token"),
            FakeResponse::json(400, QByteArray(R"({"code":"session_not_found","message":"Session not found"})")));
        f.t.storeSession();
        QCoro::waitFor(f.store->restore());
        QVERIFY(f.store->isSignedIn());
        QSignalSpy switched(f.store.get(), &SessionStore::userSwitched);
        QSignalSpy replaced(f.store.get(), &SessionStore::userReplacedAfterSessionEnded);
        f.t.server.on("GET", QStringLiteral("/rest/v1/cards"),
                      FakeResponse::json(401, QByteArray(R"({"code":"PGRST303","message":"JWT expired"})")));
        (void)QCoro::waitFor(f.t.client->select(PostgrestQuery(QStringLiteral("cards"))));
        QVERIFY(!f.store->isSignedIn());

        answerLogin(f.t, nextUser);
        // The typed name matches neither row, so only the returned row can tell the same user from
        // another.
        QVERIFY(QCoro::waitFor(f.store->signIn(QStringLiteral("someone"), QStringLiteral("1234"))));
        QCOMPARE(switched.count(), 0);
        // replaced fires once, and only for the other row; userSwitched stays at zero in both
        // rows.
        QCOMPARE(replaced.count(), replacedCount);

        f.t.server.on("POST", QStringLiteral("/auth/v1/logout"), FakeResponse::empty(204));
        QCoro::waitFor(f.store->signOut());
        // The later sign-out is an ordinary switch and does not emit replaced again.
        QCOMPARE(switched.count(), 1);
        QCOMPARE(replaced.count(), replacedCount);
    }
};

// Uses a core application without a GUI, since the store and the fakes need only the event loop.
QTEST_GUILESS_MAIN(TestSessionStore)
#include "tst_sessionstore.moc"
