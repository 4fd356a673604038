#include "rest_statement.h"

namespace lb {
namespace {

std::string wrap(const std::string &source, const std::string &row, const std::string &countSource = "")
{
    return "with _src as (" + source + ") select coalesce(json_agg(" + row + "), '[]')::text, count(*),"
           " (json_agg(" + row + ") -> 0)::text" + (countSource.empty() ? "" : ", (" + countSource + ")")
           + " from _src _r";
}

} // namespace

std::variant<TableStatement, RestError> buildTableStatement(const Table &table, const TableRequest &request)
{
    const std::string &method = request.method;
    bool write = method == "POST" || method == "PATCH";
    if (write && !request.rows)
        return RestError{400, "PGRST102", "Empty or invalid json", ""};
    for (const auto &k : request.keys)
        if (!table.column(k))
            return RestError{400, "PGRST204",
                             "Could not find the '" + k + "' column of '" + table.name + "' in the schema cache", ""};
    if (method == "PATCH" && (request.keys.empty() || request.rows->empty()))
        return RestError{400, "PGRST102", "Empty or invalid json", ""};

    bool read = method == "GET" || method == "HEAD";
    if (!read && method != "POST" && (request.query.count("limit") || request.query.count("offset")))
        return RestError{400, "PGRST100", "\"limit and offset apply to reads only\"", ""};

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

    std::string name = "public." + quoteIdent(table.name);
    std::string target = name + " as _t";
    std::string returning = " returning " + q.selectList();
    if (read) {
        st.offset = q.offset();
        st.sql = wrap("select " + q.selectList() + " from " + target + q.whereClause() + q.orderClause()
                          + q.limitClause(),
                      q.rowJson(), request.counted ? "select count(*) from " + target + q.whereClause() : "");
    } else if (method == "POST") {
        std::string cols;
        for (const auto &k : request.keys)
            cols += (cols.empty() ? "" : ", ") + quoteIdent(k);
        std::string insert;
        if (request.rows->empty()) // nothing to insert, but the answer keeps its shape
            insert = "insert into " + target + " select * from " + name + " where false";
        else if (request.keys.empty())
            insert = "insert into " + target + " default values";
        else
            insert = "insert into " + target + " (" + cols + ") select " + cols + " from json_populate_recordset(null::"
                     + name + ", $1::json)";
        st.sql = wrap(insert + returning, q.rowJson());
    } else if (method == "PATCH") {
        std::string sets;
        for (const auto &k : request.keys)
            sets += (sets.empty() ? "" : ", ") + quoteIdent(k) + " = _b." + quoteIdent(k);
        st.sql = wrap("update " + target + " set " + sets + " from (select * from json_populate_record(null::" + name
                          + ", $1::json)) _b" + q.whereClause() + returning,
                      q.rowJson());
    } else if (method == "DELETE") {
        st.sql = wrap("delete from " + target + q.whereClause() + returning, q.rowJson());
    } else {
        return RestError{405, "PGRST117", "Unsupported HTTP method: " + method, ""};
    }
    return st;
}

} // namespace lb
