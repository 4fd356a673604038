#pragma once
// What localbase was started with. Read strictly: a service unit and scripts
// rely on it, so an unknown option or a missing value is a usage error.
#include <map>
#include <string>
#include <vector>

namespace lb {

struct CommandLine {
    std::string dataDir;
    int port = 54321;
    std::string demoPinFile;  // "-" for standard input
    std::string command;
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // --email, --tier
    bool showHelp = false;
    bool showVersion = false;
    std::string error;  // set: a usage error, printed with the usage (exit 2)

    static CommandLine parse(int argc, const char *const *argv);
    // Laid out the way help2man reads it: the man page is written from it.
    static std::string help();
    static std::string version();
};

}  // namespace lb
