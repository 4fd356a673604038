#pragma once
// Applies the SQL files built into the program, in order, each once: the
// platform stand-ins first, then the project's own migrations.
#include <string>
#include <vector>

namespace lb {

class PgConnection;

struct Migration {
    const char *name;
    const char *sql;
};

const std::vector<Migration> &embeddedMigrations();

// Returns the number of files applied now.
int applyMigrations(PgConnection &admin);

}  // namespace lb
