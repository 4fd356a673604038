#include "appcommandline.h"

#include <QDir>
#include <QFileInfo>

AppCommandLine AppCommandLine::parse(const QStringList &arguments, const BackendConfig &compiled,
                                     const QUrl &compiledFeed, const QString &workingDirectory)
{
    AppCommandLine line;
    line.backend = compiled;
    line.updateFeedUrl = compiledFeed;
    QString error;
    const QStringList rest = line.backend.applyOverrides(arguments, &error);
    if (!error.isEmpty()) {
        line.error = error;
        return line;
    }
    bool optionsEnded = false;
    for (int i = 0; i < rest.size(); ++i) {
        const QString &argument = rest.at(i);
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument.startsWith(QLatin1Char('-')) && argument != QLatin1String("-")) {
            if (argument == QLatin1String("--version")) {
                line.showVersion = true;
            } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
                line.showHelp = true;
            } else if (argument == QLatin1String("--update-feed-url")
                       || argument.startsWith(QLatin1String("--update-feed-url="))) {
                QString value;
                if (argument.contains(QLatin1Char('='))) {
                    value = argument.section(QLatin1Char('='), 1);
                } else if (i + 1 < rest.size()) {
                    value = rest.at(++i);
                } else {
                    line.error = QStringLiteral("--update-feed-url needs an address");
                    return line;
                }
                const QUrl url(value, QUrl::StrictMode);
                if (!url.isValid()
                    || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
                    line.error = QStringLiteral("--update-feed-url: not an http or https address: %1").arg(value);
                    return line;
                }
                line.updateFeedUrl = url;
            } else {
                line.error = QStringLiteral("unknown option: %1").arg(argument);
                return line;
            }
            continue;
        }
        const QFileInfo file(QDir(workingDirectory), argument);
        if (!file.exists()) {
            line.error = QStringLiteral("no such file: %1").arg(argument);
            return line;
        }
        line.files.append(file.absoluteFilePath());
    }
    return line;
}

QString AppCommandLine::usage()
{
    return QStringLiteral("Usage: corvane [OPTION]... [FILE]...\n"
                          "Tray client for a personal board of short-lived files and notes.\n"
                          "Files given are queued for upload in the running program.\n"
                          "\n"
                          "  --backend-url URL      backend project address for this run\n"
                          "  --anon-key KEY         backend public (anonymous) key for this run\n"
                          "  --site-url URL         service web site address for this run\n"
                          "  --update-feed-url URL  update feed address for this run\n"
                          "  --version              print the version and exit\n"
                          "  --help                 print this help and exit\n");
}
