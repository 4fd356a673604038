#pragma once
// The tables, columns and functions of the public schema, read once at start.
// Every identifier that reaches SQL text is looked up here first.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lb {

class PgConnection;

struct Column {
    std::string name;
    std::string type;  // format_type() of the column, used for parameter casts
    bool primaryKey = false;
    std::string defaultExpr;  // the column's default as SQL (the catalog's own text), empty without one
};

struct Table {
    std::string name;
    std::vector<Column> columns;
    const Column *column(const std::string &name) const;
};

struct FunctionArg {
    std::string name;
    std::string type;
};

struct Function {
    std::string name;
    std::vector<FunctionArg> args;
    int defaults = 0;  // trailing arguments with defaults
    bool returnsSet = false;
    bool returnsVoid = false;
};

class Catalog {
public:
    void load(PgConnection &conn);
    const Table *table(const std::string &name) const;
    // The overload whose named arguments match the given keys exactly, or
    // leave out only arguments that have defaults.
    const Function *function(const std::string &name, const std::vector<std::string> &keys) const;
    bool hasFunction(const std::string &name) const;

private:
    std::map<std::string, Table> tables_;
    std::multimap<std::string, Function> functions_;
};

// Double-quoted SQL identifier; only used on names taken from the catalog.
std::string quoteIdent(const std::string &name);

}  // namespace lb
