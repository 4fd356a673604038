#include "appcommandline.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

AppCommandLine AppCommandLine::parse(const QStringList &arguments, const BackendConfig &compiled,
                                     const QUrl &compiledFeed, const QString &workingDirectory)
{
    AppCommandLine line;
    line.backend = compiled;
    line.updateFeedUrl = compiledFeed;

    QCommandLineParser parser;
    BackendConfig::addOverrideOptions(parser);
    const QCommandLineOption feed(QStringLiteral("update-feed-url"), QString(), QStringLiteral("URL"));
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption help(QStringList {QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({feed, version, help});
    // Every option is checked before anything starts: a run never half-follows
    // its command line.
    if (!parser.parse(QStringList {QStringLiteral("corvane")} + arguments)) {
        line.error = parser.errorText();
        return line;
    }
    line.error = line.backend.applyOverrides(parser);
    if (!line.error.isEmpty()) {
        return line;
    }
    if (parser.isSet(feed)) {
        const QString value = parser.value(feed);
        const QUrl url(value, QUrl::StrictMode);
        if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
            line.error = QStringLiteral("--update-feed-url: not an http or https address: %1").arg(value);
            return line;
        }
        line.updateFeedUrl = url;
    }
    line.showVersion = parser.isSet(version);
    line.showHelp = parser.isSet(help);
    for (const QString &argument : parser.positionalArguments()) {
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
