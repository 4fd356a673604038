#include "caller.h"
#include "http_util.h"
#include "storage_routes.h"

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

struct Received {
    bool haveFile = false;
    bool tooLarge = false;
    bool writeFailed = false;
    std::string mimeType = "application/octet-stream";
    std::string cacheControl = "no-cache";
};

// Streams the first file part (or a raw body) into the upload; text fields
// before it are read, anything after it is skipped.
bool receive(const httplib::Request &req, const httplib::ContentReader &reader, ObjectStore::Upload &upload,
             std::uint64_t limit, Received &got)
{
    // Stops at the first byte past the limit: the rest is never read, and the
    // connection closes after the answer.
    auto sink = [&](const char *data, std::size_t n) {
        if (upload.size() + n > limit)
            got.tooLarge = true;
        else if (!upload.write(data, n))
            got.writeFailed = true;
        return !got.tooLarge && !got.writeFailed;
    };
    if (!req.is_multipart_form_data()) {
        got.haveFile = true;
        if (req.has_header("Content-Type"))
            got.mimeType = req.get_header_value("Content-Type");
        if (req.has_header("Cache-Control"))
            got.cacheControl = req.get_header_value("Cache-Control");
        return reader(sink);
    }
    enum class Part { None, Field, File, Skip } part = Part::None;
    std::string fieldName, fieldValue;
    auto endField = [&] {
        if (part == Part::Field && fieldName == "cacheControl" && !fieldValue.empty())
            got.cacheControl = "max-age=" + fieldValue;
    };
    return reader(
        [&](const httplib::MultipartFormData &header) {
            endField();
            if (got.haveFile) {
                part = Part::Skip;
            } else if (!header.filename.empty() || !header.content_type.empty()) {
                part = Part::File;
                got.haveFile = true;
                if (!header.content_type.empty())
                    got.mimeType = header.content_type;
            } else {
                part = Part::Field;
                fieldName = header.name;
                fieldValue.clear();
            }
            return true;
        },
        [&](const char *data, std::size_t n) {
            if (part == Part::File)
                return sink(data, n);
            if (part == Part::Field && fieldValue.size() + n <= 64 * 1024)
                fieldValue.append(data, n);
            return true;
        });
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

// Tries the row the upload will write, as the caller, and rolls it back: the
// bucket's policies, the caller's folder and an existing path are answered
// before any byte of the body is read or stored.
bool mayWrite(Context &ctx, const httplib::Request &req, httplib::Response &res, const Caller &who,
              const std::string &bucket, const std::string &key, bool upsert)
{
    auto conn = ctx.api.acquire();
    try {
        Transaction tx(*conn);
        enterCallerRole(tx, who, req);
        tx.exec(insertSql(upsert), {bucket, key, who.userId.empty() ? Param() : Param(who.userId), "{}", newUuid()});
        tx.rollback();
        return true;
    } catch (const PgError &e) {
        sendPgError(res, e);
        return false;
    }
}

} // namespace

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
    bool upsert = req.get_header_value("x-upsert") == "true";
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
    json metadata = {{"eTag", "\"" + bytes.md5Hex() + "\""}, {"size", bytes.size()},
                     {"mimetype", got.mimeType}, {"cacheControl", got.cacheControl},
                     {"lastModified", isoNowMillis()}, {"contentLength", bytes.size()},
                     {"httpStatusCode", 200}};
    Param owner = who->userId.empty() ? Param() : Param(who->userId);
    auto conn = ctx.api.acquire();
    try {
        Transaction tx(*conn);
        enterCallerRole(tx, *who, req);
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

} // namespace lb::storage
