#pragma once
#include "access_log.h"
#include "context.h"
#include "guarded_server.h"
#include "object_store.h"
#include "rest_catalog.h"

#include <httplib.h>

namespace lb {

// The HTTP front: gateway checks (body limits, API key), then the services.
class Server {
public:
    Server(Context &ctx, const Catalog &catalog, const ObjectStore &store);
    // Binds 127.0.0.1:port; returns false when the port is taken.
    bool bind(int port);
    void run();  // blocks until stop()
    void stop();

private:
    AccessLog log_ {2};  // standard error; declared first, so it is written out last
    GuardedHttpServer http_;
    Context &ctx_;
};

}  // namespace lb
