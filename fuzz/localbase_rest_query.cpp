// The query string of a table request and its body's keys, turned into the
// statement localbase sends to PostgreSQL. Whatever the input, the SQL text
// may hold only the catalog's identifiers, the builder's own words and
// placeholders for bound values; every value the client wrote is a bound
// parameter, and every parameter is used.
#include "request_head.h"
#include "rest_statement.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

const lb::Table &cards()
{
    // Columns spelled whole, default included, so no field is left to chance.
    const auto column = [](std::string name, std::string type, bool primaryKey = false, std::string defaultExpr = {}) {
        return lb::Column {std::move(name), std::move(type), primaryKey, std::move(defaultExpr)};
    };
    static const lb::Table table {"cards",
                                  {column("id", "uuid", true, "gen_random_uuid()"), column("board_id", "uuid"),
                                   column("type", "text"), column("title", "text"), column("content", "jsonb"),
                                   column("position", "jsonb", false, "'{\"x\": 0, \"y\": 0}'::jsonb"),
                                   column("file_size", "bigint"), column("expires_at", "timestamp with time zone"),
                                   column("is_active", "boolean", false, "true"),
                                   column("reactivation_count", "integer", false, "0"), column("tags", "text[]"),
                                   column("created_at", "timestamp with time zone", false, "now()")}};
    return table;
}

// Words the builder writes itself, and the words of the catalog's type names.
const std::set<std::string> &knownWords()
{
    static const std::set<std::string> words = [] {
        std::set<std::string> w = {"with",
                                   "as",
                                   "select",
                                   "coalesce",
                                   "json_agg",
                                   "text",
                                   "count",
                                   "from",
                                   "_src",
                                   "_r",
                                   "_row",
                                   "_t",
                                   "public",
                                   "where",
                                   "and",
                                   "or",
                                   "not",
                                   "is",
                                   "null",
                                   "true",
                                   "false",
                                   "unknown",
                                   "like",
                                   "ilike",
                                   "any",
                                   "order",
                                   "by",
                                   "asc",
                                   "desc",
                                   "nulls",
                                   "first",
                                   "last",
                                   "limit",
                                   "offset",
                                   "bigint",
                                   "insert",
                                   "into",
                                   "default",
                                   "values",
                                   "json_populate_recordset",
                                   "json_populate_record",
                                   "json",
                                   "update",
                                   "set",
                                   "_b",
                                   "delete",
                                   "returning",
                                   "json_object_agg",
                                   "to_json",
                                   "_kv",
                                   "_k",
                                   "_v",
                                   "_n",
                                   "jsonb_array_elements",
                                   "jsonb",
                                   "ordinality",
                                   "_e",
                                   "cross",
                                   "join",
                                   "lateral",
                                   "jsonb_populate_record",
                                   "jsonb_build_object",
                                   "on",
                                   "conflict",
                                   "do",
                                   "nothing",
                                   "excluded"};
        for (const auto &c : cards().columns) {
            std::string word;
            for (char ch : c.type + " ") {
                if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_') {
                    word += ch;
                } else if (!word.empty()) {
                    w.insert(word);
                    word.clear();
                }
            }
        }
        return w;
    }();
    return words;
}

[[noreturn]] void fail(const char *what, const std::string &sql, std::size_t at)
{
    std::fprintf(stderr, "%s at offset %zu of:\n%s\n", what, at, sql.c_str());
    std::abort();
}

