#include "server.h"

#include "auth_routes.h"
#include "caller.h"
#include "function_routes.h"
#include "http_util.h"
#include "rest_routes.h"
#include "storage_routes.h"

#include <typeinfo>

namespace lb {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// Public objects and signed URLs are fetched as a browser would, with no key.
bool isPublicRead(const httplib::Request &req)
{
    return (req.method == "GET" || req.method == "HEAD")
        && (req.path == "/" || req.path.rfind("/storage/v1/object/public/", 0) == 0
            || req.path.rfind("/storage/v1/object/sign/", 0) == 0);
}

bool isUpload(std::string_view method, std::string_view path)
{
    constexpr std::string_view object = "/storage/v1/object/";
    if ((method != "POST" && method != "PUT") || path.substr(0, object.size()) != object)
        return false;
    auto rest = path.substr(object.size());
    return rest.substr(0, 5) != "list/" && rest.substr(0, 5) != "sign/";
}

// The one body limit of every route: uploads up to the largest object (their
// handler applies the plan's size), other writes a small JSON body, and no
// body at all where the route reads none.
std::uint64_t bodyLimit(std::uint64_t uploadCap, std::string_view method, std::string_view path)
{
    if (isUpload(method, path))
        return uploadCap + kMiB;  // room for the multipart framing
    if (method == "POST" || method == "PATCH" || method == "DELETE")
        return kJsonBodyCap;
    return 0;
}

}  // namespace

Server::Server(Context &ctx, const Catalog &catalog, const ObjectStore &store)
    : http_(
        GuardLimits {},
        [cap = ctx.uploadCap](std::string_view method, std::string_view path) { return bodyLimit(cap, method, path); }),
      ctx_(ctx)
{
    http_.set_payload_max_length(ctx.uploadCap + kMiB);

    http_.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        // Refused before a byte of the body is read; the connection then closes.
        std::uint64_t limit = bodyLimit(ctx_.uploadCap, req.method, req.path);
        bool chunked = req.has_header("Transfer-Encoding");
        std::uint64_t declared = std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10);
        bool upload = isUpload(req.method, req.path);  // answers its own size in the storage shape
        if ((limit == 0 && (chunked || declared > 0)) || (!upload && declared > limit)) {
            sendJson(res, 413, {{"message", limit == 0 ? "This request takes no body" : "Request body is too large"}});
            return httplib::Server::HandlerResponse::Handled;
        }
        if (isPublicRead(req))
            return httplib::Server::HandlerResponse::Unhandled;
        if (!hasValidApiKey(req, ctx_)) {
            bool missing = !req.has_header("apikey") && !req.has_param("apikey");
            sendJson(res, 401,
                     {{"message", missing ? "No API key found in request" : "Invalid API key"},
                      {"hint", "Double check your Supabase `anon` or `service_role` API key."}});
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
    http_.set_exception_handler([this](const httplib::Request &req, httplib::Response &res, std::exception_ptr ep) {
        std::string what = "unknown";
        try {
            std::rethrow_exception(ep);
        } catch (const PgError &e) {
            what = "database error " + e.sqlstate;
        } catch (const std::exception &e) {
            what = typeid(e).name();  // messages may quote request data
        } catch (...) {
        }
        log_.add("localbase: " + req.method + " " + req.path + " failed: " + what + "\n", true);
        sendJson(res, 500, {{"message", "internal error"}});
    });
    http_.set_logger([this](const httplib::Request &req, const httplib::Response &res) {
        // Paths only: query strings and bodies may carry keys.
        log_.add(req.method + " " + req.path + " " + std::to_string(res.status) + "\n");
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
    if (!http_.bind_to_port("127.0.0.1", port))
        return false;
    http_.widenBacklog();
    return true;
}

void Server::run()
{
    http_.listen_after_bind();
    http_.closeConnections();
    log_.flush();
}

void Server::stop()
{
    http_.stop();
}

}  // namespace lb
