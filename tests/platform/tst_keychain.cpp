/*
 * Tests SecretServiceSessionStorage against the Secret Service on the test's D-Bus session, under
 * a random service name per run. Each storage call returns a coroutine that QCoro::waitFor runs to
 * completion. Errors come back as an optional KeychainError, where empty means success and a
 * missing item is neither a value nor an error. The other cases check that a BackendClient's
 * session outlives the client that stored it, and that removing the quick-login credential deletes
 * an item written straight through QtKeychain.
 */
#include "backend/backendclient.h"
#include "platform/secretservicesessionstorage.h"
#include "session/sessionstore.h"
#include "testbackend.h"

#include <QNetworkAccessManager>
#include <QUuid>
#include <QtTest>
#include <qt6keychain/keychain.h>

// Runs against the real Secret Service of the private D-Bus session that the
// test harness starts; skips when there is none.
class TestKeychain : public QObject {
    Q_OBJECT

    QString m_service;

private Q_SLOTS:
    void initTestCase()
    {
        // Only the environment variable is checked here; whether a Secret Service answers on that
        // bus shows up in the tests themselves.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("no D-Bus session (run the tests through scripts/test.sh)");
        // Items of this run only, so a real keyring is never touched.
        m_service = QStringLiteral("io.corvane.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    void storeReplacesRetrieveAndRemove()
    {
        SecretServiceSessionStorage storage(m_service);
        const QString key = QStringLiteral("sb-127-auth-token");

        // A missing item must come back with no value and no error, distinct from a failed read.
        const KeychainRead missing = QCoro::waitFor(storage.retrieve(key));
        QVERIFY(!missing.value);
        QVERIFY(!missing.error);
        QVERIFY(!QCoro::waitFor(storage.remove(key)));  // removing nothing is success

        QVERIFY(!QCoro::waitFor(storage.store(key, QByteArray("first"))));
        // The 12-byte value holds an embedded NUL and replaces "first", so binary data and
        // overwriting are both checked.
        QVERIFY(!QCoro::waitFor(storage.store(key, QByteArray("second\0bytes", 12))));
        const KeychainRead read = QCoro::waitFor(storage.retrieve(key));
        QVERIFY(!read.error);
        QCOMPARE(read.value.value_or(QByteArray()), QByteArray("second\0bytes", 12));

        QVERIFY(!QCoro::waitFor(storage.remove(key)));
        QVERIFY(!QCoro::waitFor(storage.retrieve(key)).value);
    }

    void sessionSurvivesARestartOfTheClient()
    {
        FakeServer server;
        BackendConfig config;
        config.projectUrl = server.url();
        config.anonKey = QStringLiteral("anon");
        // The session expires an hour ahead, so the kept access token is still current when the
        // second client uses it.
        server.on(
            "POST", QStringLiteral("/auth/v1/verify"),
            FakeResponse::json(200,
                               TestBackend::sessionJson(QStringLiteral("kept-access"), QStringLiteral("kept-refresh"),
                                                        QDateTime::currentSecsSinceEpoch() + 3600)));
        server.on("GET", QStringLiteral("/rest/v1/cards"), FakeResponse::json(200, QByteArray("[]")));
        // Parented to the test object, so it outlives both clients built below.
        auto *network = new QNetworkAccessManager(this);
        {
            SecretServiceSessionStorage storage(m_service);
            BackendClient first(config, network, &storage);
            // Leaving this block destroys the first client and its storage, so only the keychain
            // carries the session on.
            QVERIFY(QCoro::waitFor(first.auth().verifyOtp(QStringLiteral("h"))).ok());
        }
        // A new process: new client, new storage object, same keychain.
        SecretServiceSessionStorage storage(m_service);
        BackendClient second(config, network, &storage);
        QVERIFY(QCoro::waitFor(second.select(PostgrestQuery(QStringLiteral("cards")))).ok());
        // The second client's request must carry the access token that the first client stored.
        QCOMPARE(server.requests().last().header("authorization"), QByteArray("Bearer kept-access"));

        server.on("POST", QStringLiteral("/auth/v1/logout"), FakeResponse::empty(204));
        QCoro::waitFor(second.auth().signOut(SignOutScope::Local));
        // A local sign-out must delete the stored session from the keychain.
        QVERIFY(!QCoro::waitFor(storage.retrieve(config.sessionStorageKey())).value);
    }

    void quickLoginCredentialIsDeleted()
    {
        // The keyring the programs give the session store for it.
        SecretServiceSessionStorage quickLogin(SecretServiceSessionStorage::quickLoginService());
        // Nothing there: nothing happens, nothing is reported.
        QVERIFY(!QCoro::waitFor(quickLogin.remove(SessionStore::quickLoginCredentialKey())));

        // This job deletes itself after finishing (QtKeychain's default), so it is not used after
        // the wait.
        auto *write = new QKeychain::WritePasswordJob(QStringLiteral("io.corvane.quicklogin"));
        write->setKey(QStringLiteral("credential"));
        write->setTextData(QStringLiteral("left by an earlier enrolment"));
        QSignalSpy written(write, &QKeychain::Job::finished);
        write->start();
        QVERIFY(written.wait());

        QVERIFY(!QCoro::waitFor(quickLogin.remove(SessionStore::quickLoginCredentialKey())));
        auto *read = new QKeychain::ReadPasswordJob(QStringLiteral("io.corvane.quicklogin"), this);
        // Auto-delete is off so that error() can still be read after finished; the test object
        // owns the job.
        read->setAutoDelete(false);
        read->setKey(QStringLiteral("credential"));
        QSignalSpy done(read, &QKeychain::Job::finished);
        read->start();
        QVERIFY(done.wait());
        // EntryNotFound shows that the remove through SessionStore's key deleted the item written
        // above.
        QCOMPARE(read->error(), QKeychain::EntryNotFound);
    }
};

QTEST_GUILESS_MAIN(TestKeychain)
#include "tst_keychain.moc"
