#pragma once
#include "context.h"
#include "rest_catalog.h"

#include <httplib.h>

namespace lb {

// The PostgREST interface under /rest/v1: tables of the public schema and rpc.
void registerRestRoutes(httplib::Server &server, Context &ctx, const Catalog &catalog);

// PostgREST's HTTP status for a SQLSTATE.
int statusForSqlState(const std::string &state, bool authenticated);

}  // namespace lb
