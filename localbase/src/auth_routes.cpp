/*
 * Serves the sign-in endpoints. verify trades a one-time link hash for a new session, token
 * rotates refresh tokens, logout deletes sessions and user returns the signed-in account. Each
 * handler takes a connection from the admin pool and works in one Transaction, committing only
 * writes meant to stay; errors go out through authError and the handler returns. Link hashes and
 * refresh tokens are stored only as SHA-256 digests, so lookups hash what the client sent. For
 * user and logout, an access token's session_id must still name a row in auth.sessions, so
 * deleting sessions ends their access tokens there.
 */
#include "auth_routes.h"

#include "crypto.h"
#include "http_util.h"
#include "jwt.h"

#include <nlohmann/json.hpp>

namespace lb {
namespace {

using nlohmann::json;
// Seconds an access token lives: exp is iat plus this, so a token made at 1000 expires at 4600,
// and expires_in repeats it.
constexpr int kAccessTokenLifetime = 3600;

// Builds the user object inside PostgreSQL and returns it as text for json::parse. Timestamps are
// written in UTC with microseconds and a trailing Z, confirmed_at repeats email_confirmed_at, a
// null phone becomes an empty string and identities is always an empty array.
const char *const kUserJsonSql = R"(
select json_build_object(
    'id', u.id, 'aud', u.aud, 'role', u.role, 'email', u.email,
    'email_confirmed_at', to_char(u.email_confirmed_at at time zone 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"'),
    'phone', coalesce(u.phone, ''),
    'confirmed_at', to_char(u.email_confirmed_at at time zone 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"'),
    'last_sign_in_at', to_char(u.last_sign_in_at at time zone 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"'),
    'app_metadata', u.raw_app_meta_data, 'user_metadata', u.raw_user_meta_data,
    'identities', '[]'::json,
    'created_at', to_char(u.created_at at time zone 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"'),
    'updated_at', to_char(u.updated_at at time zone 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"'),
    'is_anonymous', u.is_anonymous)::text
from auth.users u where u.id = $1)";

// Null JSON when no user row has that id; callers test is_null and answer with their own error.
json loadUser(Transaction &tx, const std::string &userId)
{
    auto r = tx.exec(kUserJsonSql, {userId});
    if (r.rows() != 1)
        return nullptr;
    return json::parse(r.get(0, 0));
}

// A spent refresh token used again within this many seconds is taken for a
// concurrent refresh by its owner; later, for a copy in someone else's hands.
constexpr int kRefreshReuseGraceSeconds = 10;

// Stores a refresh token of the session; only its digest is kept.
void storeRefreshToken(Transaction &tx, const std::string &token, const std::string &sessionId,
                       const std::string &userId)
{
    // Only the caller gets the raw token; the table keeps its digest, so refresh hashes what it is
    // handed to find the row.
    tx.exec("insert into auth.refresh_tokens (token_hash, session_id, user_id) values ($1, $2, $3)",
            {sha256Hex(token), sessionId, userId});
}

// The token that replaces a spent one. It is derived from it with the server's
// secret, so a concurrent refresh that presents the spent token can be handed
// the same successor although only digests are stored.
std::string successorToken(const Context &ctx, const std::string &token)
{
    // The HMAC gives 32 bytes; the first 24 encode to 32 characters, the same length as verify's
    // random tokens. The same spent token and secret always give the same successor.
    return base64UrlEncode(hmacSha256(ctx.secret, "refresh-token:" + token).substr(0, 24));
}

json sessionBody(const Context &ctx, const json &user, const std::string &sessionId, const std::string &refreshToken)
{
    long long now = unixNow();
    json claims = {{"iss", ctx.issuer},
                   {"sub", user["id"]},
                   {"aud", "authenticated"},
                   {"exp", now + kAccessTokenLifetime},
                   {"iat", now},
                   {"email", user["email"]},
                   {"phone", user["phone"]},
                   {"app_metadata", user["app_metadata"]},
                   {"user_metadata", user["user_metadata"]},
                   {"role", "authenticated"},
                   {"aal", "aal1"},
                   {"amr", json::array({{{"method", "otp"}, {"timestamp", now}}})},
                   {"session_id", sessionId},
                   {"is_anonymous", false}};
    return {{"access_token", signJwt(claims, ctx.secret)},
            {"token_type", "bearer"},
            {"expires_in", kAccessTokenLifetime},
            {"expires_at", now + kAccessTokenLifetime},
            {"refresh_token", refreshToken},
            {"user", user}};
}

// Reads the body under kJsonBodyCap and accepts only a JSON object: too large gets 413, anything
// unparsable or not an object (an array, say) gets 400 with the reader's message when it gave one.
// On nullopt the answer is already written.
std::optional<json> parseJsonObject(const httplib::Request &req, httplib::Response &res,
                                    const httplib::ContentReader &reader)
{
    json parsed;
    std::string problem;
    auto read = readJsonBody(req, reader, kJsonBodyCap, parsed, problem);
    if (read == JsonBody::TooLarge) {
        authError(req, res, 413, "request_too_large", "Request body is too large");
        return std::nullopt;
    }
    if (read != JsonBody::Ok || !parsed.is_object()) {
        authError(req, res, 400, "bad_json", problem.empty() ? "Could not parse request body as JSON" : problem);
        return std::nullopt;
    }
    return parsed;
}

void verify(Context &ctx, const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader)
{
    auto body = parseJsonObject(req, res, reader);
    if (!body)
        return;
    for (const char *extra : {"email", "phone", "redirect_to", "token"}) {
        if (body->contains(extra)) {
            authError(req, res, 400, "validation_failed", "Only the token_hash and type should be provided");
            return;
        }
    }
    auto type = body->value("type", json()).is_string() ? (*body)["type"].get<std::string>() : "";
    auto hash = body->value("token_hash", json()).is_string() ? (*body)["token_hash"].get<std::string>() : "";
    if (type.empty() || hash.empty()) {
        authError(req, res, 400, "validation_failed", "Verify requires a verification type and a token hash");
        return;
    }
    // Both types pass here, but the delete below only matches tokens stored as magiclink.
    if (type != "magiclink" && type != "email") {
        authError(req, res, 400, "validation_failed", "Verify requires a valid verification type");
        return;
    }
    auto conn = ctx.admin.acquire();
    Transaction tx(*conn);
    // Deleting with returning makes the hash single-use: the row goes whether fresh or expired,
    // and the second column is t only when it was made less than five minutes ago.
    auto r = tx.exec("delete from auth.one_time_tokens where token_hash = $1 and token_type = 'magiclink'"
                     " returning user_id, created_at > now() - interval '5 minutes'",
                     {sha256Hex(hash)});
    // An unknown hash (no row) and an expired one get the same 403.
    if (r.rows() != 1 || r.get(0, 1) != "t") {
        tx.commit();  // an expired hash is spent too
        authError(req, res, 403, "otp_expired", "Email link is invalid or has expired");
        return;
    }
    std::string userId = r.get(0, 0);
    tx.exec("update auth.users set last_sign_in_at = now() where id = $1", {userId});
    std::string sessionId = tx.exec("insert into auth.sessions (user_id) values ($1) returning id", {userId}).get(0, 0);
    std::string refresh = base64UrlEncode(randomBytes(24));
    storeRefreshToken(tx, refresh, sessionId, userId);
    json user = loadUser(tx, userId);
    // The new session, the spent hash and the first refresh token are committed together before
    // the answer is sent.
    tx.commit();
    sendJson(res, 200, sessionBody(ctx, user, sessionId, refresh));
}

void refresh(Context &ctx, const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader)
{
    if (req.get_param_value("grant_type") != "refresh_token") {
        authError(req, res, 400, "validation_failed", "unsupported_grant_type");
        return;
    }
    auto body = parseJsonObject(req, res, reader);
    if (!body)
        return;
    auto token = body->value("refresh_token", json());
    if (!token.is_string() || token.get<std::string>().empty()) {
        authError(req, res, 400, "validation_failed", "Refresh token is required");
        return;
    }
    auto conn = ctx.admin.acquire();
    Transaction tx(*conn);
    std::string presented = token.get<std::string>();
    // Finds a token's row by digest and locks it with for update, so two refreshes of one token
    // wait for each other; it also reports revoked, and whether that happened within
    // kRefreshReuseGraceSeconds.
    auto lookup = [&](const std::string &t) {
        return tx.exec("select t.id, t.session_id, t.user_id, t.revoked,"
                       " t.revoked_at > now() - make_interval(secs => $2) from auth.refresh_tokens t"
                       " where t.token_hash = $1 for update",
                       {sha256Hex(t), std::to_string(kRefreshReuseGraceSeconds)});
    };
    auto r = lookup(presented);
    // An unknown token is not taken for reuse: no session is touched.
    if (r.rows() != 1) {
        authError(req, res, 400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
        return;
    }
    std::string sessionId = r.get(0, 1), userId = r.get(0, 2);
    // A spent token: within the grace period, answer with the live token its
    // refresh made (following a short chain of concurrent refreshes); past it,
    // or when that chain is broken, the token was copied, and the session ends
    // for everyone who holds one of its tokens.
    std::string current = presented;
    bool reused = false;
    // Trace: two clients refresh T0 at once. The first revokes T0 and stores T1 =
    // successorToken(T0). The second, within ten seconds, finds T0 recently revoked, derives T1,
    // finds it live in the same session and leaves with current T1. More than eight hops, a
    // missing successor or one in another session counts as reuse.
    for (int hop = 0; !reused && r.get(0, 3) == "t"; ++hop) {
        if (r.get(0, 4) != "t" || hop == 8) {
            reused = true;
        } else {
            current = successorToken(ctx, current);
            r = lookup(current);
            reused = r.rows() != 1 || r.get(0, 1) != sessionId;
        }
    }
    // The session row is deleted and committed although the answer is an error, so the deletion
    // stays.
    if (reused) {
        tx.exec("delete from auth.sessions where id = $1", {sessionId});
        tx.commit();
        authError(req, res, 400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
        return;
    }
    std::string next = current;
    // Only a live token presented directly is rotated; when the chain led to a live successor,
    // that one is returned and nothing new is stored, so concurrent callers end with the same
    // token.
    if (current == presented) {
        tx.exec("update auth.refresh_tokens set revoked = true, revoked_at = now() where id = $1", {r.get(0, 0)});
        next = successorToken(ctx, current);
        storeRefreshToken(tx, next, sessionId, userId);
    }
    tx.exec("update auth.sessions set refreshed_at = now() where id = $1", {sessionId});
    json user = loadUser(tx, userId);
    if (user.is_null()) {
        authError(req, res, 400, "session_not_found", "Session not found");
        return;
    }
    tx.commit();
    sendJson(res, 200, sessionBody(ctx, user, sessionId, next));
}

struct SessionRef {
    std::string userId;
    std::string sessionId;
};

// The live session named by the request's access token, or an error answer.
std::optional<SessionRef> currentSession(Context &ctx, Transaction &tx, const httplib::Request &req,
                                         httplib::Response &res)
{
    auto token = bearerToken(req);
    if (!token) {
        authError(req, res, 401, "no_authorization", "This endpoint requires a Bearer token");
        return std::nullopt;
    }
    // Checked uncached against ctx.secret and the current time; only an expired token gets its own
    // message.
    auto check = verifyJwt(*token, ctx.secret, unixNow());
    if (check.status != JwtStatus::Valid) {
        authError(req, res, 403, "bad_jwt",
                  check.status == JwtStatus::Expired ? "invalid JWT: token is expired"
                                                     : "invalid JWT: unable to parse or verify signature");
        return std::nullopt;
    }
    auto sub = check.claims.value("sub", json());
    auto sid = check.claims.value("session_id", json());
    // Both claims must be strings; the message names sub even when session_id is the one missing.
    if (!sub.is_string() || !sid.is_string()) {
        authError(req, res, 403, "bad_jwt", "invalid claim: missing sub claim");
        return std::nullopt;
    }
    // Compared as text, so a claim of any form just finds no row; the session must also belong to
    // the sub.
    auto r = tx.exec("select 1 from auth.sessions where id::text = $1 and user_id::text = $2",
                     {sid.get<std::string>(), sub.get<std::string>()});
    if (r.rows() != 1) {
        authError(req, res, 403, "session_not_found", "Session from session_id claim in JWT does not exist");
        return std::nullopt;
    }
    return SessionRef {sub.get<std::string>(), sid.get<std::string>()};
}

void getUser(Context &ctx, const httplib::Request &req, httplib::Response &res)
{
    auto conn = ctx.admin.acquire();
    Transaction tx(*conn, true);
    auto session = currentSession(ctx, tx, req, res);
    if (!session)
        return;
    json user = loadUser(tx, session->userId);
    if (user.is_null()) {
        authError(req, res, 403, "user_not_found", "User from sub claim in JWT does not exist");
        return;
    }
    sendJson(res, 200, user);
}

void logout(Context &ctx, const httplib::Request &req, httplib::Response &res)
{
    // Without a scope parameter every session of the user ends.
    std::string scope = req.has_param("scope") ? req.get_param_value("scope") : "global";
    if (scope != "global" && scope != "local" && scope != "others") {
        authError(req, res, 400, "validation_failed", "Unsupported logout scope");
        return;
    }
    auto conn = ctx.admin.acquire();
    Transaction tx(*conn);
    auto session = currentSession(ctx, tx, req, res);
    if (!session)
        return;
    // local ends this session, others every other session of the user, global all of them, this
    // one included.
    if (scope == "local")
        tx.exec("delete from auth.sessions where id = $1", {session->sessionId});
    else if (scope == "others")
        tx.exec("delete from auth.sessions where user_id = $1 and id <> $2", {session->userId, session->sessionId});
    else
        tx.exec("delete from auth.sessions where user_id = $1", {session->userId});
    tx.commit();
    res.status = 204;
}

}  // namespace

// 28 random bytes give a 56-character hex hash for the link; only its digest is stored. The user's
// tokens older than five minutes, the window verify accepts, are purged first. Nothing is
// committed here: the caller's transaction decides.
std::string issueMagicLinkToken(Transaction &adminTx, const std::string &userId)
{
    std::string hash = randomHex(28);
    adminTx.exec("delete from auth.one_time_tokens where user_id = $1 and created_at < now() - interval '5 minutes'",
                 {userId});
    adminTx.exec("insert into auth.one_time_tokens (user_id, token_type, token_hash) values ($1, 'magiclink', $2)",
                 {userId, sha256Hex(hash)});
    return hash;
}

// Handlers keep a reference to ctx, so the Context must outlive the server. The POST routes take
// the content-reader form; logout ignores the body.
void registerAuthRoutes(httplib::Server &server, Context &ctx)
{
    server.Post("/auth/v1/verify",
                [&ctx](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader) {
                    verify(ctx, req, res, reader);
                });
    server.Post("/auth/v1/token",
                [&ctx](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader) {
                    refresh(ctx, req, res, reader);
                });
    server.Post("/auth/v1/logout",
                [&ctx](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &) {
                    logout(ctx, req, res);
                });
    server.Get("/auth/v1/user",
               [&ctx](const httplib::Request &req, httplib::Response &res) { getUser(ctx, req, res); });
}

}  // namespace lb
