/*
 * Checks where BackendConfig gets the backend address and API key, and that BackendClient sends
 * that key. With an empty compiled key, fromBuild gives a local build that reads the key from a
 * file under XDG_DATA_HOME each time apiKey() is called; a non-empty compiled key is sent instead.
 * Options registered by addOverrideOptions and applied by applyOverrides can supply the key or
 * move to another server. initTestCase must run first so every key path falls inside the temporary
 * data folder, and cleanup deletes the key file after each test.
 */
#include "backend/backendclient.h"
#include "backend/postgrestquery.h"
#include "fakeserver.h"
#include "memorysessionstorage.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QCommandLineParser>
#include <QtTest>
#include <qcoro/qcorotask.h>

// Where the client finds its backend and the key it sends: compiled in for a
// hosted backend, else the local backend's address and the key it writes.
namespace {
// Creates the parent folders and truncates any earlier key, so the file holds only the new one.
// The key ends with a newline, yet the tests expect apiKey() without it. On failure QVERIFY
// returns only from this helper, not from the calling test.
void writeKey(const QString &path, const QByteArray &key)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(key + '\n');
}
}  // namespace

class TestBackendConfig : public QObject {
    Q_OBJECT
    QTemporaryDir m_dataHome;
    // The file BackendConfig reads the local key from, set once in initTestCase.
    QString m_keyPath;

private Q_SLOTS:
    void initTestCase()
    {
        // Set before anything asks for the data location, so localAnonKeyPath resolves inside the
        // temporary folder and not the user's own data folder.
        qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8());
        m_keyPath = m_dataHome.filePath(QStringLiteral("corvane-localbase/anon-key"));
        // Pins the layout the client expects: <data home>/corvane-localbase/anon-key.
        QCOMPARE(BackendConfig::localAnonKeyPath(), m_keyPath);
    }
    // Qt runs this after every test function and every data row, so a key written in one case
    // never leaks into the next; removing an absent file only returns false.
    void cleanup() { QFile::remove(m_keyPath); }

    // The backend may start after the program, and a new data folder brings a
    // new key: each request reads what the file holds then.
    void aLocalBuildReadsTheKeyWhenItAppears()
    {
        // The empty compiled key makes this a local build.
        const BackendConfig config = BackendConfig::fromBuild(QStringLiteral("http://127.0.0.1:54321"), QString(),
                                                              QStringLiteral("http://127.0.0.1:54321"));
        // Both objects exist before the key file does, and both see every later write, so neither
        // construction nor copying caches a key.
        const BackendConfig copy = config;
        QCOMPARE(config.apiKey(), QString());
        writeKey(m_keyPath, "first-key");
        QCOMPARE(config.apiKey(), QStringLiteral("first-key"));
        QCOMPARE(copy.apiKey(), QStringLiteral("first-key"));
        writeKey(m_keyPath, "the-second-key");
        QCOMPARE(copy.apiKey(), QStringLiteral("the-second-key"));
        QFile::remove(m_keyPath);
        // Once the file is gone the key is empty again, not the last one read.
        QCOMPARE(config.apiKey(), QString());
    }

    // Columns are the compiled key, extra command-line arguments and the key expected to be sent.
    // A compiled key wins over the file, --anon-key wins over the file, and pointing --backend-url
    // at another loopback port sends no key at all, although the file still holds one.
    void whichKeyIsSent_data()
    {
        QTest::addColumn<QString>("compiledKey");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("sent");
        const QString url = QStringLiteral("--backend-url");
        QTest::newRow("local build") << QString() << QStringList {} << "key-in-file";
        QTest::newRow("hosted build never reads the file") << "hosted-key" << QStringList {} << "hosted-key";
        QTest::newRow("local build, --anon-key")
            << QString() << QStringList {QStringLiteral("--anon-key=given")} << "given";
        QTest::newRow("local build, another server")
            << QString() << QStringList {url, QStringLiteral("http://127.0.0.1:6000")} << "";
    }
    void whichKeyIsSent()
    {
        QFETCH(QString, compiledKey);
        QFETCH(QStringList, options);
        // Written before every row, so a key taken from the file can be told apart from one taken
        // elsewhere.
        writeKey(m_keyPath, "key-in-file");
        BackendConfig config = BackendConfig::fromBuild(QStringLiteral("http://127.0.0.1:54321"), compiledKey,
                                                        QStringLiteral("http://127.0.0.1:54321"));
        QCommandLineParser parser;
        BackendConfig::addOverrideOptions(parser);
        // The first element is the program name, which QCommandLineParser::parse skips.
        QVERIFY(parser.parse(QStringList {QStringLiteral("corvane")} + options));
        // An empty return means the override options were accepted.
        QCOMPARE(config.applyOverrides(parser), QString());
        QTEST(config.apiKey(), "sent");
    }

    // Every 127.x.x.x address counts as loopback, as do [::1] and the name localhost; a private
    // LAN address does not.
    void isLocal_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("local");
        QTest::newRow("IPv4 loopback") << "http://127.0.0.1:54321" << true;
        QTest::newRow("another loopback address") << "http://127.0.0.2:54321" << true;
        QTest::newRow("IPv6 loopback") << "http://[::1]:54321" << true;
        QTest::newRow("localhost") << "http://localhost:54321" << true;
        QTest::newRow("hosted") << "https://abc.example.co" << false;
        QTest::newRow("a LAN address") << "http://192.168.1.5:54321" << false;
    }
    void isLocal()
    {
        QFETCH(QString, url);
        // Only projectUrl is set, so the result depends on the URL alone.
        BackendConfig config;
        config.projectUrl = QUrl(url);
        QTEST(config.isLocal(), "local");
    }

    // Through the client: signed out, both headers carry the file's key of
    // the moment, on the tables and on the sign-in function alike.
    void requestsCarryTheKeyOfTheFile()
    {
        // Two canned responses per route, one for each pass of the loop below.
        FakeServer server;
        server.on("GET", QStringLiteral("/rest/v1/tier_policies"),
                  {FakeResponse::json(200, QByteArray("[]")), FakeResponse::json(200, QByteArray("[]"))});
        server.on("POST", QStringLiteral("/functions/v1/pin-login"),
                  {FakeResponse::json(200, QByteArray("{}")), FakeResponse::json(200, QByteArray("{}"))});
        MemorySessionStorage storage;
        QNetworkAccessManager network;
        // The fake server's address is given for both URLs with no compiled key, so the key comes
        // from the file.
        BackendConfig config = BackendConfig::fromBuild(server.url().toString(), QString(), server.url().toString());
        BackendClient client(config, &network, &storage);
        const PostgrestQuery query(QStringLiteral("tier_policies"));
        // Changing the key between passes shows the client rereads the file for each request
        // instead of keeping the key it was built with.
        for (const QByteArray &key : {QByteArray("key-one"), QByteArray("key-number-two")}) {
            writeKey(m_keyPath, key);
            QVERIFY(QCoro::waitFor(client.select(query)).ok());
            // Each call is awaited with waitFor first, so last() is the request just made.
            const RecordedRequest sent = server.requests().last();
            QCOMPARE(sent.header("apikey"), key);
            QCOMPARE(sent.header("authorization"), QByteArray("Bearer ") + key);
            QVERIFY(QCoro::waitFor(client.invokeAnonymousFunction(QStringLiteral("pin-login"), "{}")).ok());
            const RecordedRequest signIn = server.requests().last();
            QCOMPARE(signIn.header("apikey"), key);
            QCOMPARE(signIn.header("authorization"), QByteArray("Bearer ") + key);
        }
    }
};

QTEST_GUILESS_MAIN(TestBackendConfig)
#include "tst_backendconfig.moc"
