/*
 * Runs two end-to-end session cases against the running localbase. The first covers sign-in, then
 * a restore by a second client that shares the stored session items, then a forced token refresh,
 * then a global sign-out whose effect reaches the first client. The second covers login refusals
 * and the PIN lockout shared by verifyPin and login.
 */
#include "localbaseenv.h"
#include "common/appsettings.h"
#include "session/authservice.h"
#include "session/sessionstore.h"

#include <QTemporaryDir>
#include <QtTest>

// Sign-in, restore and PIN re-check against the running localbase.
class TestE2eSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void demoUserSignsInRestoresAndSignsOut()
    {
        REQUIRE_LOCALBASE(env);
        QTemporaryDir dir;
        AppSettings settings(dir.path());
        LocalbaseClient lb(env);
        SessionStore store(AuthService(lb.client.get(), &settings), &settings, &lb.quickLogin);
        // The username is padded with spaces. The username check below shows that sign-in still
        // yields the plain demo user.
        QVERIFY2(QCoro::waitFor(store.signIn(QLatin1Char(' ') + env.demoUser + QLatin1Char(' '), env.demoPin)),
                 qPrintable(store.errorMessageText()));
        QCOMPARE(store.user()->username, env.demoUser);
        QVERIFY(store.user()->email.has_value());

        // Another process with the same keychain finds the session and the row.
        LocalbaseClient again(env);
        // Copying the stored items acts as a second process reading the same keychain.
        again.storage.items = lb.storage.items;
        SessionStore restored(AuthService(again.client.get(), &settings), &settings, &again.quickLogin);
        QCoro::waitFor(restored.restore());
        QVERIFY(restored.isSignedIn());
        QCOMPARE(restored.user()->id, store.user()->id);

        // A forced refresh rotates the refresh token and still serves.
        again.client->auth().setClock([] { return QDateTime::currentSecsSinceEpoch() + 3590; });
        const auto refreshed = QCoro::waitFor(again.client->auth().session());
        QVERIFY(refreshed.ok());
        QVERIFY(again.storage.items.first() != lb.storage.items.first());

        // Signing out clears this client's stored items. The checks that follow show it also ends
        // the first client's session on the server.
        QCoro::waitFor(restored.signOut());
        QVERIFY(again.storage.items.isEmpty());
        // Global sign-out ended the first process's session on the server too: its
        // next refresh is refused and its stored session goes.
        lb.client->auth().setClock([] { return QDateTime::currentSecsSinceEpoch() + 3590; });
        // With the same clock shift, the first client's refresh is refused, and its stored session
        // is removed.
        QVERIFY(!QCoro::waitFor(lb.client->auth().session()).ok());
        QVERIFY(lb.storage.items.isEmpty());
    }

    void refusalsAndPinRecheck()
    {
        REQUIRE_LOCALBASE(env);
        QTemporaryDir dir;
        AppSettings settings(dir.path());
        const QString name = LocalbaseEnv::uniqueUsername(QStringLiteral("pin"));
        // addUser returns an empty value on failure, so a non-empty result means the user exists.
        QVERIFY(!env.addUser(name, QStringLiteral("2468")).isEmpty());
        LocalbaseClient lb(env);
        AuthService auth(lb.client.get(), &settings);

        // Appending "x" gives a name that does not exist.
        const LoginResult unknown = QCoro::waitFor(auth.login(name + QStringLiteral("x"), QStringLiteral("2468")));
        QCOMPARE(unknown.code, QStringLiteral("user_not_found"));
        QCOMPARE(unknown.message, QStringLiteral("존재하지 않는 아이디입니다"));

        const LoginResult wrong = QCoro::waitFor(auth.login(name, QStringLiteral("1111")));
        QCOMPARE(wrong.code, QStringLiteral("invalid_pin"));
        // The first wrong PIN leaves 2 attempts, so three wrong entries in a row are allowed.
        QCOMPARE(wrong.message, QStringLiteral("PIN이 일치하지 않습니다 (남은 시도 2회)"));

        const LoginResult ok = QCoro::waitFor(auth.login(name, QStringLiteral("2468")));
        QVERIFY2(ok.isSuccess, qPrintable(ok.message));

        // After the successful login, the first wrong check again reports 2 remaining attempts.
        QCOMPARE(QCoro::waitFor(auth.verifyPin(QStringLiteral("2468"))), PinVerifyOutcome::verified());
        const PinVerifyOutcome w1 = QCoro::waitFor(auth.verifyPin(QStringLiteral("0000")));
        QCOMPARE(w1.kind, PinVerifyOutcome::Kind::Wrong);
        QCOMPARE(w1.remainingAttempts, 2);
        QCoro::waitFor(auth.verifyPin(QStringLiteral("0000")));
        // The third wrong entry may be reported as Wrong or as Locked. Only the next check, made
        // with the right PIN, confirms the lock.
        const PinVerifyOutcome third = QCoro::waitFor(auth.verifyPin(QStringLiteral("0000")));
        // The third wrong entry locks: from then on even the right PIN is refused for 30 minutes.
        QVERIFY(third.kind == PinVerifyOutcome::Kind::Locked || third.kind == PinVerifyOutcome::Kind::Wrong);
        const PinVerifyOutcome locked = QCoro::waitFor(auth.verifyPin(QStringLiteral("2468")));
        QCOMPARE(locked.kind, PinVerifyOutcome::Kind::Locked);
        // The range allows the reported minutes to fall from 30 to 29 while the checks run.
        QVERIFY(locked.remainingMinutes >= 29 && locked.remainingMinutes <= 30);

        // The lock also refuses a login with the correct PIN.
        const LoginResult lockedLogin = QCoro::waitFor(auth.login(name, QStringLiteral("2468")));
        QCOMPARE(lockedLogin.code, QStringLiteral("pin_locked"));
    }
};

QTEST_GUILESS_MAIN(TestE2eSession)
#include "tst_e2e_session.moc"
