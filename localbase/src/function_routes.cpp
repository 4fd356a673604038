#include "function_routes.h"

#include "auth_routes.h"
#include "caller.h"
#include "http_util.h"

#include <nlohmann/json.hpp>

namespace lb {
namespace {

using nlohmann::json;

// About a second and a half of sign-ins at two hashes of some 80 ms at a time.
constexpr std::size_t kPinLoginsWaitingMost = 32;

void pinLogin(Context &ctx, const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader)
{
    // The function relay verifies the caller's JWT (anon key or a user's token).
    auto caller = callerFromRequest(req, ctx, false);
    if (caller.status != CallerStatus::Ok) {
        sendJson(
            res, 401,
            {{"code", 401},
             {"message", caller.status == CallerStatus::Missing ? "Missing authorization header" : "Invalid JWT"}});
        return;
    }
    json body;
    std::string problem;
    auto read = readJsonBody(req, reader, 16 * 1024, body, problem);
    if (read == JsonBody::TooLarge) {
        sendJson(res, 413, {{"success", false}, {"code", "invalid_request"}, {"error", "Request body is too large"}});
        return;
    }
    if (read != JsonBody::Ok || !body.is_object() || !body.value("username", json()).is_string()
        || !body.value("pin", json()).is_string() || body["username"].get<std::string>().empty()) {
        sendJson(res, 400,
                 {{"success", false},
                  {"code", "invalid_request"},
                  {"error", "A JSON body with string fields username and pin is required"}});
        return;
    }

    // Each sign-in waiting here holds a worker; past a queue a few seconds of
    // hashing long, more would only wait longer and take workers from the rest.
    auto conn = ctx.pin.acquireUnlessQueued(kPinLoginsWaitingMost);
    if (!conn) {
        res.set_header("Retry-After", "1");
        sendJson(res, 429,
                 {{"success", false},
                  {"code", "too_many_requests"},
                  {"error", "Too many sign-ins at once; try again in a moment"}});
        return;
    }
    Transaction tx(**conn);
    auto r = tx.exec("select a::text, (a ->> 'success')::boolean, (a -> 'user')::text, a -> 'user' ->> 'id'"
                     " from public.pin_login_attempt($1, $2) a",
                     {body["username"].get<std::string>(), body["pin"].get<std::string>()});
    if (r.get(0, 1) == "t") {
        std::string tokenHash = issueMagicLinkToken(tx, r.get(0, 3));
        tx.commit();
        // The users row goes out as PostgreSQL rendered it, like a REST read.
        sendJsonText(res, 200, R"({"success":true,"tokenHash":")" + tokenHash + R"(","user":)" + r.get(0, 2) + "}");
        return;
    }
    tx.commit();  // the wrong-entry count must stay counted
    sendJsonText(res, 200, r.view(0, 0));
}

}  // namespace

void registerFunctionRoutes(httplib::Server &server, Context &ctx)
{
    server.Post("/functions/v1/pin-login",
                [&ctx](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader) {
                    pinLogin(ctx, req, res, reader);
                });
}

}  // namespace lb
