#pragma once
#include "caller.h"
#include "context.h"
#include "object_store.h"

#include <httplib.h>

namespace lb {

// Storage under /storage/v1: upload, list, remove and public reads.
void registerStorageRoutes(httplib::Server &server, Context &ctx, const ObjectStore &store);

// Pieces shared by the storage handlers.
namespace storage {
// The caller of a storage request, or an error answer already sent.
std::optional<Caller> caller(const Context &ctx, const httplib::Request &req, httplib::Response &res);
void sendPgError(httplib::Response &res, const PgError &e);
void upload(Context &ctx, const ObjectStore &store, const httplib::Request &req, httplib::Response &res,
            const httplib::ContentReader &reader);
} // namespace storage

} // namespace lb
