/*
 * Serves the object-storage routes: each handler checks the caller's token, reads a capped JSON
 * body where it needs one, and runs its SQL either under the caller's role (list, remove,
 * signed-in reads) or on the admin connection (public and signed-URL reads). The file bytes come
 * from the object store under the name held in the row's version column, so every read first looks
 * up the row and then opens that file. sendObject is the shared download path: it retries the
 * lookup when a file has just been replaced, sets caching and disposition headers, answers single
 * byte ranges itself and streams the file. registerStorageRoutes fixes the route order.
 */
#include "storage_routes.h"

#include "caller.h"
#include "http_util.h"

#include <cctype>
#include <memory>
#include <set>
#include <string_view>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace lb {
namespace storage {

using nlohmann::json;

// Any status other than Ok ends the request here with a 403; only an expired token gets "jwt
// expired", and every other failure reads "invalid signature". On nullopt the answer is already in
// res.
std::optional<Caller> caller(const Context &ctx, const httplib::Request &req, httplib::Response &res)
{
    auto who = callerFromRequest(req, ctx, true);
    if (who.status == CallerStatus::Ok)
        return who;
    storageError(res, 403, "InvalidJWT", "Unauthorized",
                 who.status == CallerStatus::Expired ? "jwt expired" : "invalid signature");
    return std::nullopt;
}

// These are PostgreSQL's standard codes: 42501 insufficient privilege (a row-security refusal),
// 23505 unique violation, 23503 foreign-key violation (reported as a missing bucket), and class 22
// data exceptions. Only class 22 passes the database's own message to the client; anything else
// becomes a generic 500 with no database text.
void sendPgError(httplib::Response &res, const PgError &e)
{
    if (e.sqlstate == "42501")
        storageError(res, 403, "AccessDenied", "Unauthorized", "new row violates row-level security policy");
    else if (e.sqlstate == "23505")
        storageError(res, 409, "KeyAlreadyExists", "Duplicate", "The resource already exists");
    else if (e.sqlstate == "23503")
        storageError(res, 404, "NoSuchBucket", "Bucket not found", "Bucket not found");
    else if (e.sqlstate.rfind("22", 0) == 0)
        storageError(res, 400, "InvalidRequest", "Invalid Input", e.what());
    else
        sendJson(res, 500,
                 {{"statusCode", "500"},
                  {"code", "DatabaseError"},
                  {"error", "Internal Server Error"},
                  {"message", "database error"}});
}

// sendObject reads these columns by position: 0 version (the stored file's name), 1 mime type, 2
// ETag, 3 Cache-Control, 4 the HTTP-date used for Last-Modified. Keep every query that uses this
// list in that order.
const char *const kObjectColumns
    = "o.version, o.metadata ->> 'mimetype', o.metadata ->> 'eTag', o.metadata ->> 'cacheControl',"
      " to_char(o.updated_at at time zone 'UTC', 'Dy, DD Mon YYYY HH24:MI:SS \"GMT\"')";

namespace {

// On nullopt a 413 (body over kJsonBodyCap) or a 400 has already been sent. The 400 uses the
// reader's problem text when it gives one. Valid JSON that is not an object, such as an array, is
// also refused.
std::optional<json> jsonBody(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader)
{
    json body;
    std::string problem;
    auto read = readJsonBody(req, reader, kJsonBodyCap, body, problem);
    if (read == JsonBody::TooLarge) {
        storageError(res, 413, "EntityTooLarge", "Payload too large", "The request body is too large");
        return std::nullopt;
    }
    if (read != JsonBody::Ok || !body.is_object()) {
        storageError(res, 400, "InvalidRequest", "Invalid Input",
                     problem.empty() ? "The body must be a JSON object" : problem);
        return std::nullopt;
    }
    return body;
}

// Types a browser renders as a document or runs as a script.
bool isActiveContent(const std::string &mimeType)
{
    // Parameters and surrounding blanks are dropped and case is folded, so "Text/HTML ;
    // charset=utf-8" becomes "text/html". An all-blank type becomes empty, because erase(0, npos)
    // clears it and npos + 1 wraps to 0 on the second erase.
    std::string type = mimeType.substr(0, mimeType.find(';'));
    type.erase(0, type.find_first_not_of(" \t"));
    type.erase(type.find_last_not_of(" \t") + 1);
    for (auto &c : type)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::set<std::string> active = {"text/html",
                                                 "application/xhtml+xml",
                                                 "image/svg+xml",
                                                 "text/xml",
                                                 "application/xml",
                                                 "text/javascript",
                                                 "application/javascript",
                                                 "application/x-javascript",
                                                 "text/ecmascript",
                                                 "application/ecmascript",
                                                 "text/xsl",
                                                 "application/xslt+xml"};
    // Any structured "+xml" type counts as well, e.g. "application/atom+xml"; the size check keeps
    // a bare "+xml" from matching.
    return active.count(type) > 0 || (type.size() > 4 && type.compare(type.size() - 4, 4, "+xml") == 0);
}

// The length of the well-formed UTF-8 sequence at the start of s, or 0.
std::size_t utf8Sequence(std::string_view s)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = byte(0);
    if (c < 0x80)
        return 1;
    // Lead bytes 0xc0 and 0xc1 could only start overlong two-byte forms, and 0xf5 and above would
    // pass U+10FFFF, so they get 0 like a stray continuation byte. s must not be empty, since
    // byte(0) is read unchecked.
    std::size_t n = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
    if (n == 0 || s.size() < n)
        return 0;
    for (std::size_t i = 1; i < n; ++i)
        if ((byte(i) & 0xc0) != 0x80)
            return 0;
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    if ((c == 0xe0 && byte(1) < 0xa0) || (c == 0xed && byte(1) > 0x9f) || (c == 0xf0 && byte(1) < 0x90)
        || (c == 0xf4 && byte(1) > 0x8f))
        return 0;
    return n;
}

// A download name as it goes out: valid UTF-8 (each stray byte becomes
// U+FFFD) and at most kMaxDownloadName bytes, cut between characters.
constexpr std::size_t kMaxDownloadName = 255;

// Example: 254 ASCII bytes followed by "é" (two bytes) stops at 254, because 256 would pass the
// limit. A lone 0xff byte costs three bytes of output but consumes one byte of input.
std::string downloadName(std::string_view raw)
{
    static const std::string replacement = "\xEF\xBF\xBD";
    std::string out;
    while (!raw.empty()) {
        std::size_t n = utf8Sequence(raw);
        std::string_view piece = n ? raw.substr(0, n) : std::string_view(replacement);
        if (out.size() + piece.size() > kMaxDownloadName)
            break;
        out.append(piece);
        raw.remove_prefix(n ? n : 1);
    }
    return out;
}

// Content-Disposition of a download: the name as plain ASCII for old clients
// and exactly, percent-encoded UTF-8, for the rest (RFC 6266).
std::string attachment(const std::string &requested)
{
    std::string name = downloadName(requested);
    // An empty or wholly cut-away name gives a bare "attachment", with no filename.
    if (name.empty())
        return "attachment";
    std::string ascii, encoded;
    static const char *const hex = "0123456789ABCDEF";
    // Example: "é.txt" gives filename "_.txt" and filename* "%C3%A9.txt". Quotes, backslashes and
    // controls become "_" so that the quoted ASCII form cannot break out of its quotes.
    for (unsigned char c : name) {
        // One "_" a character: the name is valid UTF-8 by now, so a character's other bytes are 10xxxxxx.
        if ((c & 0xc0) != 0x80)
            ascii += (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') ? '_' : static_cast<char>(c);
        // These are RFC 5987's attr-chars, which may appear unencoded; every other byte, each
        // UTF-8 byte included, is written as %XX in upper-case hex.
        if (std::isalnum(c) || std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos)
            encoded += static_cast<char>(c);
        else
            encoded.append({'%', hex[c >> 4], hex[c & 15]});
    }
    return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + encoded;
}

// The quotes belong to the SQL literal, so this text is pasted directly into the query.
const char *const kIso = "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'";

// The column text goes into the SQL as written; every call here passes a fixed column name.
std::string iso(const std::string &column)
{
    return "to_char(" + column + " at time zone 'UTC', " + kIso + ")";
}

}  // namespace

// The caller and JSON body of a request, or an answer already sent.
bool callerAndBody(const Context &ctx, const httplib::Request &req, httplib::Response &res,
                   const httplib::ContentReader &reader, std::optional<Caller> &who, std::optional<json> &body)
{
    // The body is only read once the token has passed, so a request without a valid caller never
    // has its body read.
    who = caller(ctx, req, res);
    if (who)
        body = jsonBody(req, res, reader);
    return who && body;
}

// A missing member yields null, which fails is_array, and iterating null visits nothing.
// Duplicates are kept, and the SQL's IN treats them as one.
std::optional<json> keyList(const json &body, const char *member, httplib::Response &res)
{
    auto keys = body.value(member, json());
    bool ok = keys.is_array() && !keys.empty() && keys.size() <= 1000;
    for (const auto &k : keys)
        ok = ok && k.is_string();
    if (!ok) {
        storageError(res, 400, "InvalidRequest", "Invalid Input", std::string(member) + " must be 1 to 1000 paths");
        return std::nullopt;
    }
    return keys;
}

namespace {

void list(Context &ctx, const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader)
{
    std::optional<Caller> who;
    std::optional<json> body;
    if (!callerAndBody(ctx, req, res, reader, who, body))
        return;
    // prefix has no default and is required; limit defaults to 100, offset to 0 and search to "".
    auto prefix = body->value("prefix", json());
    auto limit = body->value("limit", json(100));
    auto offset = body->value("offset", json(0));
    auto search = body->value("search", json(""));
    auto sortBy = body->value("sortBy", json::object());
    // Only JSON integers count, so 1.5 or -1 for limit is refused rather than rounded.
    auto whole = [](const json &v) { return v.is_number_integer() && v.get<long long>() >= 0; };
    if (!prefix.is_string() || !whole(limit) || !whole(offset) || !search.is_string() || !sortBy.is_object()) {
        storageError(res, 400, "InvalidRequest", "Invalid Input",
                     "prefix (string) is required; limit and offset are whole numbers");
        return;
    }
    // The sort column and direction come from fixed lists, never from the body's text.
    static const std::map<std::string, std::string> columns = {{"name", "e.name"},
                                                               {"created_at", "e.created_at"},
                                                               {"updated_at", "e.updated_at"},
                                                               {"last_accessed_at", "e.last_accessed_at"}};
    auto column = columns.find(sortBy.value("column", std::string("name")));
    std::string order = sortBy.value("order", std::string("asc"));
    if (column == columns.end() || (order != "asc" && order != "desc")) {
        storageError(res, 400, "InvalidRequest", "Invalid Input", "Unsupported sortBy");
        return;
    }
    // "photos" and "photos/" both list the folder "photos/"; an empty prefix lists the bucket's
    // top level.
    std::string folder = prefix.get<std::string>();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    // o keeps the names under the folder, with the folder cut off. e holds the files directly in
    // the folder plus one entry per first subfolder segment, with null id, times and metadata.
    // Example: folder "a/" with "a/x.png", "a/b/y", "a/b/z" gives "x.png" and a single "b". search
    // is a case-insensitive prefix on the entry name. The inner query sorts before limit/offset,
    // and json_agg sorts again, because aggregation does not keep row order.
    std::string sql
        = "with o as (select substr(name, char_length($2) + 1) as rest, id, created_at, updated_at, last_accessed_at,"
          " metadata from storage.objects where bucket_id = $1 and starts_with(name, $2)),"
          " e as (select rest as name, id, created_at, updated_at, last_accessed_at, metadata from o"
          "       where strpos(rest, '/') = 0"
          "       union all select distinct split_part(rest, '/', 1), null::uuid, null::timestamptz,"
          "       null::timestamptz, null::timestamptz, null::jsonb from o where strpos(rest, '/') > 0)"
          " select coalesce(json_agg(json_build_object('name', e.name, 'id', e.id, 'updated_at', "
        + iso("e.updated_at") + ", 'created_at', " + iso("e.created_at") + ", 'last_accessed_at', "
        + iso("e.last_accessed_at") + ", 'metadata', e.metadata) order by " + column->second + " " + order
        + " nulls last, e.name), '[]')::text from (select * from e where starts_with(lower(e.name), lower($3))"
          " order by "
        + column->second + " " + order + " nulls last, e.name limit $4::bigint offset $5::bigint) e";
    auto conn = ctx.api.acquire();
    try {
        Transaction tx(*conn, true);
        enterCallerRole(tx, *who, req);
        // limit and offset travel as text and are cast to bigint in the SQL.
        auto r = tx.execAndCommit(sql,
                                  {std::string(req.matches[1]), folder, search.get<std::string>(),
                                   std::to_string(limit.get<long long>()), std::to_string(offset.get<long long>())});
        // coalesce turns an empty listing into "[]" instead of a SQL null.
        sendJsonText(res, 200, r.view(0, 0));
    } catch (const PgError &e) {
        sendPgError(res, e);
    }
}

// Deletes under the caller's role, so rows that row security hides are left alone and do not
// appear in the answer. The second column lists the deleted rows' non-null versions, which are the
// file names in the store.
void remove(Context &ctx, const ObjectStore &store, const httplib::Request &req, httplib::Response &res,
            const httplib::ContentReader &reader)
{
    std::optional<Caller> who;
    std::optional<json> body;
    if (!callerAndBody(ctx, req, res, reader, who, body))
        return;
    auto prefixes = keyList(*body, "prefixes", res);
    if (!prefixes)
        return;
    auto conn = ctx.api.acquire();
    try {
        Transaction tx(*conn);
        enterCallerRole(tx, *who, req);
        auto r = tx.exec("with d as (delete from storage.objects where bucket_id = $1"
                         " and name in (select json_array_elements_text($2::json)) returning *)"
                         " select coalesce(json_agg(json_build_object('bucket_id', bucket_id, 'name', name,"
                         " 'owner', owner, 'owner_id', owner_id, 'id', id, 'version', version, 'updated_at', "
                             + iso("updated_at") + ", 'created_at', " + iso("created_at") + ", 'last_accessed_at', "
                             + iso("last_accessed_at")
                             + ", 'metadata', metadata)), '[]')::text,"
                               " coalesce(json_agg(version) filter (where version is not null), '[]')::text from d",
                         {std::string(req.matches[1]), prefixes->dump()});
        // The files are removed only after the commit succeeds; if the commit throws, the rows and
        // files both remain.
        tx.commit();
        for (const auto &version : json::parse(r.get(0, 1)))
            store.remove(version.get<std::string>());
        sendJsonText(res, 200, r.view(0, 0));
    } catch (const PgError &e) {
        sendPgError(res, e);
    }
}

// The admin connection reads past row security, and the join on b.public is the only gate. A
// missing object, or one in a non-public bucket, gives zero rows and a 404.
void publicObject(Context &ctx, const ObjectStore &store, const httplib::Request &req, httplib::Response &res)
{
    std::string key = req.matches[2];
    if (!validObjectKey(key))
        return notFound(res);
    auto conn = ctx.admin.acquire();
    sendObject(store, req, res, [&]() -> std::optional<PgResult> {
        return conn->exec(std::string("select ") + kObjectColumns
                              + " from storage.objects o join storage.buckets b on b.id = o.bucket_id"
                                " where b.public and o.bucket_id = $1 and o.name = $2",
                          {std::string(req.matches[1]), key});
    });
}

}  // namespace

void notFound(httplib::Response &res)
{
    storageError(res, 404, "NoSuchKey", "not_found", "Object not found");
}

void sendObject(const ObjectStore &store, const httplib::Request &req, httplib::Response &res,
                const ObjectLookup &lookup)
{
    // This lambda shadows storage::notFound inside this function.
    auto notFound = [&] { storage::notFound(res); };
    std::optional<PgResult> row;
    int fd = -1;
    // Each retry follows a writer that replaced the object meanwhile; a few
    // in a row within a millisecond are already unlikely.
    for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
        row = lookup();
        if (!row)
            return;
        if (row->rows() != 1 || row->isNull(0, 0))
            return notFound();
        fd = store.open(row->get(0, 0));
    }
    const PgResult &r = *row;
    struct stat st { };
    // Anything but a regular file is also reported as missing.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        return notFound();
    }
    // The descriptor is shared with the content provider, which outlives this call. It is closed
    // when the last copy of that provider is released, after streaming ends.
    auto file = std::shared_ptr<int>(new int(fd), [](int *p) {
        ::close(*p);
        delete p;
    });
    std::string mimeType = r.opt(0, 1).value_or("application/octet-stream");
    // Anyone can open a public URL in a browser: what the uploader named as its
    // type must not run there as a page or a script of this origin.
    res.set_header("X-Content-Type-Options", "nosniff");
    // A download parameter always forces an attachment with that name. Without it, only active
    // types such as text/html or image/svg+xml are forced to download.
    if (req.has_param("download"))
        res.set_header("Content-Disposition", attachment(req.get_param_value("download")));
    else if (isActiveContent(mimeType))
        res.set_header("Content-Disposition", "attachment");
    std::string etag = r.opt(0, 2).value_or("");
    res.set_header("ETag", etag);
    res.set_header("Last-Modified", r.get(0, 4));
    res.set_header("Cache-Control", r.opt(0, 3).value_or("no-cache"));
    res.set_header("Accept-Ranges", "bytes");
    // If-None-Match is compared as one exact string, and an empty ETag never yields a 304.
    if (!etag.empty() && req.get_header_value("If-None-Match") == etag) {
        res.status = 304;
        return;
    }
    // Ranges are answered here rather than by the HTTP library, which would
    // report an unsatisfiable range as 206. Several ranges get the whole object.
    auto &ranges = const_cast<httplib::Request &>(req).ranges;
    std::uint64_t size = static_cast<std::uint64_t>(st.st_size), first = 0, count = size;
    if (ranges.size() == 1) {
        auto [a, b] = ranges.front();
        // A suffix range "bytes=-200" on a 1000-byte object gives first 800 and count 200;
        // "bytes=-5000" gives the whole 1000.
        if (a < 0) {  // suffix: the last b bytes
            std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(b), size);
            first = size - n;
            count = n;
        } else {
            first = static_cast<std::uint64_t>(a);
            // On 1000 bytes, "bytes=900-" gives 900 to 999 (count 100), and "bytes=500-2000" is
            // cut to 500 to 999. "bytes=1000-" gives count 0. On an empty object first < size
            // fails, so any single range gives count 0.
            std::uint64_t last = b < 0 ? size - 1 : std::min<std::uint64_t>(static_cast<std::uint64_t>(b), size - 1);
            count = first < size && last >= first ? last - first + 1 : 0;
        }
        if (count == 0) {
            ranges.clear();
            res.set_header("Content-Range", "bytes */" + std::to_string(size));
            sendJson(res, 416,
                     {{"statusCode", "416"},
                      {"code", "InvalidRange"},
                      {"error", "Range Not Satisfiable"},
                      {"message", "The requested range is not satisfiable"}});
            return;
        }
        res.status = 206;
        // Content-Range is inclusive: first 800 with count 200 gives "bytes 800-999/1000".
        res.set_header("Content-Range",
                       "bytes " + std::to_string(first) + "-" + std::to_string(first + count - 1) + "/"
                           + std::to_string(size));
    } else {
        // With no range or several ranges, the whole object is sent and count stays at size.
        res.status = 200;
    }
    // Cleared so that the library sends the body as set here and does not slice it again by the
    // request's ranges.
    ranges.clear();
    if (count == 0) {
        // Without a body the library would send no length at all on a kept-alive connection.
        res.set_content("", mimeType);
        return;
    }
    // Streamed from the open file in small pieces: memory stays flat whatever the size.
    res.set_content_provider(static_cast<std::size_t>(count), mimeType,
                             [file, first](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                                 char buf[64 * 1024];
                                 std::size_t n = std::min(length, sizeof buf);
                                 ssize_t got = ::pread(*file, buf, n, static_cast<off_t>(first + offset));
                                 if (got <= 0)
                                     return false;
                                 return sink.write(buf, static_cast<std::size_t>(got));
                             });
}

}  // namespace storage

