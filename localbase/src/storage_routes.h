#pragma once
#include "caller.h"
#include "context.h"
#include "object_store.h"

#include <httplib.h>

#include <functional>
#include <optional>

namespace lb {

// Storage under /storage/v1: upload and update, list, remove, public, authenticated and
// signed reads, and signing.
void registerStorageRoutes(httplib::Server &server, Context &ctx, const ObjectStore &store);

// Pieces shared by the storage handlers.
namespace storage {
// The caller of a storage request, or an error answer already sent.
std::optional<Caller> caller(const Context &ctx, const httplib::Request &req, httplib::Response &res);
void sendPgError(httplib::Response &res, const PgError &e);
void upload(Context &ctx, const ObjectStore &store, const httplib::Request &req, httplib::Response &res,
            const httplib::ContentReader &reader);
void notFound(httplib::Response &res);
// The body's array `member` of 1 to 1000 object keys, or an answer already sent.
std::optional<nlohmann::json> keyList(const nlohmann::json &body, const char *member, httplib::Response &res);
bool callerAndBody(const Context &ctx, const httplib::Request &req, httplib::Response &res,
                   const httplib::ContentReader &reader, std::optional<Caller> &who,
                   std::optional<nlohmann::json> &body);

// What sendObject() reads of a row of storage.objects aliased o.
extern const char *const kObjectColumns;
// Reads the object's kObjectColumns row; nullopt once it has answered an error itself.
using ObjectLookup = std::function<std::optional<PgResult>()>;
// Streams the object of the row the lookup finds (Range, If-None-Match);
// NoSuchKey when there is none. A writer may replace the object between the
// lookup and the opening of its file, and remove the file it replaced: the
// lookup then runs again. A file once open is read to its end whatever
// happens to the object afterwards, as versions are never written in place.
void sendObject(const ObjectStore &store, const httplib::Request &req, httplib::Response &res,
                const ObjectLookup &lookup);

// Reads for a signed-in caller under row security, signing and signed reads.
void authenticatedObject(Context &ctx, const ObjectStore &store, const httplib::Request &req, httplib::Response &res);
// Signs the path's object, or with `many` the body's list of keys.
void signObjects(Context &ctx, const httplib::Request &req, httplib::Response &res,
                 const httplib::ContentReader &reader, bool many);
void signedObject(Context &ctx, const ObjectStore &store, const httplib::Request &req, httplib::Response &res);
}  // namespace storage

}  // namespace lb
