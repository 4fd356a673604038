/*
 * Turns PostgREST-style query parameters into SQL fragments for one catalog table: a select list,
 * a where clause, an order by and a limit. parse() hands each parameter to its parser; filters and
 * logic trees add conditions and bind their values at once, while select, limit and offset are
 * stored and bound only after every parameter is read. Column names reach the SQL only once
 * columnError() finds them in the table, and only through quoteIdent(); the select, where and
 * order fragments refer to the table as _t.
 */
#include "rest_query.h"

#include <algorithm>
#include <cctype>

namespace lb {
namespace {

std::vector<std::string> split(const std::string &text, char sep)
{
    // Empty pieces are kept, so "a,,b" gives three parts and "" gives one empty part; callers rely
    // on there being at least one part.
    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
        if (c == sep) {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(current);
    return parts;
}

bool isIdentifier(const std::string &s)
{
    // Names of letters, digits and underscores, not starting with a digit and at most 63
    // characters long, pass; anything else, such as a cast or a dotted path, is refused by the
    // callers.
    if (s.empty() || s.size() > 63 || std::isdigit(static_cast<unsigned char>(s[0])))
        return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

bool isCount(const std::string &s)
{
    // Up to 18 digits, so the value fits the bigint cast it is bound with.
    return !s.empty() && s.size() <= 18 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

RestError parseError(const std::string &message, const std::string &details)
{
    // Status 400 with PGRST100 is the error every parse failure in this file returns.
    return {400, "PGRST100", message, details};
}

// Items of in.(a,"b,c",d) as PostgREST reads them: commas split unless quoted.
bool parseList(const std::string &text, std::vector<std::string> &items)
{
    if (text.size() < 2 || text.front() != '(' || text.back() != ')')
        return false;
    std::string body = text.substr(1, text.size() - 2);
    if (body.empty())
        return true;
    std::string current;
    bool quoted = false, wasQuoted = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (quoted) {
            if (c == '\\' && i + 1 < body.size())
                current += body[++i];
            else if (c == '"')
                quoted = false;
            else
                current += c;
        } else if (c == '"' && current.empty() && !wasQuoted) {
            // A quote opens a quoted item only as the item's first character, and a backslash
            // inside quotes takes the next character literally; example: (a,"b,c",d) gives a, b,c
            // and d, while () gives an empty list.
            quoted = wasQuoted = true;
        } else if (c == ',') {
            items.push_back(current);
            current.clear();
            wasQuoted = false;
        } else {
            current += c;
        }
    }
    if (quoted)
        return false;
    items.push_back(current);
    return true;
}

// A PostgreSQL array literal with every element quoted.
std::string arrayLiteral(const std::vector<std::string> &items)
{
    std::string out = "{";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += ',';
        out += '"';
        for (char c : items[i]) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

// Nested trees past this depth are refused rather than handed to the planner.
constexpr int kMaxLogicDepth = 16;

bool startsWith(const std::string &s, const char *prefix)
{
    return s.rfind(prefix, 0) == 0;
}

// The members of "(a.eq.1,or(b.eq.2,c.in.(3,4)),d.eq.\"x,y\")": split at the
// commas outside parentheses and double quotes. False when unbalanced or empty.
bool splitLogic(const std::string &text, std::vector<std::string> &members)
{
    if (text.size() < 2 || text.front() != '(' || text.back() != ')')
        return false;
    int depth = 0;
    bool quoted = false;
    std::string current;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            // Inside quotes a backslash and the character after it are both copied, so the escape
            // survives for unquote() to remove later.
            if (c == '\\' && i + 2 < text.size()) {
                current += c;
                c = text[++i];
            } else if (c == '"') {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth < 0) {
            return false;
        } else if (c == ',' && depth == 0) {
            members.push_back(std::move(current));
            current.clear();
            continue;
        }
        current += c;
    }
    members.push_back(std::move(current));
    // Example: "(a.eq.1,or(b.eq.2,c.in.(3,4)))" gives a.eq.1 and or(b.eq.2,c.in.(3,4));
    // "(a.eq.1,)" fails on the empty member and "(a))" on a negative depth.
    return !quoted && depth == 0
        && std::none_of(members.begin(), members.end(), [](const std::string &m) { return m.empty(); });
}

// "\"a,b\"" as the value a,b; anything not wholly quoted is taken as it is.
std::string unquote(const std::string &value)
{
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return value;
    std::string out;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        // A backslash takes the next character literally, except when that character is the
        // closing quote, which is why the test stops two short of the end.
        if (value[i] == '\\' && i + 2 < value.size())
            ++i;
        out += value[i];
    }
    return out;
}

}  // namespace

std::string RestQuery::bind(std::string value)
{
    params_.emplace_back(std::move(value));
    // Placeholders are numbered in call order, so $N names the Nth value in params_ wherever its
    // fragment lands in the text.
    return "$" + std::to_string(params_.size());
}

std::optional<RestError> RestQuery::columnError(const std::string &name) const
{
    if (table_.column(name))
        return std::nullopt;
    // 42703 is PostgreSQL's undefined_column error code.
    return RestError {400, "42703", "column " + table_.name + "." + name + " does not exist", ""};
}

std::optional<RestError> RestQuery::parse(const httplib::Params &query)
{
    for (const auto &[name, value] : query) {
        // A NUL byte in any name or value is refused with code 22021 before anything is parsed.
        if (name.find('\0') != std::string::npos || value.find('\0') != std::string::npos)
            return RestError {400, "22021", "invalid byte sequence for encoding \"UTF8\": 0x00", ""};
        std::optional<RestError> err;
        if (name == "select")
            err = parseSelect(value);
        else if (name == "order")
            err = parseOrder(value);
        else if (name == "limit" || name == "offset")
            err = parseCount(name, value);
        else if (name == "columns" || name == "apikey" || name == "on_conflict")
            continue;
        else if (name == "or" || name == "and" || name == "not.or" || name == "not.and") {
            std::string cond;
            // name.back() tells "or" and "not.or" from "and" and "not.and", and the tree starts at
            // depth 1.
            err = parseLogic(value, name.back() == 'r', startsWith(name, "not."), 1, cond);
            if (!err)
                conditions_.push_back(std::move(cond));
        } else
            err = parseFilter(name, value);
        if (err)
            return err;
    }
    // Top-level conditions, from plain filters and logic trees alike, are joined with and in the
    // order they were given.
    if (!conditions_.empty()) {
        where_ = " where ";
        for (std::size_t i = 0; i < conditions_.size(); ++i)
            where_ += (i ? " and " : "") + conditions_[i];
    }
    select_ = buildSelect();
    if (!limitValue_.empty())
        limit_ += " limit " + bind(limitValue_) + "::bigint";
    if (!offsetValue_.empty())
        limit_ += " offset " + bind(offsetValue_) + "::bigint";
    return std::nullopt;
}

std::optional<RestError> RestQuery::parseSelect(const std::string &text)
{
    // (column, key in the answer); a null column stands for "*".
    std::vector<std::pair<const Column *, std::string>> items;
    bool renamed = false;
    for (auto item : split(text, ',')) {
        while (!item.empty() && item.front() == ' ')
            item.erase(item.begin());
        while (!item.empty() && item.back() == ' ')
            item.pop_back();
        if (item == "*") {
            items.emplace_back(nullptr, "");
            continue;
        }
        std::string alias, column = item;
        // A colon marks an alias unless it begins "::", so "n:name" selects name as n, while
        // "name::text" keeps its colons and then fails isIdentifier.
        if (auto colon = item.find(':'); colon != std::string::npos && item.compare(colon, 2, "::") != 0) {
            alias = item.substr(0, colon);
            column = item.substr(colon + 1);
        }
        if (!isIdentifier(column) || (!alias.empty() && !isIdentifier(alias)))
            return parseError("\"failed to parse select parameter (" + text + ")\"",
                              "Only column names, aliases and * are supported");
        if (auto err = columnError(column))
            return err;
        // Only an alias that differs from its column counts, so "id:id" keeps the plain select
        // list.
        renamed = renamed || (!alias.empty() && alias != column);
        items.emplace_back(table_.column(column), alias.empty() ? column : alias);
    }
    if (items.empty())
        return parseError("\"failed to parse select parameter (" + text + ")\"", "Empty select list");
    // Built once every parameter is read, so a repeated select binds nothing unused.
    selectItems_ = std::move(items);
    renamed_ = renamed;
    return std::nullopt;
}

std::string RestQuery::buildSelect()
{
    if (selectItems_.empty())
        return "_t.*";
    std::string out;
    if (!renamed_) {
        for (const auto &[col, key] : selectItems_)
            out += (out.empty() ? "" : ", ") + (col ? "_t." + quoteIdent(col->name) : std::string("_t.*"));
        return out;
    }
    // An alias is the client's text, so it never becomes an identifier: the
    // row is built as JSON with the keys bound, in the order asked.
    std::string pairs;
    int n = 0;
    auto pair = [&](const Column &col, const std::string &key) {
        // Example: select=id,n:name gives (1, $1::text, to_json(_t."id")), (2, $2::text,
        // to_json(_t."name")); _n keeps the requested order in json_object_agg, and * expands to
        // every catalog column under its own name.
        pairs += (pairs.empty() ? "(" : ", (") + std::to_string(++n) + ", " + bind(key) + "::text, to_json(_t."
            + quoteIdent(col.name) + "))";
    };
    for (const auto &[col, key] : selectItems_) {
        if (col)
            pair(*col, key);
        else
            for (const auto &c : table_.columns)
                pair(c, c.name);
    }
    return "(select json_object_agg(_k, _v order by _n) from (values " + pairs + ") _kv(_n, _k, _v)) as _row";
}

std::optional<RestError> RestQuery::parseFilter(const std::string &column, const std::string &text)
{
    std::string cond;
    auto err = condition(column, text, false, cond);
    if (!err)
        conditions_.push_back(std::move(cond));
    return err;
}

std::optional<RestError> RestQuery::parseLogic(const std::string &text, bool isOr, bool negate, int depth,
                                               std::string &out)
{
    auto fail = [&](const std::string &details) {
        return parseError("\"failed to parse logic tree (" + text + ")\"", details);
    };
    if (depth > kMaxLogicDepth)
        return fail("Logic trees nest at most " + std::to_string(kMaxLogicDepth) + " deep");
    std::vector<std::string> members;
    if (!splitLogic(text, members))
        return fail("Expected a parenthesised, comma-separated list of filters");
    std::string joined;
    for (const auto &member : members) {
        std::string cond;
        std::optional<RestError> err;
        std::string tree = startsWith(member, "not.") ? member.substr(4) : member;
        if (startsWith(tree, "or(") || startsWith(tree, "and(")) {
            bool nestedOr = tree[0] == 'o';
            // A "not." before a nested or( or and( negates that subtree, and the nested call gets
            // the text from its opening parenthesis: "not.or(a.eq.1)" passes "(a.eq.1)" with
            // negate set.
            err = parseLogic(tree.substr(nestedOr ? 2 : 3), nestedOr, tree.size() != member.size(), depth + 1, cond);
        } else if (auto dot = member.find('.'); dot != std::string::npos) {
            // Any other member splits at its first dot into column and operator.value, with inTree
            // set so quoted values get unquoted.
            err = condition(member.substr(0, dot), member.substr(dot + 1), true, cond);
        } else {
            err = fail("Expected column.operator.value in " + member);
        }
        if (err)
            return err;
        joined += (joined.empty() ? "" : isOr ? " or " : " and ") + cond;
    }
    // Members join with or or and per isOr, and the parentheses keep that precedence inside the
    // top-level and.
    out = (negate ? "not (" : "(") + joined + ")";
    return std::nullopt;
}

std::optional<RestError> RestQuery::condition(const std::string &column, const std::string &text, bool inTree,
                                              std::string &out)
{
    if (!isIdentifier(column))
        return parseError("\"failed to parse filter (" + column + ")\"", "Only plain column filters are supported");
    if (auto err = columnError(column))
        return err;
    // The dereference holds because columnError() has just found the column.
    const Column &col = *table_.column(column);
    std::string rest = text;
    bool negate = false;
    if (rest.rfind("not.", 0) == 0) {
        negate = true;
        rest = rest.substr(4);
    }
    auto dot = rest.find('.');
    if (dot == std::string::npos)
        return parseError("\"failed to parse filter (" + text + ")\"", "Expected operator.value");
    std::string op = rest.substr(0, dot), value = rest.substr(dot + 1);
    // In trees a value may be quoted to carry commas or parentheses; in lists keep their quotes,
    // which parseList reads itself.
    if (inTree && op != "in")
        value = unquote(value);
    std::string lhs = "_t." + quoteIdent(column), cond;

    static const std::map<std::string, std::string> comparisons
        = {{"eq", "="}, {"neq", "<>"}, {"gt", ">"}, {"gte", ">="}, {"lt", "<"}, {"lte", "<="}};
    if (auto it = comparisons.find(op); it != comparisons.end()) {
        // The bound value is cast to the column's catalog type, e.g. age.gt.30 on an integer
        // column gives _t."age" > $1::integer.
        cond = lhs + " " + it->second + " " + bind(value) + "::" + col.type;
    } else if (op == "like" || op == "ilike") {
        // The * wildcard becomes SQL's %, and the column is compared as text so a column of any
        // type can be matched.
        for (auto &c : value)
            if (c == '*')
                c = '%';
        cond = lhs + "::text " + (op == "like" ? "like " : "ilike ") + bind(value);
    } else if (op == "is") {
        std::string v;
        for (char c : value)
            v += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (v != "null" && v != "true" && v != "false" && v != "unknown")
            return parseError("\"failed to parse filter (" + text + ")\"", "is accepts null, true, false or unknown");
        // v can only be one of four fixed keywords here, so it is written into the text unbound.
        cond = lhs + " is " + v;
    } else if (op == "in") {
        std::vector<std::string> items;
        if (!parseList(value, items))
            return parseError("\"failed to parse filter (" + text + ")\"", "Expected a list in parentheses");
        // Example: id.in.(1,2) on an integer column binds {"1","2"} and gives _t."id" =
        // any($1::integer[]).
        cond = lhs + " = any(" + bind(arrayLiteral(items)) + "::" + col.type + "[])";
    } else {
        return parseError("\"failed to parse filter (" + text + ")\"", "Unknown operator " + op);
    }
    // A leading "not." in the value negates just this condition, e.g. x=not.eq.5 gives not (_t."x"
    // = $1::...).
    out = negate ? "not (" + cond + ")" : cond;
    return std::nullopt;
}

std::optional<RestError> RestQuery::parseOrder(const std::string &text)
{
    std::string out;
    for (const auto &item : split(text, ',')) {
        auto parts = split(item, '.');
        // parts[0] exists because split() returns at least one piece; an unknown column reports
        // 42703 before the identifier check.
        if (auto err = columnError(parts[0]); err || !isIdentifier(parts[0]))
            return err ? err : parseError("\"failed to parse order (" + text + ")\"", "");
        std::string term = "_t." + quoteIdent(parts[0]);
        bool direction = false, nulls = false;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            const auto &m = parts[i];
            // Each modifier may appear once, in either order: "age.desc.nullslast" gives _t."age"
            // desc nulls last, while "age.asc.desc" fails.
            if ((m == "asc" || m == "desc") && !direction) {
                term += m == "asc" ? " asc" : " desc";
                direction = true;
            } else if ((m == "nullsfirst" || m == "nullslast") && !nulls) {
                term += m == "nullsfirst" ? " nulls first" : " nulls last";
                nulls = true;
            } else {
                return parseError("\"failed to parse order (" + text + ")\"", "Unexpected modifier " + m);
            }
        }
        out += (out.empty() ? "" : ", ") + term;
    }
    // A second order parameter replaces the first rather than adding to it.
    order_ = " order by " + out;
    return std::nullopt;
}

std::optional<RestError> RestQuery::parseCount(const std::string &name, const std::string &text)
{
    if (!isCount(text))
        return parseError("\"failed to parse " + name + " parameter (" + text + ")\"", "Expected a whole number");
    (name == "limit" ? limitValue_ : offsetValue_) = text;
    return std::nullopt;
}

}  // namespace lb
