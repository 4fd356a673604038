#pragma once

#include "anonkeyfile.h"

#include <QCoreApplication>
#include <QString>
#include <QUrl>

#include <memory>

class QCommandLineParser;

// Where the backend lives and how the program introduces itself to it.
// Compiled in; --backend-url, --anon-key and --site-url override the
// compiled values for one run (development and self-hosting). A build
// without a hosted backend (no anon key compiled in) talks to the local
// backend and reads the key it writes into its data folder.
struct BackendConfig {
    QUrl projectUrl;  // scheme and host (and port), no path
    QString anonKey;  // the public anonymous-role key, when given
    QUrl siteUrl;  // the service's web site
    // The local backend's key file, used instead of anonKey; shared by the
    // copies of the configuration so that it is read once per change.
    std::shared_ptr<AnonKeyFile> anonKeyFile;

    static BackendConfig compiled();
    // What compiled() makes of the values of a build.
    static BackendConfig fromBuild(const QString &url, const QString &anonKey, const QString &siteUrl);
    // $XDG_DATA_HOME/corvane-localbase/anon-key, where localbase writes its key
    // when it serves its default data folder.
    static QString localAnonKeyPath();

    // The key every request carries.
    QString apiKey() const { return anonKeyFile ? anonKeyFile->key() : anonKey; }
    // True when the backend is on this machine (a loopback address).
    bool isLocal() const;

    // The options that point one run at another backend, described once for
    // both programs: --backend-url URL, --anon-key KEY, --site-url URL.
    static void addOverrideOptions(QCommandLineParser &parser);
    // Takes the values of those options that `parser` found; an address or a
    // key given stops the key file being read. Returns a one-line reason when
    // a value is unusable, with nothing changed; empty when all is well.
    QString applyOverrides(const QCommandLineParser &parser);

    bool isValid() const;

    // The project URL's text without a trailing slash.
    QString baseText() const;

    // The address of `username`'s page on the web site `siteUrl`; empty when
    // it does not form a valid address.
    static QUrl userPageUrl(const QUrl &siteUrl, const QString &username);

    // The key under which the session item is stored: sb-<first host label>-auth-token.
    QString sessionStorageKey() const;

    // Its texts' context in the catalogues.
    Q_DECLARE_TR_FUNCTIONS(BackendConfig)
};
