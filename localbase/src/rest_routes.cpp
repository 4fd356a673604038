/*
 * Serves the PostgREST-style interface under /rest/v1: table reads and writes, and calls of
 * catalog functions through rpc. A table request checks the caller's JWT and finds the table. It
 * reads the Prefer and Accept headers and any `columns` parameter and JSON body into a
 * TableRequest, and has buildTableStatement turn that into one SQL statement. runStatement
 * executes it inside a transaction under the caller's role and answers with the statement's JSON
 * text, a Content-Range header for reads, or a PostgREST error body. An rpc request picks a
 * function by the body's keys and binds each argument as text cast to its declared type.
 */
#include "rest_routes.h"

#include "caller.h"
#include "http_util.h"
#include "rest_statement.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace lb {
namespace {

using nlohmann::json;

// Object comes from the Accept header and means the answer must be exactly one row, sent as a bare
// JSON object rather than an array.
enum class Shape { Array, Object };

struct Prefs {
    bool representation = false;
    bool missingDefault = false;
    bool count = false;  // planned and estimated counts are answered exactly
    Resolution resolution = Resolution::Refuse;
};

// Matches substrings in every Prefer header value, so settings may sit in one header or be spread
// over several; a resolution named in a later value replaces an earlier one.
Prefs readPrefer(const httplib::Request &req)
{
    Prefs p;
    for (std::size_t i = 0; i < req.get_header_value_count("Prefer"); ++i) {
        std::string v = req.get_header_value("Prefer", i);
        if (v.find("return=representation") != std::string::npos)
            p.representation = true;
        // Without `columns` every row carries the same keys and the columns it
        // leaves out take their defaults anyway; with it, a listed key an
        // object lacks is null unless this asks for the default.
        if (v.find("missing=default") != std::string::npos)
            p.missingDefault = true;
        // When one value names both resolutions, merge wins because it is tested first.
        if (v.find("resolution=merge-duplicates") != std::string::npos)
            p.resolution = Resolution::Merge;
        else if (v.find("resolution=ignore-duplicates") != std::string::npos)
            p.resolution = Resolution::Ignore;
        // Any of the three count styles sets the same flag.
        for (const char *c : {"count=exact", "count=planned", "count=estimated"})
            if (v.find(c) != std::string::npos)
                p.count = true;
    }
    return p;
}

Shape readShape(const httplib::Request &req)
{
    return req.get_header_value("Accept").find("application/vnd.pgrst.object+json") != std::string::npos ? Shape::Object
                                                                                                         : Shape::Array;
}

// An empty details string goes out as JSON null.
void sendRestError(httplib::Response &res, const RestError &e)
{
    postgrestError(res, e.status, e.code, e.message, e.details.empty() ? json(nullptr) : json(e.details));
}

// The status depends on authentication only for 42501, which becomes 403 for a signed-in role and
// 401 for anon; an empty detail or hint is sent as null.
void sendPgError(httplib::Response &res, const PgError &e, bool authenticated)
{
    auto orNull = [](const std::string &s) { return s.empty() ? json(nullptr) : json(s); };
    postgrestError(res, statusForSqlState(e.sqlstate, authenticated), e.sqlstate, e.what(), orNull(e.detail),
                   orNull(e.hint));
}

// Checks the caller's JWT; answers 401 itself when it is unusable.
std::optional<Caller> restCaller(const Context &ctx, const httplib::Request &req, httplib::Response &res)
{
    auto caller = callerFromRequest(req, ctx, true);
    // An expired token gets its own code and message; every other unusable token gets PGRST301.
    if (caller.status == CallerStatus::Expired) {
        res.set_header("WWW-Authenticate", R"(Bearer error="invalid_token", error_description="JWT expired")");
        postgrestError(res, 401, "PGRST303", "JWT expired");
        return std::nullopt;
    }
    if (caller.status != CallerStatus::Ok) {
        res.set_header("WWW-Authenticate", R"(Bearer error="invalid_token")");
        postgrestError(res, 401, "PGRST301", "JWT could not be decoded or its role is not allowed");
        return std::nullopt;
    }
    return caller;
}

// Where a read's rows lie in the whole result, for Content-Range.
struct ReadRange {
    long long offset = 0;
    bool counted = false;  // the statement's fourth column holds the total
};

// Content-Range and status of a read: "first-last/total", "*" for an empty
// range or an unknown total; 206 when the rows are part of a counted whole,
// 416 when the offset lies past its end.
bool answerRange(httplib::Response &res, const ReadRange &range, long long rows, std::optional<long long> total)
{
    // With offset 10 and 5 rows, last is 14; with no rows, last is 9, below the offset, which
    // makes the span "*".
    long long last = range.offset + rows - 1;
    if (total && range.offset > *total) {
        postgrestError(res, 416, "PGRST103", "Requested range not satisfiable",
                       "An offset of " + std::to_string(range.offset) + " was requested, but there are only "
                           + std::to_string(*total) + " rows.");
        res.set_header("Content-Range", "*/" + std::to_string(*total));
        return false;
    }
    std::string span
        = (total != 0LL && range.offset <= last) ? std::to_string(range.offset) + "-" + std::to_string(last) : "*";
    res.set_header("Content-Range", span + "/" + (total ? std::to_string(*total) : "*"));
    res.status = total && rows < *total ? 206 : 200;
    return true;
}

// Runs the statement in the caller's transaction and answers as PostgREST does.
void runStatement(Context &ctx, const httplib::Request &req, httplib::Response &res, const Caller &caller,
                  const std::string &sql, const std::vector<Param> &params, int okStatus, bool withBody,
                  const std::optional<ReadRange> &range = std::nullopt)
{
    // The result's columns, as the statement builds them, are the JSON array text, the row count,
    // the first row's JSON and, when counted, the total.
    Shape shape = readShape(req);
    bool readOnly = req.method == "GET" || req.method == "HEAD";
    // Only a write asked for one object waits for its result before it
    // commits (or rolls back); everything else goes out with its commit, in
    // one round trip with the begin and the caller's claims.
    bool resultDecides = shape == Shape::Object && !readOnly;
    auto conn = ctx.api.acquire();
    try {
        Transaction tx(*conn, readOnly);
        enterCallerRole(tx, caller, req);
        // execAndCommit sends the statement together with its commit; exec leaves the transaction
        // open so the row count can still decide between commit and rollback.
        auto r = resultDecides ? tx.exec(sql, params) : tx.execAndCommit(sql, params);
        long long rows = std::stoll(r.get(0, 1));
        // For a write the rollback undoes the change; a read has already committed, which changes
        // nothing.
        if (shape == Shape::Object && rows != 1) {
            if (resultDecides)
                tx.rollback();
            postgrestError(res, 406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
                           "The result contains " + std::to_string(rows) + " rows");
            return;
        }
        if (resultDecides)
            tx.commit();
        // Only reads pass a range; answerRange sets 200 or 206, which replaces okStatus, or sends
        // the 416 error itself.
        if (range) {
            std::optional<long long> total;
            if (range->counted)
                total = std::stoll(r.get(0, 3));
            if (!answerRange(res, *range, rows, total))
                return;
            okStatus = res.status;
        }
        if (!withBody) {
            res.status = okStatus;
            return;
        }
        // The object shape sends column 2, the first row alone; the array shape sends column 0,
        // every row.
        sendJsonText(res, okStatus, r.view(0, shape == Shape::Object ? 2 : 0));
        if (shape == Shape::Object)
            res.set_header("Content-Type", "application/vnd.pgrst.object+json; charset=utf-8");
    } catch (const PgError &e) {
        // A PgError is answered here; any other exception leaves this function.
        sendPgError(res, e, caller.role != "anon");
    }
}

const Table *findTable(const Catalog &catalog, const httplib::Request &req, httplib::Response &res)
{
    // matches[1] is the table name captured by the route's pattern.
    const Table *t = catalog.table(req.matches[1]);
    if (!t)
        postgrestError(res, 404, "42P01", "relation \"public." + std::string(req.matches[1]) + "\" does not exist");
    return t;
}

// The `columns` parameter of an insert: names separated by commas, each
// possibly double-quoted (as the JavaScript client writes them); repeats count once.
std::optional<std::vector<std::string>> readColumns(const std::string &text)
{
    // Trace for `"a""b", c ,c`: the quoted name reads a"b with the doubled quote kept once, then
    // "c " is trimmed to c and the repeat is dropped, giving [a"b, c]. Empty text, an empty name
    // between commas, a trailing comma, an unclosed quote or text after a quoted name all give
    // nullopt.
    std::vector<std::string> names;
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        std::string name;
        if (i < text.size() && text[i] == '"') {
            for (++i;; ++i) {
                if (i >= text.size())
                    return std::nullopt;
                if (text[i] == '"' && !(i + 1 < text.size() && text[i + 1] == '"'))
                    break;
                if (text[i] == '"')
                    ++i;
                name += text[i];
            }
            ++i;
        } else {
            while (i < text.size() && text[i] != ',')
                name += text[i++];
            while (!name.empty() && name.back() == ' ')
                name.pop_back();
        }
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (name.empty())
            return std::nullopt;
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
        if (i == text.size())
            return names;
        if (text[i] != ',')
            return std::nullopt;
        ++i;
    }
}

