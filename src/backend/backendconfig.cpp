/*
 * Builds the backend configuration from the compiled values and lets command-line options replace
 * them for one run. It derives the texts other code needs: the base URL, the session storage key
 * and user page addresses. A build without a compiled anon key gets a shared key file at the local
 * backend's data path. Giving a URL or key on the command line drops that file, so the given
 * values are used.
 */
#include "backendconfig.h"

#include "buildconfig.h"

#include <QCommandLineParser>
#include <QHostAddress>
#include <QStandardPaths>

#include <optional>

namespace {
// Option names shared by addOverrideOptions and applyOverrides.
const QString kBackendUrl = QStringLiteral("backend-url");
const QString kAnonKey = QStringLiteral("anon-key");
const QString kSiteUrl = QStringLiteral("site-url");

// An absolute http or https address with a host; none otherwise.
std::optional<QUrl> webAddress(const QString &text)
{
    // StrictMode rejects malformed text instead of repairing it. A relative address fails because
    // it has no host.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return std::nullopt;
    return url;
}
}  // namespace

BackendConfig BackendConfig::compiled()
{
    return fromBuild(QStringLiteral(CORVANE_BUILD_BACKEND_URL), QStringLiteral(CORVANE_BUILD_ANON_KEY),
                     QStringLiteral(CORVANE_BUILD_SITE_URL));
}

BackendConfig BackendConfig::fromBuild(const QString &url, const QString &anonKey, const QString &siteUrl)
{
    BackendConfig c;
    c.projectUrl = QUrl(url);
    c.anonKey = anonKey;
    c.siteUrl = QUrl(siteUrl);
    // A hosted backend's key is public and compiled in; only a build without
    // one looks for the local backend's.
    if (anonKey.isEmpty())
        c.anonKeyFile = std::make_shared<AnonKeyFile>(localAnonKeyPath());
    return c;
}

QString BackendConfig::localAnonKeyPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/corvane-localbase/anon-key");
}

bool BackendConfig::isLocal() const
{
    const QString host = projectUrl.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

void BackendConfig::addOverrideOptions(QCommandLineParser &parser)
{
    parser.addOptions({
        QCommandLineOption(kBackendUrl, QString(), QStringLiteral("URL")),
        QCommandLineOption(kAnonKey, QString(), QStringLiteral("KEY")),
        QCommandLineOption(kSiteUrl, QString(), QStringLiteral("URL")),
    });
}

QString BackendConfig::applyOverrides(const QCommandLineParser &parser)
{
    // Changes go to a copy that is assigned at the end. An unusable value therefore returns with
    // *this untouched, even when an earlier option was fine.
    BackendConfig changed = *this;
    if (parser.isSet(kBackendUrl)) {
        const auto url = webAddress(parser.value(kBackendUrl));
        if (!url)
            return tr("--backend-url에는 http(s) 주소를 적어야 합니다");
        changed.projectUrl = *url;
        // Without the key file, apiKey() returns anonKey from here on.
        changed.anonKeyFile.reset();
    }
    if (parser.isSet(kAnonKey)) {
        changed.anonKey = parser.value(kAnonKey).trimmed();
        changed.anonKeyFile.reset();
    }
    if (parser.isSet(kSiteUrl)) {
        const auto url = webAddress(parser.value(kSiteUrl));
        if (!url)
            return tr("--site-url에는 http(s) 주소를 적어야 합니다");
        changed.siteUrl = *url;
    }
    *this = std::move(changed);
    return QString();
}

bool BackendConfig::isValid() const
{
    return projectUrl.isValid() && !projectUrl.host().isEmpty();
}

QString BackendConfig::baseText() const
{
    QString s = projectUrl.toString(QUrl::FullyEncoded);
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

QString BackendConfig::sessionStorageKey() const
{
    // Example: host abc.example.co gives sb-abc-auth-token. A host without dots, such as
    // localhost, is used whole.
    const QString label = projectUrl.host().section(QLatin1Char('.'), 0, 0);
    return QStringLiteral("sb-%1-auth-token").arg(label);
}

QUrl BackendConfig::userPageUrl(const QUrl &siteUrl, const QString &username)
{
    QString base = siteUrl.toString();
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    // The username is percent-encoded in full, slashes included, so it stays one path segment. A
    // site URL with no scheme gives an empty QUrl.
    const QUrl url(base + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(username)), QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() ? url : QUrl();
}
