#include "rest_statement.h"

#include <algorithm>
#include <string_view>

namespace lb {
namespace {

// The first row is aggregated a second time only when it is asked for: for a
// list it would double the work of the statement.
std::string wrap(const std::string &source, const std::string &row, bool firstRow, const std::string &countSource = "")
{
    return "with _src as (" + source + ") select coalesce(json_agg(" + row + "), '[]')::text, count(*), "
        + (firstRow ? "(json_agg(" + row + ") -> 0)::text" : std::string("null::text"))
        + (countSource.empty() ? "" : ", (" + countSource + ")") + " from _src _r";
}

std::string_view trimmed(std::string_view s)
{
    s.remove_prefix(std::min(s.find_first_not_of(' '), s.size()));
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

// The ON CONFLICT clause of an upsert: the target columns (the primary key
// unless the request names others) and what a matching row gets. Whether the
// target is a unique key is left to PostgreSQL, which refuses the whole
// statement (42P10) when it is not.
std::variant<std::string, RestError> conflictClause(const Table &table, const TableRequest &request)
{
    if (request.resolution == Resolution::Refuse)
        return std::string();
    std::string target;
    auto add = [&](const std::string &name) { target += (target.empty() ? "" : ", ") + quoteIdent(name); };
    if (request.onConflict.empty()) {
        for (const auto &c : table.columns)
            if (c.primaryKey)
                add(c.name);
        if (target.empty())  // no key to meet: every row is new
            return std::string();
    } else {
        std::string_view rest(request.onConflict);
        for (;;) {
            auto comma = rest.find(',');
            std::string name(trimmed(rest.substr(0, comma)));
            if (!table.column(name))
                return RestError {
                    400, "PGRST204",
                    "Could not find the '" + name + "' column of '" + table.name + "' in the schema cache", ""};
            add(name);
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
    }
    std::string sets;
    for (const auto &k : request.keys)
        sets += (sets.empty() ? "" : ", ") + quoteIdent(k) + " = excluded." + quoteIdent(k);
    bool merge = request.resolution == Resolution::Merge && !sets.empty();
    return " on conflict (" + target + ") " + (merge ? "do update set " + sets : std::string("do nothing"));
}

// The listed columns of each object, in the body's order, where a key the
// object lacks takes the column's default, as the hosted layer does it: each
// object is laid over an object of the defaults. Column names in the JSON are
// bound values; the defaults are the catalog's own expressions.
std::string defaultedColumns(const Table &table, const TableRequest &request, std::vector<Param> &params)
{
    std::string defaults, list;
    for (const auto &k : request.keys) {
        list += (list.empty() ? "_b." : ", _b.") + quoteIdent(k);
        const Column *c = table.column(k);
        if (c->defaultExpr.empty())
            continue;
        params.emplace_back(k);
        defaults += (defaults.empty() ? "" : ", ") + ("$" + std::to_string(params.size())) + "::text, ("
            + c->defaultExpr + ")";
    }
    std::string name = "public." + quoteIdent(table.name);
    return list
        + " from jsonb_array_elements($1::jsonb) with ordinality _e(_v, _n) cross join lateral"
          " jsonb_populate_record(null::"
        + name + ", jsonb_build_object(" + defaults + ") || _e._v) _b";
}

}  // namespace

std::variant<TableStatement, RestError> buildTableStatement(const Table &table, const TableRequest &request)
{
    const std::string &method = request.method;
    bool write = method == "POST" || method == "PATCH";
    if (write && !request.rows)
        return RestError {400, "PGRST102", "Empty or invalid json", ""};
    for (const auto &k : request.keys)
        if (!table.column(k))
            return RestError {400, "PGRST204",
                              "Could not find the '" + k + "' column of '" + table.name + "' in the schema cache", ""};
    if (method == "PATCH" && (request.keys.empty() || request.rows->empty()))
        return RestError {400, "PGRST102", "Empty or invalid json", ""};

    bool read = method == "GET" || method == "HEAD";
    auto conflict = conflictClause(table, request);
    if (auto *err = std::get_if<RestError>(&conflict))
        return *err;

    TableStatement st;
    if (write && !request.keys.empty())
        st.params.emplace_back(method == "POST" ? request.rows->dump() : (*request.rows)[0].dump());
    httplib::Params query;
    for (const auto &[k, v] : request.query)
        if (method != "POST" || k == "select")
            query.emplace(k, v);
    RestQuery q(table, st.params);
    if (auto err = q.parse(query))
        return *err;
    // As the hosted service (whose database refuses them): a change or removal
    // of every row the caller may touch is almost always a mistake. A limit
    // does not narrow it.
    if ((method == "PATCH" || method == "DELETE") && q.whereClause().empty())
        return RestError {400, "21000",
                          method == "PATCH" ? "UPDATE requires a WHERE clause" : "DELETE requires a WHERE clause", ""};
    if (!read && method != "POST" && (request.query.count("limit") || request.query.count("offset")))
        return RestError {400, "PGRST100", "\"limit and offset apply to reads only\"", ""};

    std::string name = "public." + quoteIdent(table.name);
    std::string target = name + " as _t";
    std::string returning = " returning " + q.selectList();
    if (read) {
        st.offset = q.offset();
        st.sql = wrap(
            "select " + q.selectList() + " from " + target + q.whereClause() + q.orderClause() + q.limitClause(),
            q.rowJson(), request.firstRow, request.counted ? "select count(*) from " + target + q.whereClause() : "");
    } else if (method == "POST") {
        std::string cols;
        for (const auto &k : request.keys)
            cols += (cols.empty() ? "" : ", ") + quoteIdent(k);
        std::string insert;
        if (request.rows->empty())  // nothing to insert, but the answer keeps its shape
            insert = "insert into " + target + " select * from " + name + " where false";
        else if (request.keys.empty())
            insert = "insert into " + target + " default values";
        else if (request.columnsGiven && request.missingDefault)
            insert = "insert into " + target + " (" + cols + ") select " + defaultedColumns(table, request, st.params)
                + " order by _e._n";
        else  // a key an object lacks reads as null
            insert = "insert into " + target + " (" + cols + ") select " + cols
                + " from json_populate_recordset(null::" + name + ", $1::json)";
        st.sql = wrap(insert + std::get<std::string>(conflict) + returning, q.rowJson(), request.firstRow);
    } else if (method == "PATCH") {
        std::string sets;
        for (const auto &k : request.keys)
            sets += (sets.empty() ? "" : ", ") + quoteIdent(k) + " = _b." + quoteIdent(k);
        st.sql = wrap("update " + target + " set " + sets + " from (select * from json_populate_record(null::" + name
                          + ", $1::json)) _b" + q.whereClause() + returning,
                      q.rowJson(), request.firstRow);
    } else if (method == "DELETE") {
        st.sql = wrap("delete from " + target + q.whereClause() + returning, q.rowJson(), request.firstRow);
    } else {
        return RestError {405, "PGRST117", "Unsupported HTTP method: " + method, ""};
    }
    return st;
}

}  // namespace lb
