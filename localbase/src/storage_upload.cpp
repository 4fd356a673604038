#include "caller.h"
#include "http_util.h"
#include "storage_routes.h"
#include "upload_body.h"

#include <nlohmann/json.hpp>

namespace lb::storage {
namespace {

using nlohmann::json;
constexpr std::uint64_t kMiB = 1024 * 1024;

// The largest object this caller may store in this bucket.
std::uint64_t sizeLimit(Context &ctx, const std::string &bucket, const std::string &userId)
{
    std::uint64_t limit = ctx.uploadCap;
    auto conn = ctx.admin.acquire();
    auto r = conn->exec("select b.file_size_limit,"
                        " (select t.max_file_size_mb::bigint * 1048576 from public.users u"
                        "   join public.tier_policies t on t.tier = u.tier where u.id::text = $2)"
                        " from storage.buckets b where b.id = $1",
                        {bucket, userId});
    if (r.rows() == 1) {
        for (int col : {0, 1})
            if (!r.isNull(0, col))
                limit = std::min<std::uint64_t>(limit, std::stoull(r.get(0, col)));
    }
    return limit;
}

// The row of the object as the caller writes it; with upsert it replaces the
// row of the same path.
std::string insertSql(bool upsert)
{
    return std::string("insert into storage.objects (bucket_id, name, owner, owner_id, metadata, version)"
                       " values ($1, $2, $3::uuid, $3, $4::jsonb, $5)")
        + (upsert ? " on conflict (bucket_id, name) do update set owner = excluded.owner,"
                    " owner_id = excluded.owner_id, metadata = excluded.metadata,"
                    " version = excluded.version, updated_at = now(), last_accessed_at = now()"
                  : "")
        + " returning id";
}

// An update (PUT) of an object, tried as the caller: as the hosted storage
// does, it changes a row that exists and that the caller may change.
const char *const kUpdateSql = "update storage.objects set owner = $3::uuid, owner_id = $3, metadata = $4::jsonb,"
                               " version = $5 where bucket_id = $1 and name = $2 returning id";

// Tries the row the upload will write, as the caller, and rolls it back: the
// bucket's policies, the caller's folder, an existing path (or for an update
// a missing one) are answered before any byte of the body is read or stored.
bool mayWrite(Context &ctx, const httplib::Request &req, httplib::Response &res, const Caller &who,
              const std::string &bucket, const std::string &key, bool upsert)
{
    bool update = req.method == "PUT";
    auto conn = ctx.api.acquire();
    try {
        Transaction tx(*conn);
        enterCallerRole(tx, who, req);
        auto r = tx.exec(update ? kUpdateSql : insertSql(upsert),
                         {bucket, key, who.userId.empty() ? Param() : Param(who.userId), "{}", newUuid()});
        tx.rollback();
        if (r.rows() == 0) {
            notFound(res);  // the hosted answer: 400, statusCode "404", NoSuchKey, "Object not found"
            return false;
        }
        return true;
    } catch (const PgError &e) {
        sendPgError(res, e);
        return false;
    }
}

}  // namespace

void upload(Context &ctx, const ObjectStore &store, const httplib::Request &req, httplib::Response &res,
            const httplib::ContentReader &reader)
{
    auto who = caller(ctx, req, res);
    if (!who)
        return;
    std::string bucket = req.matches[1], key = req.matches[2];
    if (!validObjectKey(key)) {
        storageError(res, 400, "InvalidKey", "Invalid Input", "Invalid key: " + key);
        return;
    }
    std::uint64_t limit = sizeLimit(ctx, bucket, who->userId);
    std::string declared = req.get_header_value("Content-Length");
    if (!declared.empty() && std::strtoull(declared.c_str(), nullptr, 10) > limit + kMiB) {
        // Past the limit even allowing for the multipart framing: refused unread.
        storageError(res, 413, "EntityTooLarge", "Payload too large", "The object exceeded the maximum allowed size");
        return;
    }
    // An update (PUT) always replaces, as an upload asked to upsert does.
    bool upsert = req.method == "PUT" || req.get_header_value("x-upsert") == "true";
    if (!mayWrite(ctx, req, res, *who, bucket, key, upsert))
        return;

    ObjectStore::Upload bytes(store);
    Received got;
    bool complete = receive(req, reader, bytes, limit, got);
    if (got.tooLarge) {
        storageError(res, 413, "EntityTooLarge", "Payload too large", "The object exceeded the maximum allowed size");
        return;
    }
    if (!complete || !got.haveFile) {
        storageError(res, 400, "InvalidRequest", "Invalid Input", "The request holds no complete file");
        return;
    }
    if (got.writeFailed) {
        storageError(res, 500, "InternalError", "Internal Server Error", "The object could not be stored");
        return;
    }

    std::string version = newUuid();
    json metadata = {{"eTag", "\"" + bytes.md5Hex() + "\""},
                     {"size", bytes.size()},
                     {"mimetype", got.mimeType},
                     {"cacheControl", got.cacheControl},
                     {"lastModified", isoNowMillis()},
                     {"contentLength", bytes.size()},
                     {"httpStatusCode", 200}};
    Param owner = who->userId.empty() ? Param() : Param(who->userId);
    auto conn = ctx.api.acquire();
    try {
        Transaction tx(*conn);
        enterCallerRole(tx, *who, req);
        // Writers of one path take turns, so each sees the row (and the file)
        // the one before it wrote: racing first writes of a new path would
        // otherwise each find no row and leave their files behind.
        tx.exec("select pg_advisory_xact_lock(hashtextextended('storage.objects/' || $1 || '/' || $2, 0))",
                {bucket, key});
        std::optional<std::string> replaced;
        if (upsert) {
            auto old = tx.exec("select version from storage.objects where bucket_id = $1 and name = $2 for update",
                               {bucket, key});
            if (old.rows() == 1)
                replaced = old.opt(0, 0);
        }
        auto r = tx.exec(insertSql(upsert), {bucket, key, owner, metadata.dump(), version});
        if (!bytes.publish(version)) {
            storageError(res, 500, "InternalError", "Internal Server Error", "The object could not be stored");
            return;
        }
        try {
            tx.commit();
        } catch (...) {
            store.remove(version);
            throw;
        }
        if (replaced)
            store.remove(*replaced);
        sendJson(res, 200, {{"Id", r.get(0, 0)}, {"Key", bucket + "/" + key}});
    } catch (const PgError &e) {
        sendPgError(res, e);
    }
}

}  // namespace lb::storage
