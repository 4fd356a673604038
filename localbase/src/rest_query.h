#pragma once
// Turns PostgREST query parameters (select, filters and or/and trees, order,
// limit, offset) into SQL fragments over the alias _t. Identifiers in the SQL
// are the catalog's; everything else the client wrote, values and select
// aliases alike, is a bound parameter.
#include "pg.h"
#include "rest_catalog.h"

#include <httplib.h>

#include <string>
#include <vector>

namespace lb {

// A request the client got wrong, answered as PostgREST's 4xx error body.
struct RestError {
    int status;
    std::string code;
    std::string message;
    std::string details;
};

class RestQuery {
public:
    RestQuery(const Table &table, std::vector<Param> &params) : table_(table), params_(params) { }

    // Each returns a RestError for bad input; on success the fragment is stored.
    std::optional<RestError> parse(const httplib::Params &query);

    // "_t.*" or "_t."a", ..."; with a renaming alias one json column "_row"
    // whose keys are bound parameters.
    std::string selectList() const { return select_; }
    // What a statement over these rows (aliased _r) aggregates as one row's JSON.
    std::string rowJson() const { return renamed_ ? "_r._row" : "_r"; }
    std::string whereClause() const { return where_; }  // "" or " where ..."
    std::string orderClause() const { return order_; }  // "" or " order by ..."
    std::string limitClause() const { return limit_; }  // "" or " limit $n offset $m"
    long long offset() const { return offsetValue_.empty() ? 0 : std::stoll(offsetValue_); }

private:
    std::optional<RestError> parseSelect(const std::string &text);
    std::string buildSelect();
    std::optional<RestError> parseFilter(const std::string &column, const std::string &text);
    // One "op.value" (or "not.op.value") on a column as a SQL condition. Values
    // inside a logic tree may be double-quoted to hold commas and parentheses.
    std::optional<RestError> condition(const std::string &column, const std::string &text, bool inTree,
                                       std::string &out);
    // "(member,member,...)" joined by or/and; members are filters or nested trees.
    std::optional<RestError> parseLogic(const std::string &text, bool isOr, bool negate, int depth, std::string &out);
    std::optional<RestError> parseOrder(const std::string &text);
    std::optional<RestError> parseCount(const std::string &name, const std::string &text);
    std::string bind(std::string value);
    std::optional<RestError> columnError(const std::string &name) const;

    const Table &table_;
    std::vector<Param> &params_;
    std::string select_ = "_t.*";
    std::vector<std::pair<const Column *, std::string>> selectItems_;  // null column: "*"
    bool renamed_ = false;
    std::vector<std::string> conditions_;
    std::string where_, order_, limit_;
    std::string limitValue_, offsetValue_;
};

}  // namespace lb
