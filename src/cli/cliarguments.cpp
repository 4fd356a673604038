#include "cliarguments.h"

#include "corvane_version.h"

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
        {QStringLiteral("ls"), {0, 0, {QStringLiteral("--json")}}},
        {QStringLiteral("put"), {1, -1, {QStringLiteral("--hours"), QStringLiteral("--memo")}}},
        {QStringLiteral("note"), {1, 1, {QStringLiteral("--title"), QStringLiteral("--hours")}}},
        {QStringLiteral("get"), {1, 1, {QStringLiteral("--dir")}}},
        {QStringLiteral("rm"), {1, 1, {}}},
        {QStringLiteral("edit"),
         {1, 1, {QStringLiteral("--title"), QStringLiteral("--text"), QStringLiteral("--memo")}}},
        {QStringLiteral("reactivate"), {1, 1, {}}},
    };
    return shapes;
}

bool isBackendOption(const QString &name)
{
    return name == QLatin1String("--backend-url") || name == QLatin1String("--anon-key")
        || name == QLatin1String("--site-url");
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
        "  put FILE... [--hours N] [--memo TEXT]\n"
        "                     upload files\n"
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
        "                     reactivate a card where its plan allows; asks the PIN again\n");
}

QString CliArguments::versionLine()
{
    return QStringLiteral("corvane-cli " CORVANE_VERSION);
}

std::optional<CliArguments> CliArguments::parse(const QStringList &args, QString *error)
{
    CliArguments out;
    int i = 0;
    auto takeValue = [&](const QString &name, QString *value) -> bool {
        const QString &arg = args.at(i);
        if (arg.startsWith(name + QLatin1Char('='))) {
            *value = arg.mid(name.size() + 1);
            return true;
        }
        if (i + 1 >= args.size()) {
            *error = QStringLiteral("%1 needs a value").arg(name);
            return false;
        }
        *value = args.at(++i);
        return true;
    };
    auto optionName = [](const QString &arg) { return arg.section(QLatin1Char('='), 0, 0); };
    // Help and version end the parse wherever they stand before a "--", so
    // that `corvane-cli put --help` explains rather than complains.
    auto isHelp = [](const QString &arg) { return arg == QLatin1String("-h") || arg == QLatin1String("--help"); };
    auto versionOnly = [] {
        CliArguments version;
        version.showVersion = true;
        return version;
    };

    // Global options come before the command.
    for (; i < args.size(); ++i) {
        const QString arg = args.at(i);
        const QString name = optionName(arg);
        if (isBackendOption(name)) {
            QString value;
            if (!takeValue(name, &value))
                return std::nullopt;
            out.backendOverrides << name << value;
        } else if (arg == QLatin1String("--pin-stdin")) {
            out.pinFromStdin = true;
        } else if (isHelp(arg)) {
            error->clear();
            return std::nullopt;
        } else if (arg == QLatin1String("--version")) {
            return versionOnly();
        } else if (arg.startsWith(QLatin1String("--"))) {
            *error = QStringLiteral("unknown option %1").arg(arg);
            return std::nullopt;
        } else {
            break;
        }
    }
    if (i >= args.size()) {
        *error = QStringLiteral("no command");
        return std::nullopt;
    }
    out.command = args.at(i++);
    const auto shape = commands().constFind(out.command);
    if (shape == commands().constEnd()) {
        *error = QStringLiteral("unknown command %1").arg(out.command);
        return std::nullopt;
    }

    bool endOfOptions = false;
    for (; i < args.size(); ++i) {
        const QString arg = args.at(i);
        const QString name = optionName(arg);
        if (endOfOptions || !arg.startsWith(QLatin1String("--")) || arg == QLatin1String("-")) {
            out.positional << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            endOfOptions = true;
            continue;
        }
        if (isHelp(arg)) {
            error->clear();
            return std::nullopt;
        }
        if (arg == QLatin1String("--version"))
            return versionOnly();
        if (!shape->options.contains(name)) {
            *error = QStringLiteral("%1 does not take %2").arg(out.command, name);
            return std::nullopt;
        }
        if (name == QLatin1String("--json")) {
            out.json = true;
            continue;
        }
        QString value;
        if (!takeValue(name, &value))
            return std::nullopt;
        if (name == QLatin1String("--hours")) {
            bool ok = false;
            const qint64 hours = value.toLongLong(&ok);
            if (!ok || hours <= 0) {
                *error = QStringLiteral("--hours needs a whole number of hours");
                return std::nullopt;
            }
            out.hours = hours;
        } else if (name == QLatin1String("--memo")) {
            out.memo = value;
        } else if (name == QLatin1String("--title")) {
            out.title = value;
        } else if (name == QLatin1String("--text")) {
            out.text = value;
        } else if (name == QLatin1String("--dir")) {
            out.dir = value;
        }
    }

    if (out.positional.size() < shape->minPositional
        || (shape->maxPositional >= 0 && out.positional.size() > shape->maxPositional)) {
        *error = QStringLiteral("wrong number of arguments for %1").arg(out.command);
        return std::nullopt;
    }
    if (out.command == QLatin1String("edit") && out.text && out.memo) {
        *error = QStringLiteral("edit takes --text or --memo, not both");
        return std::nullopt;
    }
    return out;
}
