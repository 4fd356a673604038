#pragma once
#include "caller.h"
#include "context.h"
#include "object_store.h"

#include <httplib.h>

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
// Streams the object of a kObjectColumns row (Range, If-None-Match); NoSuchKey
// when the lookup found no row.
void sendObject(const ObjectStore &store, const httplib::Request &req, httplib::Response &res, const PgResult &row);

// Reads for a signed-in caller under row security, signing and signed reads.
void authenticatedObject(Context &ctx, const ObjectStore &store, const httplib::Request &req,
                         httplib::Response &res);
// Signs the path's object, or with `many` the body's list of keys.
void signObjects(Context &ctx, const httplib::Request &req, httplib::Response &res,
                 const httplib::ContentReader &reader, bool many);
void signedObject(Context &ctx, const ObjectStore &store, const httplib::Request &req, httplib::Response &res);
} // namespace storage

} // namespace lb
