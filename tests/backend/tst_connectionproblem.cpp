/*
 * Checks the text sign-in failures produce. The ConnectionProblem texts must name the cause and
 * the command to run. AuthService::login is then driven against a FakeServer reply, a closed
 * loopback port, or a MemorySessionStorage set to fail reading the keyring, and the message
 * returned is compared with the one expected for that case. A server error or an unrelated 401
 * keeps AuthService::generalLoginFailure. Finally, a refused connection maps to the local-server
 * text only when the configured URL is local.
 */
#include "backend/backendclient.h"
#include "backend/connectionproblem.h"
#include "common/appsettings.h"
#include "fakeserver.h"
#include "memorysessionstorage.h"
#include "session/authservice.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <qcoro/qcorotask.h>

// The sign-in failures that waiting would not cure are said with their cause
// and what to do, in both programs (they share the sign-in service).
namespace {
// A loopback port where nothing listens.
QUrl closedLocalPort()
{
    // Lets the system pick a free loopback port and reads its number. The probe closes when the
    // function returns, leaving a port where nothing listens.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));
}
}  // namespace

class TestConnectionProblem : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theTextsNameTheCause()
    {
        // The local-server text must name the serve command and the systemctl command that starts
        // the user service.
        const QString down = ConnectionProblem::localServerUnreachable();
        QVERIFY(down.contains(QStringLiteral("로컬 서버")));
        QVERIFY(down.contains(QStringLiteral("localbase serve")));
        QVERIFY(down.contains(QStringLiteral("systemctl --user start corvane-localbase")));
        QVERIFY(ConnectionProblem::keyRefused().contains(QStringLiteral("서버 키 설정이 올바르지 않")));
        // The refused-key text must not contain the wording that asks the user to wait.
        QVERIFY(!ConnectionProblem::keyRefused().contains(QStringLiteral("잠시 후")));
        const QString noKeyring = ConnectionProblem::keyringMessage(KeychainError::kNoService);
        QVERIFY(noKeyring.contains(QStringLiteral("키링(Secret Service)을 사용할 수 없")));
        // Any other keyring code, here 2, must get a text different from the no-service one.
        QVERIFY(noKeyring != ConnectionProblem::keyringMessage(2));
    }

    // The situation picks the server reply or the storage fault, and message is the text login
    // must return. The 401s saying "Invalid API key" and "No API key found in request" both map to
    // keyRefused, while a 401 saying "Invalid JWT" does not.
    void loginSaysWhy_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        QTest::newRow("local backend not running") << "down" << ConnectionProblem::localServerUnreachable();
        QTest::newRow("key refused") << "bad key" << ConnectionProblem::keyRefused();
        QTest::newRow("no key sent") << "no key" << ConnectionProblem::keyRefused();
        QTest::newRow("no keyring service")
            << "no keyring" << ConnectionProblem::keyringMessage(KeychainError::kNoService);
        QTest::newRow("keyring locked") << "locked keyring" << ConnectionProblem::keyringMessage(9);
        // A server fault is still one to wait out.
        QTest::newRow("server error") << "500" << AuthService::generalLoginFailure();
        QTest::newRow("another 401") << "jwt" << AuthService::generalLoginFailure();
    }
    void loginSaysWhy()
    {
        QFETCH(QString, situation);
        FakeServer server;
        const QString login = QStringLiteral("/functions/v1/pin-login");
        // Every other situation, including "down" and both keyring cases, installs a 500. The
        // keyring rows expect the keyring text, so that failure must win over what the server
        // would say.
        if (situation == QLatin1String("bad key"))
            server.on("POST", login, FakeResponse::json(401, QByteArray(R"({"message":"Invalid API key"})")));
        else if (situation == QLatin1String("no key"))
            server.on("POST", login,
                      FakeResponse::json(401, QByteArray(R"({"message":"No API key found in request"})")));
        else if (situation == QLatin1String("jwt"))
            server.on("POST", login, FakeResponse::json(401, QByteArray(R"({"message":"Invalid JWT"})")));
        else
            server.on("POST", login, FakeResponse::json(500, QByteArray(R"({"message":"boom"})")));
        MemorySessionStorage storage;
        // failRetrieve makes reading the stored session fail with that error.
        if (situation == QLatin1String("no keyring"))
            storage.failRetrieve = KeychainError {KeychainError::kNoService};
        if (situation == QLatin1String("locked keyring"))
            storage.failRetrieve = KeychainError {9};

        // Built directly rather than through fromBuild, with a fixed anon key, so no key file is
        // involved.
        BackendConfig config;
        // For "down" the client never reaches the fake server, only the closed port.
        config.projectUrl = situation == QLatin1String("down") ? closedLocalPort() : server.url();
        config.anonKey = QStringLiteral("anon");
        QNetworkAccessManager network;
        BackendClient client(config, &network, &storage);
        // The temporary folder keeps AppSettings from writing outside the test.
        QTemporaryDir settingsDir;
        AppSettings settings(settingsDir.path());
        AuthService auth(&client, &settings);

        // waitFor runs the event loop until the login task finishes.
        const LoginResult r = QCoro::waitFor(auth.login(QStringLiteral("kim"), QStringLiteral("1234")));
        QVERIFY(!r.isSuccess);
        QTEST(r.message, "message");
    }

    // Connection refused is "start the local server" only for a server on this machine.
    void aRefusedHostedServerIsNotCalledLocal()
    {
        // The connection-refused code is set by hand, so no real connection is made.
        BackendError refused = BackendError::network(QStringLiteral("refused"));
        refused.code = BackendError::connectionRefusedCode();
        BackendConfig hosted;
        hosted.projectUrl = QUrl(QStringLiteral("https://abc.example.co"));
        // An empty result means messageFor offers no dedicated text for a hosted server.
        QCOMPARE(ConnectionProblem::messageFor(refused, hosted), QString());
        hosted.projectUrl = QUrl(QStringLiteral("http://localhost:54321"));
        QCOMPARE(ConnectionProblem::messageFor(refused, hosted), ConnectionProblem::localServerUnreachable());
    }
};

QTEST_GUILESS_MAIN(TestConnectionProblem)
#include "tst_connectionproblem.moc"
