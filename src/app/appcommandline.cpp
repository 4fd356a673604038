/*
 * Turns the program's arguments into an AppCommandLine, starting from the compiled backend
 * settings and feed address and applying overrides from the options. Checking stops at the first
 * problem: error is set and the partly filled result is returned. Given files must exist and are
 * stored as absolute paths. usage() and usageError() build the translatable help and error texts.
 */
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
        // parse() treats the first list element as the program name, which is why a name is put in
        // front of the arguments.
        line.error = parser.errorText();
        return line;
    }
    // applyOverrides reports success with an empty string; any text is the error.
    line.error = line.backend.applyOverrides(parser);
    if (!line.error.isEmpty()) {
        return line;
    }
    if (parser.isSet(feed)) {
        const QString value = parser.value(feed);
        // StrictMode makes a malformed value invalid rather than corrected; only http and https
        // schemes pass.
        const QUrl url(value, QUrl::StrictMode);
        if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
            line.error = tr("--update-feed-url: http나 https 주소가 아닙니다: %1").arg(value);
            return line;
        }
        line.updateFeedUrl = url;
    }
    // These flags are set only after every option has passed, so a bad option or a missing file is
    // still an error even alongside --help.
    line.showVersion = parser.isSet(version);
    line.showHelp = parser.isSet(help);
    for (const QString &argument : parser.positionalArguments()) {
        // A relative name is resolved against workingDirectory; an absolute path is used as given.
        const QFileInfo file(QDir(workingDirectory), argument);
        if (!file.exists()) {
            line.error = tr("파일이 없습니다: %1").arg(argument);
            return line;
        }
        line.files.append(file.absoluteFilePath());
    }
    return line;
}

QString AppCommandLine::usage()
{
    return tr("사용법: corvane [옵션]... [파일]...\n"
              "트레이에서 쓰는 잠깐 머무는 파일과 메모 보드입니다.\n"
              "주어진 파일은 실행 중인 프로그램의 업로드 목록에 추가됩니다.\n"
              "\n"
              "  --backend-url URL      이번 실행에 쓸 백엔드 프로젝트 주소\n"
              "  --anon-key KEY         이번 실행에 쓸 백엔드 공개(anon) 키\n"
              "  --site-url URL         이번 실행에 쓸 서비스 웹 사이트 주소\n"
              "  --update-feed-url URL  이번 실행에 쓸 업데이트 피드 주소\n"
              "  --version              버전을 출력하고 끝냅니다\n"
              "  --help                 이 도움말을 출력하고 끝냅니다\n");
}

QString AppCommandLine::usageError(const QString &reason)
{
    // Prefixes the program name and ends with a pointer to --help and a newline.
    return tr("corvane: %1 (corvane --help 참고)\n").arg(reason);
}
