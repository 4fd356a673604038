/*
 * Turns a request's Bearer JWT into a Caller, hands that caller's role and claims to PostgreSQL
 * for one transaction, and checks the separate apikey.
 */
#include "caller.h"

#include "http_util.h"
#include "jwt.h"

namespace lb {
namespace {

bool knownRole(const std::string &role)
{
    return role == "anon" || role == "authenticated" || role == "service_role";
}

}  // namespace

Caller callerFromRequest(const httplib::Request &req, const Context &ctx, bool anonWhenMissing)
{
    Caller caller;
    auto token = bearerToken(req);
    // Without a token the status stays Missing unless anonWhenMissing, which gives anon with
    // claims holding only the role.
    if (!token) {
        if (anonWhenMissing) {
            caller.status = CallerStatus::Ok;
            caller.role = "anon";
            caller.claimsJson = R"({"role":"anon"})";
        }
        return caller;
    }
    auto check = verifyJwtCached(*token, ctx.secret, unixNow());
    if (check->status == JwtStatus::Expired) {
        caller.status = CallerStatus::Expired;
        return caller;
    }
    // From here every early return reports Invalid: an unknown or non-string role, a sub that is
    // not a string, or authenticated without a sub.
    caller.status = CallerStatus::Invalid;
    if (check->status != JwtStatus::Valid)
        return caller;
    const auto &claims = check->claims;
    auto role = claims.find("role");
    if (role == claims.end() || !role->is_string() || !knownRole(role->get<std::string>()))
        return caller;
    caller.role = role->get<std::string>();
    auto sub = claims.find("sub");
    if (sub != claims.end()) {
        if (!sub->is_string())
            return caller;
        caller.userId = sub->get<std::string>();
    }
    if (caller.role == "authenticated" && caller.userId.empty())
        return caller;
    caller.claimsJson = check->claimsJson;
    caller.status = CallerStatus::Ok;
    return caller;
}

void enterCallerRole(Transaction &tx, const Caller &caller, const httplib::Request &req)
{
    // The true arguments make each setting local to the transaction, so a pooled connection keeps
    // no role after it ends.
    tx.queue("select set_config('role', $1, true), set_config('request.jwt.claims', $2, true),"
             " set_config('request.method', $3, true), set_config('request.path', $4, true)",
             {caller.role, caller.claimsJson, req.method, req.path});
}

bool hasValidApiKey(const httplib::Request &req, const Context &ctx)
{
    std::string key = req.get_header_value("apikey");
    // The header wins; the apikey query parameter is read only when the header is absent or empty.
    if (key.empty() && req.has_param("apikey"))
        key = req.get_param_value("apikey");
    if (key.empty())
        return false;
    auto check = verifyJwtCached(key, ctx.secret, unixNow());
    if (check->status != JwtStatus::Valid)
        return false;
    auto role = check->claims.value("role", std::string());
    // Only key roles count: an authenticated user's access token, though validly signed, is not an
    // API key.
    return role == "anon" || role == "service_role";
}

}  // namespace lb