// The JSON body of a write: an object, or for inserts an array of objects
// with the same keys (the statement checks them against the table). With
// `columns` given (keysGiven), the objects' keys may differ: the columns are
// the keys.
std::optional<json> readWriteBody(const httplib::Request &req, httplib::Response &res,
                                  const httplib::ContentReader &reader, bool allowArray, std::vector<std::string> &keys,
                                  bool keysGiven = false)
{
    json body;
    std::string problem;
    auto read = readJsonBody(req, reader, kJsonBodyCap, body, problem);
    if (read == JsonBody::TooLarge) {
        postgrestError(res, 413, "PGRST413", "Payload too large");
        return std::nullopt;
    }
    if (read != JsonBody::Ok || !(body.is_object() || (allowArray && body.is_array()))) {
        postgrestError(res, 400, "PGRST102", problem.empty() ? "Empty or invalid json" : problem);
        return std::nullopt;
    }
    // A single object is wrapped so the statement always receives an array.
    if (body.is_object())
        body = json::array({body});
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (!body[i].is_object()) {
            postgrestError(res, 400, "PGRST102", "All elements of the array must be objects");
            return std::nullopt;
        }
        // With `columns` given, the keys stay those columns and only the element types are
        // checked.
        if (keysGiven)
            continue;
        // nlohmann::json iterates an object's keys in sorted order, so two objects with the same
        // keys in a different order still match.
        std::vector<std::string> these;
        for (auto it = body[i].begin(); it != body[i].end(); ++it)
            these.push_back(it.key());
        // The first object's keys become the insert's columns; every later object must have the
        // same set.
        if (i == 0)
            keys = these;
        else if (these != keys) {
            postgrestError(res, 400, "PGRST102", "All object keys must match");
            return std::nullopt;
        }
    }
    return body;
}

