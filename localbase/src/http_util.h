#pragma once
// Answers in the three error shapes of the service (auth, PostgREST, storage)
// and bounded reading of request bodies.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace lb {

constexpr std::size_t kJsonBodyCap = 1024 * 1024;

void sendJson(httplib::Response &res, int status, const nlohmann::json &body);
void sendJsonText(httplib::Response &res, int status, std::string_view body);

// The auth server's error: the newer shape when the client names an API version.
void authError(const httplib::Request &req, httplib::Response &res, int status, const std::string &code,
               const std::string &message);
void postgrestError(httplib::Response &res, int status, const std::string &code, const std::string &message,
                    const nlohmann::json &details = nullptr, const nlohmann::json &hint = nullptr);
// Storage answers every refusal with HTTP 400 and the real status as a string.
void storageError(httplib::Response &res, int statusCode, const std::string &code, const std::string &error,
                  const std::string &message);

enum class BodyRead { Ok, TooLarge, Broken };
BodyRead readBody(const httplib::Request &req, const httplib::ContentReader &reader, std::size_t cap, std::string &out);

// A JSON body read under the cap and checked for depth and NUL (an empty body
// reads as {} when emptyIsObject). On Refused, problem holds the reason when
// there is one more telling than "not JSON".
enum class JsonBody { Ok, TooLarge, Refused };
JsonBody readJsonBody(const httplib::Request &req, const httplib::ContentReader &reader, std::size_t cap,
                      nlohmann::json &out, std::string &problem, bool emptyIsObject = false);

// s without the spaces and tabs around it, as header values are read.
std::string_view trimBlanks(std::string_view s);

// The token of "Authorization: Bearer <token>", if any.
std::optional<std::string> bearerToken(const httplib::Request &req);

}  // namespace lb
