#include "backendconfig.h"

#include "buildconfig.h"

#include <QHostAddress>
#include <QStandardPaths>

namespace {
bool takeOption(const QStringList &args, int &i, const QString &name, QString *value, QString *error)
{
    const QString &arg = args.at(i);
    if (arg == name) {
        if (i + 1 >= args.size()) {
            *error = QStringLiteral("%1 needs a value").arg(name);
            return true;
        }
        *value = args.at(++i);
        return true;
    }
    if (arg.startsWith(name + QLatin1Char('='))) {
        *value = arg.mid(name.size() + 1);
        return true;
    }
    return false;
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

QStringList BackendConfig::applyOverrides(const QStringList &arguments, QString *error)
{
    QStringList rest;
    for (int i = 0; i < arguments.size(); ++i) {
        QString value;
        QString err;
        if (takeOption(arguments, i, QStringLiteral("--backend-url"), &value, &err)) {
            const QUrl url(value, QUrl::StrictMode);
            if (err.isEmpty()
                && (!url.isValid() || url.host().isEmpty()
                    || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))))
                err = QStringLiteral("--backend-url must be an http(s) address");
            if (err.isEmpty()) {
                projectUrl = url;
                anonKeyFile.reset();
            }
        } else if (takeOption(arguments, i, QStringLiteral("--anon-key"), &value, &err)) {
            if (err.isEmpty()) {
                anonKey = value.trimmed();
                anonKeyFile.reset();
            }
        } else if (takeOption(arguments, i, QStringLiteral("--site-url"), &value, &err)) {
            const QUrl url(value, QUrl::StrictMode);
            if (err.isEmpty() && (!url.isValid() || url.host().isEmpty()))
                err = QStringLiteral("--site-url must be an http(s) address");
            if (err.isEmpty())
                siteUrl = url;
        } else {
            rest << arguments.at(i);
        }
        if (!err.isEmpty()) {
            if (error)
                *error = err;
            return rest;
        }
    }
    return rest;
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
    const QString label = projectUrl.host().section(QLatin1Char('.'), 0, 0);
    return QStringLiteral("sb-%1-auth-token").arg(label);
}

QUrl BackendConfig::userPageUrl(const QUrl &siteUrl, const QString &username)
{
    QString base = siteUrl.toString();
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    const QUrl url(base + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(username)), QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() ? url : QUrl();
}
