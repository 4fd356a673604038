/*
 * Turns argv into a CommandLine, stopping at the first usage error and keeping only that message;
 * help and version skip the command checks. The command, its argument count and where --email and
 * --tier may appear are then checked, and the data folder falls back to the XDG or home location.
 */
#include "command_line.h"

#include <cstdlib>

#ifndef LOCALBASE_VERSION
// Used when the build defines no version, so --version prints localbase 0.
#define LOCALBASE_VERSION "0"
#endif

namespace lb {
namespace {

// The commands and how many arguments each takes.
const std::map<std::string, std::size_t> &commandArity()
{
    // Keys are the commands parse accepts; each value is the exact count of positional arguments
    // after it.
    static const std::map<std::string, std::size_t> arity {
        {"serve", 0}, {"add-user", 1}, {"reset-pin", 1}, {"list-users", 0}};
    return arity;
}

// $XDG_DATA_HOME/corvane-localbase, or ~/.local/share/corvane-localbase: where
// the client looks for the backend's key, and where the user service keeps it.
std::string defaultDataDir()
{
    const char *dataHome = std::getenv("XDG_DATA_HOME");
    // Only absolute paths are used: a relative XDG_DATA_HOME is ignored and HOME is tried instead.
    if (dataHome && dataHome[0] == '/')
        return std::string(dataHome) + "/corvane-localbase";
    const char *home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/share/corvane-localbase";
    // Empty when neither variable names an absolute folder; parse turns that into an error.
    return {};
}

}  // namespace

std::string CommandLine::help()
{
    return "Usage: localbase [OPTION]... COMMAND [ARGS]...\n"
           "Serves a local stand-in for Corvane's hosted backend (sign-in by PIN, the board's\n"
           "tables and the file storage) on 127.0.0.1 from a private PostgreSQL 15 cluster,\n"
           "and manages its accounts.\n"
           "\n"
           "Options:\n"
           "  --data-dir DIR     the backend's data folder, made on first use: its keys\n"
           "                     (anon-key, jwt-secret), stored files and database\n"
           "                     (default $XDG_DATA_HOME/corvane-localbase, that is\n"
           "                     ~/.local/share/corvane-localbase)\n"
           "  --port N           serve: the port on 127.0.0.1 to listen on (default 54321)\n"
           "  --demo-pin-file FILE|-\n"
           "                     serve: the PIN of the \"demo\" account made on the first\n"
           "                     start, read from FILE or standard input (\"-\"); without\n"
           "                     it a random PIN is made and printed once\n"
           "  --email EMAIL      add-user: the account's e-mail address\n"
           "                     (default NAME@localbase.invalid)\n"
           "  --tier TIER        add-user: the account's plan, free or pro (default free)\n"
           "  --help             print this help and exit\n"
           "  --version          print the version and exit\n"
           "\n"
           "Commands:\n"
           "  serve              run the backend until SIGINT or SIGTERM\n"
           "  add-user NAME      make an account; its 4-digit PIN is read from standard\n"
           "                     input; prints the account's id\n"
           "  reset-pin NAME     give an account a new PIN, read from standard input, and\n"
           "                     lift a PIN lock\n"
           "  list-users         print the accounts, one a line: name, plan, e-mail,\n"
           "                     created (tab-separated)\n"
           "\n"
           "The account commands work whether or not the backend is running; without it they\n"
           "start the database for the moment they need it.\n";
}

std::string CommandLine::version()
{
    // LOCALBASE_VERSION must expand to a string literal, since it is joined to the others at
    // compile time.
    return "localbase " LOCALBASE_VERSION "\n";
}

CommandLine CommandLine::parse(int argc, const char *const *argv)
{
    CommandLine c;
    // Keeps the first problem only; later calls leave it, and the loop below stops once one is
    // set.
    auto fail = [&c](std::string problem) {
        if (c.error.empty())
            c.error = std::move(problem);
    };
    for (int i = 1; i < argc && c.error.empty(); ++i) {
        const std::string arg = argv[i];
        // Consumes the next argument as this option's value; at the end of argv it records an
        // error and gives an empty string.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                fail(arg + " needs a value");
                return {};
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            c.showHelp = true;
        } else if (arg == "--version") {
            c.showVersion = true;
        } else if (arg == "--data-dir") {
            c.dataDir = value();
        } else if (arg == "--port") {
            const std::string v = value();
            // At most five digits keeps stoi in range; 70000 passes this test but fails the range
            // check, and an empty or signed value becomes -1 and fails too.
            const bool digits = !v.empty() && v.size() <= 5 && v.find_first_not_of("0123456789") == std::string::npos;
            c.port = digits ? std::stoi(v) : -1;
            if (c.port < 1 || c.port > 65535)
                fail("--port takes a number from 1 to 65535");
        } else if (arg == "--demo-pin") {
            // A PIN on the command line is visible to every user in the process list.
            fail("--demo-pin is gone: pass the PIN in a file or on standard input with --demo-pin-file FILE|-");
        } else if (arg == "--demo-pin-file") {
            c.demoPinFile = value();
        } else if (arg == "--email" || arg == "--tier") {
            c.options[arg] = value();
        } else if (arg.rfind("--", 0) == 0) {
            // Any other word starting with two dashes is refused; a single dash or plain word is
            // taken as the command, then as positional.
            fail("unknown option " + arg);
        } else if (c.command.empty()) {
            c.command = arg;
        } else {
            c.positional.push_back(arg);
        }
    }
    // An error, help or version ends parsing here, so the command checks below do not run.
    if (!c.error.empty() || c.showHelp || c.showVersion)
        return c;

    const auto arity = commandArity().find(c.command);
    // Only one of these checks can fail; for options on another command the first in map order is
    // named, so --email before --tier.
    if (c.command.empty())
        fail("a command is required");
    else if (arity == commandArity().end())
        fail("unknown command " + c.command);
    else if (c.positional.size() != arity->second)
        fail(c.command + (arity->second == 0 ? " takes no arguments" : " takes one NAME"));
    else if (c.command != "add-user" && !c.options.empty())
        fail(c.options.begin()->first + " belongs to add-user");
    // Only after the checks pass; with HOME=/home/u and no XDG_DATA_HOME the folder goes under
    // /home/u/.local/share.
    if (c.error.empty() && c.dataDir.empty())
        c.dataDir = defaultDataDir();
    if (c.error.empty() && c.dataDir.empty())
        fail("--data-dir is needed when neither XDG_DATA_HOME nor HOME names a folder");
    return c;
}

}  // namespace lb
