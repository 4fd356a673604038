#include "cliarguments.h"

#include "corvane_version.h"

#include <QCommandLineParser>
#include <QMap>

namespace {
struct CommandShape {
    int minPositional;
    int maxPositional;  // -1: any number
    QStringList options;
};

const QMap<QString, CommandShape> &commands()
{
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
    return QStringLiteral(
        "Usage: corvane-cli [OPTION]... COMMAND [ARGS]...\n"
        "Works on the Corvane board from a terminal, with the desktop program's sign-in and settings.\n"
        "\n"
        "Options (before the command):\n"
        "  --backend-url URL  backend project address for this run\n"
        "  --anon-key KEY     backend public (anonymous) key for this run\n"
        "  --site-url URL     service web site address for this run\n"
        "  --pin-stdin        read the PIN as one line from standard input\n"
        "  --help             print this help and exit\n"
        "  --version          print the version and exit\n"
        "\n"
        "Commands:\n"
        "  login USERNAME     sign in; the PIN is asked without echo\n"
        "  logout             sign out\n"
        "  whoami             username, tier, active count / limit\n"
        "  ls [--json]        the board, newest first\n"
        "  put FILE... [--hours N] [--memo TEXT] [--link]\n"
        "                     upload files; with --link print only the link of the\n"
        "                     last file's card\n"
        "  note TEXT|- [--title T] [--hours N]\n"
        "                     post a note; \"-\" reads the text from standard input\n"
        "  get CARD_ID [--dir DIR]\n"
        "                     download a card's file into DIR (default: the Downloads\n"
        "                     folder) and print the saved path\n"
        "  rm CARD_ID         remove a card\n"
        "  edit CARD_ID [--title T] [--text T | --memo M]\n"
        "                     change a card's title, a note's text or a file's memo;\n"
        "                     asks the PIN again\n"
        "  reactivate CARD_ID\n"
        "                     reactivate a card where its plan allows; asks the PIN again\n"
        "  link CARD_ID       print the link a file card is shared by\n"
        "  qr CARD_ID [--png FILE]\n"
        "                     draw the card's link as a QR code in the terminal, or\n"
        "                     write it to FILE as a PNG image\n");
}

QString CliArguments::usageError(const QString &reason)
{
    return QStringLiteral("corvane-cli: %1 (see corvane-cli --help)\n").arg(reason);
}

QString CliArguments::versionLine()
{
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
    if (!parser.parse(QStringList {QStringLiteral("corvane-cli")} + args)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    // Help and version answer wherever they stand before a "--", so that
    // `corvane-cli put --help` explains rather than complains.
    if (parser.isSet(help)) {
        error->clear();
        return std::nullopt;
    }
    CliArguments out;
    if (parser.isSet(version)) {
        out.showVersion = true;
        return out;
    }

    out.positional = parser.positionalArguments();
    if (out.positional.isEmpty()) {
        *error = QStringLiteral("no command");
        return std::nullopt;
    }
    out.command = out.positional.takeFirst();
    const auto shape = commands().constFind(out.command);
    if (shape == commands().constEnd()) {
        *error = QStringLiteral("unknown command %1").arg(out.command);
        return std::nullopt;
    }
    for (const QString &name : parser.optionNames()) {
        if (!isGlobalOption(name) && !shape->options.contains(name)) {
            *error = QStringLiteral("%1 does not take --%2").arg(out.command, name);
            return std::nullopt;
        }
    }
    if (out.positional.size() < shape->minPositional
        || (shape->maxPositional >= 0 && out.positional.size() > shape->maxPositional)) {
        *error = QStringLiteral("wrong number of arguments for %1").arg(out.command);
        return std::nullopt;
    }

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
        if (!ok || value <= 0) {
            *error = QStringLiteral("--hours needs a whole number of hours");
            return std::nullopt;
        }
        out.hours = value;
    }
    const auto optional = [&parser](const QCommandLineOption &option) {
        return parser.isSet(option) ? std::optional(parser.value(option)) : std::nullopt;
    };
    out.memo = optional(memo);
    out.title = optional(title);
    out.text = optional(text);
    out.dir = optional(dir);
    out.png = optional(png);
    if (out.command == QLatin1String("edit") && out.text && out.memo) {
        *error = QStringLiteral("edit takes --text or --memo, not both");
        return std::nullopt;
    }
    return out;
}