void handleTable(Context &ctx, const Catalog &catalog, const httplib::Request &req, httplib::Response &res,
                 const httplib::ContentReader *reader)
{
    auto caller = restCaller(ctx, req, res);
    if (!caller)
        return;
    const Table *table = findTable(catalog, req, res);
    if (!table)
        return;
    Prefs prefs = readPrefer(req);
    TableRequest request;
    request.method = req.method;
    // Every query parameter goes along; for an insert the statement builder keeps only select.
    request.query = req.params;
    request.counted = prefs.count;
    request.firstRow = readShape(req) == Shape::Object;
    if (req.method == "POST") {
        request.resolution = prefs.resolution;
        request.onConflict = req.get_param_value("on_conflict");
        request.missingDefault = prefs.missingDefault;
        // `columns` applies only to inserts; a parse failure is answered before the body is read.
        if (req.has_param("columns")) {
            auto columns = readColumns(req.get_param_value("columns"));
            if (!columns) {
                postgrestError(res, 400, "PGRST100",
                               "\"failed to parse columns parameter (" + req.get_param_value("columns") + ")\"");
                return;
            }
            request.keys = std::move(*columns);
            request.columnsGiven = true;
        }
    }
    std::optional<json> body;
    // Only POST and PATCH read a body; POST may send an array, PATCH only an object. DELETE is
    // routed with a reader but its body is not read.
    if (req.method == "POST" || req.method == "PATCH") {
        body = readWriteBody(req, res, *reader, req.method == "POST", request.keys, request.columnsGiven);
        if (!body)
            return;
        // rows points into body, which lives until this function returns, past runStatement.
        request.rows = &*body;
    }
    auto built = buildTableStatement(*table, request);
    if (auto *err = std::get_if<RestError>(&built)) {
        sendRestError(res, *err);
        return;
    }
    const auto &st = std::get<TableStatement>(built);
    // A single-object answer needs the row itself, so it implies return=representation.
    bool representation = prefs.representation || readShape(req) == Shape::Object;
    if (req.method == "GET" || req.method == "HEAD")
        runStatement(ctx, req, res, *caller, st.sql, st.params, 200, true, ReadRange {st.offset, request.counted});
    else if (req.method == "POST")
        runStatement(ctx, req, res, *caller, st.sql, st.params, 201, representation);
    else
        runStatement(ctx, req, res, *caller, st.sql, st.params, representation ? 200 : 204, representation);
}

// Strings pass as their raw text and everything else as JSON text, so the SQL cast parses it: 5
// gives "5", {"a":1} gives `{"a":1}`.
std::string argumentText(const json &v)
{
    return v.is_string() ? v.get<std::string>() : v.dump();
}

