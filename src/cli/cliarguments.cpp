/*
 * Parses the terminal program's command line strictly and supplies its help, usage-error and
 * version texts. A static table gives each command its allowed positional count and options. parse
 * runs QCommandLineParser over every known option and answers --help and --version first. It then
 * checks the command against its shape, applies backend overrides to the compiled configuration
 * and converts option values, returning none with a one-line reason on the first failure.
 */
#include "cliarguments.h"

#include "corvane_version.h"

#include <QCommandLineParser>
#include <QMap>

namespace {
// The arity and option names that one command accepts; a command is valid only if its name is in
// the table below.
struct CommandShape {
    int minPositional;
    int maxPositional;  // -1: any number
    QStringList options;
};

const QMap<QString, CommandShape> &commands()
{
    // Built once, on first use. For example, put takes one or more files and --hours, --memo or
    // --link, while logout takes no argument and no option.
    static const QMap<QString, CommandShape> shapes {
        {QStringLiteral("login"), {1, 1, {}}},
        {QStringLiteral("logout"), {0, 0, {}}},
        {QStringLiteral("whoami"), {0, 0, {}}},
        {QStringLiteral("ls"), {0, 0, {QStringLiteral("json")}}},
        {QStringLiteral("put"), {1, -1, {QStringLiteral("hours"), QStringLiteral("memo"), QStringLiteral("link")}}},
        {QStringLiteral("note"), {1, 1, {QStringLiteral("title"), QStringLiteral("hours")}}},
        {QStringLiteral("get"), {1, 1, {QStringLiteral("dir")}}},
        {QStringLiteral("rm"), {1, 1, {}}},
        {QStringLiteral("edit"), {1, 1, {QStringLiteral("title"), QStringLiteral("text"), QStringLiteral("memo")}}},
        {QStringLiteral("reactivate"), {1, 1, {}}},
        {QStringLiteral("link"), {1, 1, {}}},
        {QStringLiteral("qr"), {1, 1, {QStringLiteral("png")}}},
    };
    return shapes;
}

// The options any command takes: the backend's and how the PIN is read.
bool isGlobalOption(const QString &name)
{
    return name == QLatin1String("backend-url") || name == QLatin1String("anon-key")
        || name == QLatin1String("site-url") || name == QLatin1String("pin-stdin");
}
}  // namespace

// Laid out the way help2man reads it: the man page is written from this text.
QString CliArguments::usage()
{
    return tr("사용법: corvane-cli [옵션]... 명령 [인수]...\n"
              "데스크톱 프로그램의 로그인과 설정으로 터미널에서 Corvane 보드를 다룹니다.\n"
              "\n"
              "옵션 (명령 앞에):\n"
              "  --backend-url URL  이번 실행에 쓸 백엔드 프로젝트 주소\n"
              "  --anon-key KEY     이번 실행에 쓸 백엔드 공개(anon) 키\n"
              "  --site-url URL     이번 실행에 쓸 서비스 웹 사이트 주소\n"
              "  --pin-stdin        PIN을 표준 입력에서 한 줄로 읽습니다\n"
              "  --help             이 도움말을 출력하고 끝냅니다\n"
              "  --version          버전을 출력하고 끝냅니다\n"
              "\n"
              "명령:\n"
              "  login USERNAME     로그인합니다. PIN은 화면에 보이지 않게 묻습니다\n"
              "  logout             로그아웃합니다\n"
              "  whoami             아이디, 플랜, 활성 파일 수 / 한도\n"
              "  ls [--json]        보드를 최신 순으로 보여 줍니다\n"
              "  put FILE... [--hours N] [--memo TEXT] [--link]\n"
              "                     파일을 올립니다. --link를 주면 마지막 파일 카드의\n"
              "                     링크만 출력합니다\n"
              "  note TEXT|- [--title T] [--hours N]\n"
              "                     메모를 올립니다. \"-\"는 표준 입력에서 텍스트를 읽습니다\n"
              "  get CARD_ID [--dir DIR]\n"
              "                     카드의 파일을 DIR(기본: 다운로드 폴더)에 받고\n"
              "                     저장한 경로를 출력합니다\n"
              "  rm CARD_ID         카드를 삭제합니다\n"
              "  edit CARD_ID [--title T] [--text T | --memo M]\n"
              "                     카드의 제목, 메모의 텍스트나 파일의 메모를 바꿉니다.\n"
              "                     PIN을 다시 묻습니다\n"
              "  reactivate CARD_ID\n"
              "                     플랜이 허락하면 카드를 다시 활성화합니다.\n"
              "                     PIN을 다시 묻습니다\n"
              "  link CARD_ID       파일 카드를 공유하는 링크를 출력합니다\n"
              "  qr CARD_ID [--png FILE]\n"
              "                     카드의 링크를 터미널에 QR 코드로 그리거나\n"
              "                     FILE에 PNG 이미지로 저장합니다\n");
}

