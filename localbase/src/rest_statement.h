#pragma once
// The one SQL statement a table request runs: a read, an insert, an update or
// a delete over the query's select list and filters. Built apart from the
// route so that what reaches PostgreSQL can be checked on its own.
#include "pg.h"
#include "rest_catalog.h"
#include "rest_query.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <string>
#include <variant>
#include <vector>

namespace lb {

// What an insert does with a row whose conflict target matches an existing one.
enum class Resolution { Refuse, Merge, Ignore };

struct TableRequest {
    std::string method;  // GET, HEAD, POST, PATCH or DELETE
    const nlohmann::json *rows = nullptr;  // POST and PATCH: an array of objects (PATCH uses the first)
    std::vector<std::string> keys;  // the objects' keys, or the `columns` asked for; each must be a column
    bool columnsGiven = false;  // keys come from `columns=`: an object may lack some of them
    bool missingDefault = false;  // Prefer: missing=default: a key an object lacks takes the column's default
    httplib::Params query;  // an insert reads only its select list from it
    bool counted = false;  // a read also counts every row its filters match
    bool firstRow = false;  // the answer is one object: the first row's JSON is built too
    Resolution resolution = Resolution::Refuse;
    std::string onConflict;  // an upsert's target columns, comma-separated; the primary key when empty
};

struct TableStatement {
    std::string sql;
    std::vector<Param> params;
    long long offset = 0;  // a read's first row in the whole result
};

// The statement renders its rows as PostgreSQL's JSON: columns are the body
// text, the row count, the first row (null unless firstRow) and, when
// counted, the total.
std::variant<TableStatement, RestError> buildTableStatement(const Table &table, const TableRequest &request);

}  // namespace lb