void handleRpc(Context &ctx, const Catalog &catalog, const httplib::Request &req, httplib::Response &res,
               const httplib::ContentReader &reader)
{
    auto caller = restCaller(ctx, req, res);
    if (!caller)
        return;
    json body;
    std::string problem;
    auto read = readJsonBody(req, reader, kJsonBodyCap, body, problem, true);
    if (read == JsonBody::TooLarge) {
        postgrestError(res, 413, "PGRST413", "Payload too large");
        return;
    }
    // The rpc body must be a single JSON object.
    if (read != JsonBody::Ok || !body.is_object()) {
        postgrestError(res, 400, "PGRST102", problem.empty() ? "Empty or invalid json" : problem);
        return;
    }
    std::string name = req.matches[1];
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it)
        keys.push_back(it.key());
    // The function is looked up by its name together with the body's key names.
    const Function *fn = catalog.function(name, keys);
    if (!fn) {
        std::string list;
        for (const auto &k : keys)
            list += (list.empty() ? "" : ", ") + k;
        postgrestError(
            res, 404, "PGRST202", "Could not find the function public." + name + "(" + list + ") in the schema cache",
            "Searched for the function public." + name + " with parameters " + list
                + " or with a single unnamed json/jsonb parameter, but no matches were found in the schema cache.");
        return;
    }
    std::vector<Param> params;
    std::string args;
    // Walks the function's declared arguments; one the body does not name is left out of the call.
    for (const auto &a : fn->args) {
        if (!body.contains(a.name))
            continue;
        const auto &v = body[a.name];
        // JSON null binds as a SQL null parameter.
        params.emplace_back(v.is_null() ? Param() : Param(argumentText(v)));
        // Named notation, for example "x" := $1::integer, so the order of the bound arguments does
        // not matter.
        args += (args.empty() ? "" : ", ") + quoteIdent(a.name) + " := $" + std::to_string(params.size())
            + "::" + a.type;
    }
    std::string call = "public." + quoteIdent(fn->name) + "(" + args + ")";
    auto conn = ctx.api.acquire();
    try {
        Transaction tx(*conn);
        enterCallerRole(tx, *caller, req);
        // A void function answers 204 with no body after its commit.
        if (fn->returnsVoid) {
            tx.exec("select " + call, params);
            tx.commit();
            res.status = 204;
            return;
        }
        // A set-returning function's rows are aggregated into one JSON array, an empty set giving
        // []; any other result is converted with to_json, and a SQL null there is sent as null.
        auto r = tx.exec(fn->returnsSet ? "select coalesce(json_agg(_r), '[]')::text from " + call + " _r"
                                        : "select to_json(" + call + ")::text",
                         params);
        tx.commit();
        sendJsonText(res, 200, r.opt(0, 0).value_or("null"));
    } catch (const PgError &e) {
        sendPgError(res, e, caller->role != "anon");
    }
}

}  // namespace

// Exact codes are matched first, then the two-character class; a class not listed falls to 400.
// For example 23505 gives 409, 40001 gives 500 through class 40, 23502 gives 400, and any code not
// five characters long gives 500.
int statusForSqlState(const std::string &state, bool authenticated)
{
    if (state.size() != 5)
        return 500;
    if (state == "23503" || state == "23505")
        return 409;
    if (state == "25006")
        return 405;
    if (state == "42883" || state == "42P01")
        return 404;
    if (state == "42501")
        return authenticated ? 403 : 401;
    if (state == "P0001")
        return 400;
    std::string cls = state.substr(0, 2);
    if (cls == "08" || cls == "53")
        return 503;
    if (cls == "0L" || cls == "0P" || cls == "28")
        return 403;
    if (cls == "54")
        return 413;
    for (const char *c : {"09", "25", "2D", "38", "39", "3B", "40", "55", "57", "58", "F0", "HV", "P0", "XX"})
        if (cls == c)
            return 500;
    return 400;
}

void registerRestRoutes(httplib::Server &server, Context &ctx, const Catalog &catalog)
{
    // Table names are a letter or underscore followed by letters, digits or underscores, captured
    // as matches[1].
    const std::string table = R"(/rest/v1/([A-Za-z_][A-Za-z0-9_]*))";
    server.Post(R"(/rest/v1/rpc/([A-Za-z_][A-Za-z0-9_]*))",
                [&](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader) {
                    handleRpc(ctx, catalog, req, res, reader);
                });
    // GET has no body, so handleTable receives a null reader; the write methods below pass theirs.
    server.Get(table, [&](const httplib::Request &req, httplib::Response &res) {
        handleTable(ctx, catalog, req, res, nullptr);
    });
    auto withBody = [&](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader) {
        handleTable(ctx, catalog, req, res, &reader);
    };
    server.Post(table, withBody);
    server.Patch(table, withBody);
    server.Delete(table, withBody);
}

}  // namespace lb
