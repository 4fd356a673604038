#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The command line of corvane-cli, read strictly: scripts rely on it, so an
// unknown option or a missing value is a usage error, never a guess.
struct CliArguments {
    QStringList backendOverrides;  // --backend-url / --anon-key / --site-url, handed to BackendConfig
    bool pinFromStdin = false;
    QString command;
    bool showVersion = false;  // --version: versionLine() on stdout, nothing else runs

    QStringList positional;  // command arguments in order (USERNAME, FILE..., TEXT, CARD_ID)
    bool json = false;  // ls --json
    std::optional<qint64> hours;  // put, note
    std::optional<QString> memo;  // put, edit
    std::optional<QString> title;  // note, edit
    std::optional<QString> text;  // edit
    std::optional<QString> dir;  // get

    // Parses `args` (without the program name). On a usage error returns none
    // and puts the reason in `error`; --help returns none with `error` empty.
    // --version returns arguments with no command, only showVersion.
    static std::optional<CliArguments> parse(const QStringList &args, QString *error);
    static QString usage();
    static QString versionLine();  // "corvane-cli x.y.z"
};