void checkSql(std::string sql, std::size_t paramCount)
{
    // The catalog's own default expressions are the one SQL text besides the
    // builder's: each may appear, in parentheses, and is checked no further.
    for (const auto &c : cards().columns) {
        if (c.defaultExpr.empty())
            continue;
        std::string quoted = "(" + c.defaultExpr + ")";
        for (auto at = sql.find(quoted); at != std::string::npos; at = sql.find(quoted, at))
            sql.replace(at, quoted.size(), "()");
    }
    std::set<std::size_t> used;
    for (std::size_t i = 0; i < sql.size();) {
        unsigned char c = static_cast<unsigned char>(sql[i]);
        if (c == '"') {
            std::string name;
            std::size_t j = i + 1;
            for (;; ++j) {
                if (j >= sql.size())
                    fail("unterminated identifier", sql, i);
                if (sql[j] == '"') {
                    if (j + 1 < sql.size() && sql[j + 1] == '"') {
                        name += '"';
                        ++j;
                        continue;
                    }
                    break;
                }
                name += sql[j];
            }
            if (name != cards().name && !cards().column(name))
                fail("identifier not from the catalog", sql, i);
            i = j + 1;
        } else if (c == '\'') {
            if (sql.compare(i, 4, "'[]'") != 0)
                fail("string literal", sql, i);
            i += 4;
        } else if (c == '$') {
            std::size_t j = i + 1;
            while (j < sql.size() && std::isdigit(static_cast<unsigned char>(sql[j])))
                ++j;
            if (j == i + 1 || j - i > 6)
                fail("bad placeholder", sql, i);
            std::size_t n = std::stoul(sql.substr(i + 1, j - i - 1));
            if (n < 1 || n > paramCount)
                fail("placeholder without a parameter", sql, i);
            used.insert(n);
            i = j;
        } else if (std::isalpha(c) || c == '_') {
            std::size_t j = i;
            while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_'))
                ++j;
            if (!knownWords().count(sql.substr(i, j - i)))
                fail("word the builder does not write", sql, i);
            i = j;
        } else if (std::isdigit(c)
                   || std::string_view(" (),.=<>:*[]-|").find(static_cast<char>(c)) != std::string_view::npos) {
            ++i;
        } else {
            fail("unexpected character", sql, i);
        }
    }
    if (used.size() != paramCount)
        fail("a bound parameter the statement never uses", sql, 0);
}

}  // namespace

// Input: one byte of method and flags, two bytes choosing body keys among the
// columns, a key of the input's own up to a newline (when flagged), then the
// query string as it arrives after "?". With the `columns` flag the keys are
// the columns asked for (an insert's objects may then lack some of them).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    static const char *const methods[] = {"GET", "HEAD", "POST", "PATCH", "DELETE"};
    lb::TableRequest request;
    request.method = methods[data[0] % 5];
    request.counted = data[0] & 0x08;
    bool noRows = data[0] & 0x10, extraKey = data[0] & 0x20;
    request.columnsGiven = data[0] & 0x40;
    request.missingDefault = data[0] & 0x80;
    if (data[0] & 0x40 || data[0] & 0x80)
        request.resolution = data[0] & 0x01 ? lb::Resolution::Merge : lb::Resolution::Refuse;
    unsigned picked = data[1] | (data[2] << 8);
    std::string rest(reinterpret_cast<const char *>(data) + 3, size - 3);

    nlohmann::json row = nlohmann::json::object();
    for (std::size_t i = 0; i < cards().columns.size(); ++i)
        if (picked & (1u << i))
            row[cards().columns[i].name] = "v";
    if (extraKey) {
        auto newline = rest.find('\n');
        row[rest.substr(0, newline)] = 1;
        rest = newline == std::string::npos ? "" : rest.substr(newline + 1);
    }
    // The keys are those of the body's objects, as the route reads them.
    nlohmann::json rows = noRows ? nlohmann::json::array() : nlohmann::json::array({row});
    if (!noRows)
        for (auto it = row.begin(); it != row.end(); ++it)
            request.keys.push_back(it.key());
    if (request.method == "POST" || request.method == "PATCH")
        request.rows = &rows;
    else
        request.keys.clear();
    lb::parseQuery(rest, request.query);

    auto built = lb::buildTableStatement(cards(), request);
    if (auto *st = std::get_if<lb::TableStatement>(&built)) {
        checkSql(st->sql, st->params.size());
        // libpq passes values as C strings: one holding a NUL would be cut short.
        for (const auto &p : st->params)
            if (p && p->find('\0') != std::string::npos)
                fail("a parameter holding NUL", st->sql, 0);
    }
    return 0;
}
