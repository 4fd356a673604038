/*
 * Builds JSON responses in the three error shapes on top of sendJsonText, which sets the status
 * and a UTF-8 JSON content type, and reads request bodies under a byte cap through the library's
 * ContentReader. readJsonBody layers on readBody and then on parseUntrustedJson, so a body is
 * capped first and only then parsed and checked for depth and NUL. bearerToken and trimBlanks are
 * small header helpers that share no state.
 */
#include "http_util.h"

#include "json_input.h"

#include <cstdlib>

namespace lb {

void sendJsonText(httplib::Response &res, int status, std::string_view body)
{
    res.status = status;
    res.set_content(body.data(), body.size(), "application/json; charset=utf-8");
}

void sendJson(httplib::Response &res, int status, const nlohmann::json &body)
{
    // Compact output with the replace handler: invalid UTF-8 in a string is written as a
    // replacement character instead of making dump throw.
    sendJsonText(res, status, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void authError(const httplib::Request &req, httplib::Response &res, int status, const std::string &code,
               const std::string &message)
{
    // The error code header is set on both shapes, before the body shape is chosen.
    res.set_header("x-sb-error-code", code);
    if (req.has_header("X-Supabase-Api-Version")) {
        res.set_header("X-Supabase-Api-Version", "2024-01-01");
        sendJson(res, status, {{"code", code}, {"message", message}});
    } else {
        // In the older shape "code" carries the numeric HTTP status and the string code moves to
        // "error_code".
        sendJson(res, status, {{"code", status}, {"error_code", code}, {"msg", message}});
    }
}

void postgrestError(httplib::Response &res, int status, const std::string &code, const std::string &message,
                    const nlohmann::json &details, const nlohmann::json &hint)
{
    sendJson(res, status, {{"code", code}, {"details", details}, {"hint", hint}, {"message", message}});
}

void storageError(httplib::Response &res, int statusCode, const std::string &code, const std::string &error,
                  const std::string &message)
{
    // The HTTP status is 400 whatever statusCode says; statusCode goes into the body as text, so
    // 404 becomes "404".
    sendJson(res, 400,
             {{"statusCode", std::to_string(statusCode)}, {"code", code}, {"error", error}, {"message", message}});
}

BodyRead readBody(const httplib::Request &req, const httplib::ContentReader &reader, std::size_t cap, std::string &out)
{
    out.clear();
    // A declared length above the cap is refused before any byte is read; strtoull gives 0 for a
    // non-numeric value, which passes here and leaves the check to the streaming limit below.
    if (req.has_header("Content-Length")) {
        auto declared = std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10);
        if (declared > cap)
            return BodyRead::TooLarge;
    }
    bool tooLarge = false;
    bool ok = reader([&](const char *data, std::size_t n) {
        // Checked before appending, so out never grows past cap: with cap 10, 8 bytes held and a
        // 3-byte chunk, reading stops and out keeps its 8 bytes.
        if (out.size() + n > cap) {
            tooLarge = true;
            return false;
        }
        out.append(data, n);
        return true;
    });
    // Tested before ok so that stopping at the cap is reported as TooLarge whatever the reader
    // returns.
    if (tooLarge)
        return BodyRead::TooLarge;
    return ok ? BodyRead::Ok : BodyRead::Broken;
}

JsonBody readJsonBody(const httplib::Request &req, const httplib::ContentReader &reader, std::size_t cap,
                      nlohmann::json &out, std::string &problem, bool emptyIsObject)
{
    problem.clear();
    std::string text;
    auto read = readBody(req, reader, cap, text);
    if (read == BodyRead::TooLarge)
        return JsonBody::TooLarge;
    // A broken read is Refused with problem left empty.
    if (read != BodyRead::Ok)
        return JsonBody::Refused;
    // Only a body of zero bytes counts as empty; whitespace alone goes to the parser.
    if (text.empty() && emptyIsObject) {
        out = nlohmann::json::object();
        return JsonBody::Ok;
    }
    auto status = parseUntrustedJson(text, out);
    // Set for every status; for Ok and Invalid it is the empty string.
    problem = jsonInputProblem(status);
    return status == JsonInput::Ok ? JsonBody::Ok : JsonBody::Refused;
}

std::optional<std::string> bearerToken(const httplib::Request &req)
{
    std::string value = req.get_header_value("Authorization");
    // Longer than 7 so something follows the scheme; only the casings "Bearer " and "bearer " are
    // recognised.
    if (value.size() > 7 && (value.compare(0, 7, "Bearer ") == 0 || value.compare(0, 7, "bearer ") == 0)) {
        std::string token = value.substr(7);
        // Extra spaces after the scheme are dropped, so a value of only spaces after it yields no
        // token.
        while (!token.empty() && token.front() == ' ')
            token.erase(token.begin());
        if (!token.empty())
            return token;
    }
    return std::nullopt;
}

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

}  // namespace lb
