#pragma once

#include "backend/backendconfig.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <optional>

// The command line of corvane-cli, read strictly: scripts rely on it, so an
// unknown option or a missing value is a usage error, never a guess.
struct CliArguments {
    BackendConfig backend;  // the compiled one with --backend-url / --anon-key / --site-url applied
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
    bool link = false;  // put --link
    std::optional<QString> png;  // qr --png

    // Parses `args` (without the program name), every option checked,
    // options before or after the command. On a usage error returns none and
    // puts the reason, one line, in `error`; --help returns none with `error`
    // empty. --version returns arguments with no command, only showVersion.
    static std::optional<CliArguments> parse(const QStringList &args, const BackendConfig &compiled, QString *error);
    static QString usage();
    // A usage error as printed: one line naming `reason` and where help is.
    static QString usageError(const QString &reason);
    static QString versionLine();  // "corvane-cli x.y.z"

    // Its texts' context in the catalogues.
    Q_DECLARE_TR_FUNCTIONS(CliArguments)
};