QString CliArguments::usageError(const QString &reason)
{
    // The reason is placed in the middle of one translated line that ends in a newline.
    return tr("corvane-cli: %1 (corvane-cli --help 참고)\n").arg(reason);
}

QString CliArguments::versionLine()
{
    // Adjacent string literals join at compile time, so the version macro must expand to a string
    // literal.
    return QStringLiteral("corvane-cli " CORVANE_VERSION);
}

std::optional<CliArguments> CliArguments::parse(const QStringList &args, const BackendConfig &compiled, QString *error)
{
    QCommandLineParser parser;
    BackendConfig::addOverrideOptions(parser);
    const QCommandLineOption pinStdin(QStringLiteral("pin-stdin"));
    const QCommandLineOption help(QStringList {QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption hours(QStringLiteral("hours"), QString(), QStringLiteral("N"));
    const QCommandLineOption memo(QStringLiteral("memo"), QString(), QStringLiteral("TEXT"));
    const QCommandLineOption title(QStringLiteral("title"), QString(), QStringLiteral("T"));
    const QCommandLineOption text(QStringLiteral("text"), QString(), QStringLiteral("T"));
    const QCommandLineOption dir(QStringLiteral("dir"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption link(QStringLiteral("link"));
    const QCommandLineOption png(QStringLiteral("png"), QString(), QStringLiteral("FILE"));
    parser.addOptions({pinStdin, help, version, json, hours, memo, title, text, dir, link, png});
    // QCommandLineParser treats the first element as the program name, so one is put in front of
    // args.
    if (!parser.parse(QStringList {QStringLiteral("corvane-cli")} + args)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    // Help and version answer wherever they stand before a "--", so that
    // `corvane-cli put --help` explains rather than complains.
    if (parser.isSet(help)) {
        // An empty error together with none is how the caller tells help from a usage error.
        error->clear();
        return std::nullopt;
    }
    CliArguments out;
    // Version is answered before any command check, so it works with no command given.
    if (parser.isSet(version)) {
        out.showVersion = true;
        return out;
    }

    out.positional = parser.positionalArguments();
    if (out.positional.isEmpty()) {
        *error = tr("명령이 없습니다");
        return std::nullopt;
    }
    // Options were already taken out wherever they stood in the line, so the first positional is
    // the command.
    out.command = out.positional.takeFirst();
    const auto shape = commands().constFind(out.command);
    if (shape == commands().constEnd()) {
        *error = tr("알 수 없는 명령입니다: %1").arg(out.command);
        return std::nullopt;
    }
    // Every option given must be global or listed for the command: ls --hours 3 fails here, while
    // ls --json passes.
    for (const QString &name : parser.optionNames()) {
        if (!isGlobalOption(name) && !shape->options.contains(name)) {
            *error = tr("%1 명령에는 --%2 옵션을 쓸 수 없습니다").arg(out.command, name);
            return std::nullopt;
        }
    }
    // A maximum of -1 lifts the upper bound: put a b c passes, put alone fails, and login with two
    // names fails.
    if (out.positional.size() < shape->minPositional
        || (shape->maxPositional >= 0 && out.positional.size() > shape->maxPositional)) {
        *error = tr("%1 명령의 인수 개수가 맞지 않습니다").arg(out.command);
        return std::nullopt;
    }

    // Overrides are applied to a copy of the compiled configuration; a non-empty returned text is
    // the reason for failure.
    out.backend = compiled;
    *error = out.backend.applyOverrides(parser);
    if (!error->isEmpty())
        return std::nullopt;
    out.pinFromStdin = parser.isSet(pinStdin);
    out.json = parser.isSet(json);
    out.link = parser.isSet(link);
    if (parser.isSet(hours)) {
        bool ok = false;
        const qint64 value = parser.value(hours).toLongLong(&ok);
        // Only a whole number above zero is taken: 24 passes, while 0, -3, 1.5 and abc fail.
        if (!ok || value <= 0) {
            *error = tr("--hours에는 시간을 자연수로 적어야 합니다");
            return std::nullopt;
        }
        out.hours = value;
    }
    // Keeps an option given with an empty value apart from one not given: --memo "" yields an
    // empty string, and no --memo yields none.
    const auto optional = [&parser](const QCommandLineOption &option) {
        return parser.isSet(option) ? std::optional(parser.value(option)) : std::nullopt;
    };
    out.memo = optional(memo);
    out.title = optional(title);
    out.text = optional(text);
    out.dir = optional(dir);
    out.png = optional(png);
    // Only edit rejects the pair; every other command already refuses --text in the option check.
    if (out.command == QLatin1String("edit") && out.text && out.memo) {
        *error = tr("edit에는 --text와 --memo 중 하나만 쓸 수 있습니다");
        return std::nullopt;
    }
    return out;
}
