#pragma once
// Who is calling: the role and claims of the request's JWT, and the step that
// hands them to PostgreSQL for the transaction, as PostgREST does.
#include "context.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace lb {

enum class CallerStatus { Ok, Missing, Invalid, Expired };

struct Caller {
    CallerStatus status = CallerStatus::Missing;
    std::string role;  // anon, authenticated or service_role
    std::string claimsJson;  // the JWT's claims as sent
    std::string userId;  // "sub", empty for keys
};

// Reads the Bearer JWT. Without one, anonWhenMissing gives the anon role.
Caller callerFromRequest(const httplib::Request &req, const Context &ctx, bool anonWhenMissing);

// First statement of every API transaction: role and claims, transaction-local
// (queued: it goes out with the transaction's first statement).
void enterCallerRole(Transaction &tx, const Caller &caller, const httplib::Request &req);

// True when the request carries a valid API key (a key JWT signed by our secret).
bool hasValidApiKey(const httplib::Request &req, const Context &ctx);

}  // namespace lb
