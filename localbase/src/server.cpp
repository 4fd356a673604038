#include "server.h"

#include "auth_routes.h"
#include "caller.h"
#include "function_routes.h"
#include "http_util.h"
#include "rest_routes.h"
#include "storage_routes.h"

#include <iostream>
#include <typeinfo>

namespace lb {
namespace {

// Enough workers that 32 slow downloads and their keep-alive neighbours never
// starve the other requests; each worker streams with a small fixed buffer.
constexpr std::size_t kWorkers = 64;

// Public objects and signed URLs are fetched as a browser would, with no key.
bool isPublicRead(const httplib::Request &req)
{
    return (req.method == "GET" || req.method == "HEAD")
           && (req.path == "/" || req.path.rfind("/storage/v1/object/public/", 0) == 0
               || req.path.rfind("/storage/v1/object/sign/", 0) == 0);
}

bool isUpload(const httplib::Request &req)
{
    return req.method == "POST" && req.path.rfind("/storage/v1/object/", 0) == 0
           && req.path.rfind("/storage/v1/object/list/", 0) != 0
           && req.path.rfind("/storage/v1/object/sign/", 0) != 0;
}

} // namespace

Server::Server(Context &ctx, const Catalog &catalog, const ObjectStore &store) : ctx_(ctx)
{
    http_.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    http_.set_payload_max_length(ctx.uploadCap + 1024 * 1024);
    http_.set_read_timeout(60);
    http_.set_write_timeout(60);
    http_.set_keep_alive_timeout(5);

    http_.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        if (isPublicRead(req))
            return httplib::Server::HandlerResponse::Unhandled;
        if (!hasValidApiKey(req, ctx_)) {
            bool missing = !req.has_header("apikey") && !req.has_param("apikey");
            sendJson(res, 401, {{"message", missing ? "No API key found in request" : "Invalid API key"},
                                {"hint", "Double check your Supabase `anon` or `service_role` API key."}});
            return httplib::Server::HandlerResponse::Handled;
        }
        // Only uploads may be large; everything else is a small JSON body.
        std::string length = req.get_header_value("Content-Length");
        if (!isUpload(req) && !length.empty() && std::strtoull(length.c_str(), nullptr, 10) > kJsonBodyCap) {
            res.set_header("Connection", "close");
            sendJson(res, 413, {{"message", "Request body is too large"}});
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    http_.Get("/", [](const httplib::Request &, httplib::Response &res) {
        sendJson(res, 200, {{"name", "localbase"}, {"status", "ok"}});
    });
    registerAuthRoutes(http_, ctx);
    registerFunctionRoutes(http_, ctx);
    registerRestRoutes(http_, ctx, catalog);
    registerStorageRoutes(http_, ctx, store);

    http_.set_error_handler([](const httplib::Request &, httplib::Response &res) {
        if (!res.body.empty())
            return;
        if (res.status == 404)
            sendJson(res, 404, {{"message", "no Route matched with those values"}});
        else if (res.status == 413)
            sendJson(res, 413, {{"message", "Request body is too large"}});
        else if (res.status >= 400)
            sendJson(res, res.status, {{"message", "request refused"}});
    });
    http_.set_exception_handler([](const httplib::Request &req, httplib::Response &res, std::exception_ptr ep) {
        std::string what = "unknown";
        try {
            std::rethrow_exception(ep);
        } catch (const PgError &e) {
            what = "database error " + e.sqlstate;
        } catch (const std::exception &e) {
            what = typeid(e).name(); // messages may quote request data
        } catch (...) {
        }
        std::cerr << "localbase: " << req.method << " " << req.path << " failed: " << what << std::endl;
        sendJson(res, 500, {{"message", "internal error"}});
    });
    http_.set_logger([](const httplib::Request &req, const httplib::Response &res) {
        // Paths only: query strings and bodies may carry keys.
        std::cerr << req.method << " " << req.path << " " << res.status << "\n";
    });
}

bool Server::bind(int port)
{
    // Small answers on a reused connection would otherwise wait for the
    // client's delayed acknowledgement (about 40 ms each).
    http_.set_tcp_nodelay(true);
    // The library's default also sets SO_REUSEPORT, which lets a second
    // localbase bind a port already served and silently take half of its
    // connections; a taken port must fail here instead.
    http_.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    return http_.bind_to_port("127.0.0.1", port);
}

void Server::run() { http_.listen_after_bind(); }

void Server::stop() { http_.stop(); }

} // namespace lb
