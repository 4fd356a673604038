#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// Where the backend lives and how the program introduces itself to it.
// Compiled in; --backend-url, --anon-key and --site-url override the
// compiled values for one run (development and self-hosting).
struct BackendConfig {
    QUrl projectUrl;   // scheme and host (and port), no path
    QString anonKey;   // the public anonymous-role key
    QUrl siteUrl;      // the service's web site

    static BackendConfig compiled();

    // Applies the override options found in `arguments` (both "--opt value" and
    // "--opt=value"). Returns the arguments that were not ours, in order, or an
    // error text in `error` for a malformed option.
    QStringList applyOverrides(const QStringList &arguments, QString *error);

    bool isValid() const;

    // The project URL's text without a trailing slash.
    QString baseText() const;

    // The address of `username`'s page on the web site `siteUrl`; empty when
    // it does not form a valid address.
    static QUrl userPageUrl(const QUrl &siteUrl, const QString &username);

    // The key under which the session item is stored: sb-<first host label>-auth-token.
    QString sessionStorageKey() const;
};
