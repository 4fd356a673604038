// Object reads beside the public URL: a signed-in caller's download under the
// same row security as listing, and signed URLs that let anyone holding one
// read one object until it expires.
#include "caller.h"
#include "http_util.h"
#include "jwt.h"
#include "storage_routes.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace lb::storage {
namespace {

using nlohmann::json;

// Longest life of a signed URL: a century keeps "exp" far inside every
// integer type on the way while refusing nothing a client would ask for.
constexpr long long kMaxSignedSeconds = 100LL * 365 * 24 * 3600;

const char *const kNotVisible = "Either the object does not exist or you do not have access to it";

// The token of a signed URL: our secret's signature over the object's
// "bucket/key" and an expiry. It carries no role, so neither the API gateway
// nor any route takes it for a key or a caller.
std::string signToken(const Context &ctx, const std::string &url, long long seconds)
{
    long long now = unixNow();
    return signJwt({{"url", url}, {"iat", now}, {"exp", now + seconds}}, ctx.secret);
}

std::string signedPath(const std::string &url, const std::string &token)
{
    return "/object/sign/" + url + "?token=" + token;
}

// The caller, body and expiresIn (whole seconds, at least one) of a signing
// request, or false with an answer already sent.
bool signingRequest(const Context &ctx, const httplib::Request &req, httplib::Response &res,
                    const httplib::ContentReader &reader, std::optional<Caller> &who, std::optional<json> &body,
                    long long &seconds)
{
    if (!callerAndBody(ctx, req, res, reader, who, body))
        return false;
    auto value = body->value("expiresIn", json());
    if (!value.is_number() || value.get<double>() < 1 || value.get<double>() > static_cast<double>(kMaxSignedSeconds)) {
        storageError(res, 400, "InvalidRequest", "Invalid Input", "expiresIn must be a number of seconds, at least 1");
        return false;
    }
    seconds = static_cast<long long>(value.get<double>());
    return true;
}

// The keys among `keys` the caller may read in the bucket, under row security.
std::optional<std::vector<std::string>> visibleKeys(Context &ctx, const Caller &who, const httplib::Request &req,
                                                    httplib::Response &res, const std::string &bucket, const json &keys)
{
    auto conn = ctx.api.acquire();
    try {
        Transaction tx(*conn, true);
        enterCallerRole(tx, who, req);
        auto r = tx.execAndCommit("select o.name from storage.objects o where o.bucket_id = $1"
                                  " and o.name in (select json_array_elements_text($2::json))",
                                  {bucket, keys.dump()});
        std::vector<std::string> names;
        for (int i = 0; i < r.rows(); ++i)
            names.push_back(r.get(i, 0));
        return names;
    } catch (const PgError &e) {
        sendPgError(res, e);
        return std::nullopt;
    }
}

}  // namespace

void authenticatedObject(Context &ctx, const ObjectStore &store, const httplib::Request &req, httplib::Response &res)
{
    auto who = caller(ctx, req, res);
    if (!who)
        return;
    std::string bucket = req.matches[1], key = req.matches[2];
    if (!validObjectKey(key))
        return notFound(res);
    // The row is read as the caller, so another user's object is simply not there.
    auto conn = ctx.api.acquire();
    sendObject(store, req, res, [&]() -> std::optional<PgResult> {
        try {
            Transaction tx(*conn, true);
            enterCallerRole(tx, *who, req);
            return tx.execAndCommit(std::string("select ") + kObjectColumns
                                        + " from storage.objects o where o.bucket_id = $1 and o.name = $2",
                                    {bucket, key});
        } catch (const PgError &e) {
            sendPgError(res, e);
            return std::nullopt;
        }
    });
}

void signObjects(Context &ctx, const httplib::Request &req, httplib::Response &res,
                 const httplib::ContentReader &reader, bool many)
{
    std::optional<Caller> who;
    std::optional<json> body;
    long long seconds = 0;
    if (!signingRequest(ctx, req, res, reader, who, body, seconds))
        return;
    // One key from the path, or the body's list of them.
    std::optional<json> keys = many ? keyList(*body, "paths", res) : json::array({std::string(req.matches[2])});
    if (!keys)
        return;
    if (!many && !validObjectKey((*keys)[0]))
        return notFound(res);
    std::string bucket = req.matches[1];
    auto visible = visibleKeys(ctx, *who, req, res, bucket, *keys);
    if (!visible)
        return;
    json answer = json::array();
    for (const auto &k : *keys) {
        std::string key = k.get<std::string>(), url = bucket + "/" + key;
        bool found = std::find(visible->begin(), visible->end(), key) != visible->end();
        if (!many && !found)
            return notFound(res);
        json signedUrl = found ? json(signedPath(url, signToken(ctx, url, seconds))) : json(nullptr);
        if (!many)
            return sendJson(res, 200, {{"signedURL", signedUrl}});
        answer.push_back(
            {{"error", found ? json(nullptr) : json(kNotVisible)}, {"path", key}, {"signedURL", signedUrl}});
    }
    sendJson(res, 200, answer);
}

void signedObject(Context &ctx, const ObjectStore &store, const httplib::Request &req, httplib::Response &res)
{
    std::string bucket = req.matches[1], key = req.matches[2];
    if (!req.has_param("token")) {
        storageError(res, 400, "InvalidRequest", "Missing parameter",
                     "querystring must have required property 'token'");
        return;
    }
    auto check = verifyJwt(req.get_param_value("token"), ctx.secret, unixNow());
    if (check.status == JwtStatus::Expired) {
        storageError(res, 400, "InvalidJWT", "Unauthorized", "jwt expired");
        return;
    }
    // The token names the one object it was made for; the path must be that object.
    auto url = check.claims.find("url");
    if (check.status != JwtStatus::Valid || url == check.claims.end() || !url->is_string()
        || !check.claims.contains("exp")) {
        storageError(res, 400, "InvalidJWT", "Unauthorized", "invalid signature");
        return;
    }
    if (url->get<std::string>() != bucket + "/" + key) {
        storageError(res, 400, "InvalidSignature", "Unauthorized", "The url do not match the signature");
        return;
    }
    if (!validObjectKey(key))
        return notFound(res);
    auto conn = ctx.admin.acquire();
    sendObject(store, req, res, [&]() -> std::optional<PgResult> {
        return conn->exec(std::string("select ") + kObjectColumns
                              + " from storage.objects o where o.bucket_id = $1 and o.name = $2",
                          {bucket, key});
    });
}

}  // namespace lb::storage
