/*
 * Reads the localbase settings that the harness exports, turns them into a backend configuration,
 * and runs the localbase binary to create users. LocalbaseClient builds a BackendClient over that
 * configuration with its own network manager and an in-memory session.
 */
#include "localbaseenv.h"

#include <QDateTime>
#include <QProcess>
#include <QRandomGenerator>

std::optional<LocalbaseEnv> LocalbaseEnv::fromEnvironment()
{
    const auto env = QProcessEnvironment::systemEnvironment();
    LocalbaseEnv e;
    e.url = env.value(QStringLiteral("CORVANE_TEST_BACKEND_URL"));
    e.anonKey = env.value(QStringLiteral("CORVANE_TEST_ANON_KEY"));
    e.binary = env.value(QStringLiteral("CORVANE_TEST_LOCALBASE"));
    e.dataDir = env.value(QStringLiteral("CORVANE_TEST_LOCALBASE_DATA"));
    e.demoUser = env.value(QStringLiteral("CORVANE_TEST_DEMO_USER"));
    e.demoPin = env.value(QStringLiteral("CORVANE_TEST_DEMO_PIN"));
    // Only the URL and the anon key are required; the binary, the data dir and the demo
    // credentials may be empty.
    if (e.url.isEmpty() || e.anonKey.isEmpty())
        return std::nullopt;
    return e;
}

BackendConfig LocalbaseEnv::config() const
{
    BackendConfig c;
    c.projectUrl = QUrl(url);
    c.anonKey = anonKey;
    c.siteUrl = QUrl(url);
    return c;
}

QString LocalbaseEnv::addUser(const QString &username, const QString &pin, const QString &tier) const
{
    QProcess p;
    p.start(binary,
            {QStringLiteral("--data-dir"), dataDir, QStringLiteral("add-user"), username, QStringLiteral("--email"),
             username + QStringLiteral("@example.invalid"), QStringLiteral("--tier"), tier});
    // The pin goes in on standard input, and the write channel is then closed so the command sees
    // the end of its input.
    p.write(pin.toUtf8() + '\n');
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    // The id is the last line of trimmed standard output, so output "created\nabc-123\n" yields
    // "abc-123". A timeout after 60 s or a nonzero exit gives an empty string.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')).last().trimmed();
}

QString LocalbaseEnv::uniqueUsername(const QString &stem)
{
    // Milliseconds modulo 10^8, then a random number from 0 to 999, with no padding: stem "u"
    // might give "u12345678042".
    return QStringLiteral("%1%2%3")
        .arg(stem)
        .arg(QDateTime::currentMSecsSinceEpoch() % 100000000)
        .arg(QRandomGenerator::global()->bounded(1000));
}

LocalbaseClient::LocalbaseClient(const LocalbaseEnv &env) : network(new QNetworkAccessManager())
{
    client = std::make_unique<BackendClient>(env.config(), network, &storage);
}

LocalbaseClient::~LocalbaseClient()
{
    // The client is destroyed before the network manager it uses is scheduled for deletion.
    client.reset();
    network->deleteLater();
}