// server and ctx must outlive the server's use of these handlers, because the lambdas capture them
// by reference.
void registerStorageRoutes(httplib::Server &server, Context &ctx, const ObjectStore &store)
{
    // Routes match in the order given: every named route comes before the
    // bucket/key forms that would otherwise take its first word for a bucket.
    server.Post(R"(/storage/v1/object/list/([^/]+))",
                [&](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader) {
                    storage::list(ctx, req, res, reader);
                });
    // sign/bucket/key signs the one object in the path (many = false); the bucket-only form below
    // signs the body's "paths" list.
    server.Post(R"(/storage/v1/object/sign/([^/]+)/(.+))",
                [&](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader) {
                    storage::signObjects(ctx, req, res, reader, false);
                });
    server.Post(R"(/storage/v1/object/sign/([^/]+))",
                [&](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader) {
                    storage::signObjects(ctx, req, res, reader, true);
                });
    server.Get(R"(/storage/v1/object/public/([^/]+)/(.+))", [&](const httplib::Request &req, httplib::Response &res) {
        storage::publicObject(ctx, store, req, res);
    });
    server.Get(R"(/storage/v1/object/sign/([^/]+)/(.+))", [&](const httplib::Request &req, httplib::Response &res) {
        storage::signedObject(ctx, store, req, res);
    });
    server.Get(R"(/storage/v1/object/authenticated/([^/]+)/(.+))",
               [&](const httplib::Request &req, httplib::Response &res) {
                   storage::authenticatedObject(ctx, store, req, res);
               });
    // The service's other object routes are not served here: they answer
    // "no route" (filled in by the server's error handler) rather than reach
    // the upload or download below with a route word taken for a bucket.
    const std::string otherRoutes
        = R"(/storage/v1/object/(list|sign|public|authenticated|upload|info|move|copy|render)(/.*)?)";
    auto noRoute = [](const httplib::Request &, httplib::Response &res) { res.status = 404; };
    server.Get(otherRoutes, noRoute);
    auto noRouteWithBody
        = [](const httplib::Request &, httplib::Response &res, const httplib::ContentReader &) { res.status = 404; };
    server.Post(otherRoutes, noRouteWithBody);
    server.Put(otherRoutes, noRouteWithBody);
    // A plain GET of bucket/key is the same signed-in read as the authenticated route.
    server.Get(R"(/storage/v1/object/([^/]+)/(.+))", [&](const httplib::Request &req, httplib::Response &res) {
        storage::authenticatedObject(ctx, store, req, res);
    });
    // POST uploads; PUT is the client's update, an upload that replaces the object of its path.
    auto upload = [&](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader) {
        storage::upload(ctx, store, req, res, reader);
    };
    server.Post(R"(/storage/v1/object/([^/]+)/(.+))", upload);
    server.Put(R"(/storage/v1/object/([^/]+)/(.+))", upload);
    // The keys to delete come from the body's "prefixes" list, not from the path.
    server.Delete(R"(/storage/v1/object/([^/]+))",
                  [&](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader) {
                      storage::remove(ctx, store, req, res, reader);
                  });
}

}  // namespace lb
