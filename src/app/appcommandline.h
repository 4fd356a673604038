#pragma once

#include "backend/backendconfig.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QUrl>

// What `corvane` was started with:
//   corvane [--backend-url URL] [--anon-key KEY] [--site-url URL]
//           [--update-feed-url URL] [--version] [--help] [FILE...]
// Files must exist; they are handed over as absolute paths, resolved against
// the folder the command was started in.
struct AppCommandLine {
    BackendConfig backend;
    QUrl updateFeedUrl;
    QStringList files;  // absolute paths
    bool showVersion = false;
    bool showHelp = false;
    QString error;  // set: print it with the usage and exit 2

    static AppCommandLine parse(const QStringList &arguments, const BackendConfig &compiled, const QUrl &compiledFeed,
                                const QString &workingDirectory);
    static QString usage();
    // The one line a mistake gets on standard error.
    static QString usageError(const QString &reason);

    // Its texts' context in the catalogues.
    Q_DECLARE_TR_FUNCTIONS(AppCommandLine)
};
