#include "cliarguments.h"

#include <QMap>

namespace {
struct CommandShape {
    int minPositional;
    int maxPositional;  // -1: any number
    QStringList options;
};

const QMap<QString, CommandShape> &commands()
{
    static const QMap<QString, CommandShape> shapes{
        {QStringLiteral("login"), {1, 1, {}}},
        {QStringLiteral("logout"), {0, 0, {}}},
        {QStringLiteral("whoami"), {0, 0, {}}},
        {QStringLiteral("ls"), {0, 0, {QStringLiteral("--json")}}},
        {QStringLiteral("put"), {1, -1, {QStringLiteral("--hours"), QStringLiteral("--memo")}}},
        {QStringLiteral("note"), {1, 1, {QStringLiteral("--title"), QStringLiteral("--hours")}}},
        {QStringLiteral("get"), {1, 1, {QStringLiteral("--dir")}}},
        {QStringLiteral("rm"), {1, 1, {}}},
        {QStringLiteral("edit"), {1, 1, {QStringLiteral("--title"), QStringLiteral("--text"), QStringLiteral("--memo")}}},
        {QStringLiteral("reactivate"), {1, 1, {}}},
    };
    return shapes;
}

bool isBackendOption(const QString &name)
{
    return name == QLatin1String("--backend-url") || name == QLatin1String("--anon-key")
        || name == QLatin1String("--site-url");
}
} // namespace

QString CliArguments::usage()
{
    return QStringLiteral(
        "usage: corvane-cli [--backend-url URL] [--anon-key KEY] [--pin-stdin] COMMAND [ARGS]\n"
        "  login USERNAME              the PIN is asked without echo, or read as one line from stdin with --pin-stdin\n"
        "  logout\n"
        "  whoami                      username, tier, active count / limit\n"
        "  ls [--json]                 the board, newest first\n"
        "  put FILE... [--hours N] [--memo TEXT]\n"
        "  note TEXT|- [--title T] [--hours N]              \"-\" reads the text from stdin\n"
        "  get CARD_ID [--dir DIR]     default: the Downloads folder; prints the saved path\n"
        "  rm CARD_ID\n"
        "  edit CARD_ID [--title T] [--text T | --memo M]   asks the PIN again\n"
        "  reactivate CARD_ID          asks the PIN again\n");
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
        } else if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            *error = QString();
            return std::nullopt;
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
