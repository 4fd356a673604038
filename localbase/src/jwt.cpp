#include "jwt.h"

#include "crypto.h"
#include "json_input.h"

#include <mutex>
#include <unordered_map>

namespace lb {

std::string signJwt(const nlohmann::json &claims, const std::string &secret)
{
    static const std::string header = base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})");
    std::string input = header + "." + base64UrlEncode(claims.dump());
    return input + "." + base64UrlEncode(hmacSha256(secret, input));
}

JwtCheck verifyJwt(const std::string &token, const std::string &secret, long long now)
{
    JwtCheck result;
    auto first = token.find('.');
    auto second = first == std::string::npos ? first : token.find('.', first + 1);
    if (second == std::string::npos || token.find('.', second + 1) != std::string::npos)
        return result;

    std::string headerText, payloadText, signature;
    if (!base64UrlDecode(std::string_view(token).substr(0, first), headerText)
        || !base64UrlDecode(std::string_view(token).substr(first + 1, second - first - 1), payloadText)
        || !base64UrlDecode(std::string_view(token).substr(second + 1), signature))
        return result;

    nlohmann::json header;
    if (parseUntrustedJson(headerText, header) != JsonInput::Ok || !header.is_object() || header.value("alg", "") != "HS256")
        return result;
    if (!constantTimeEqual(signature, hmacSha256(secret, std::string_view(token).substr(0, second)))) {
        result.status = JwtStatus::BadSignature;
        return result;
    }
    nlohmann::json claims;
    if (parseUntrustedJson(payloadText, claims) != JsonInput::Ok || !claims.is_object())
        return result;
    auto exp = claims.find("exp");
    if (exp != claims.end() && !exp->is_number())
        return result;
    bool expired = exp != claims.end() && exp->get<double>() <= static_cast<double>(now);
    result.status = expired ? JwtStatus::Expired : JwtStatus::Valid;
    result.claims = std::move(claims);
    return result;
}

JwtCheck verifyJwtCached(const std::string &token, const std::string &secret, long long now)
{
    static std::mutex mutex;
    static std::unordered_map<std::string, JwtCheck> valid;
    auto stillValid = [now](const JwtCheck &check) {
        auto exp = check.claims.find("exp");
        return exp == check.claims.end() || exp->get<double>() > static_cast<double>(now);
    };
    {
        std::lock_guard lock(mutex);
        auto it = valid.find(token);
        if (it != valid.end()) {
            if (stillValid(it->second))
                return it->second;
            valid.erase(it);
        }
    }
    JwtCheck check = verifyJwt(token, secret, now);
    if (check.status == JwtStatus::Valid && token.size() <= 8192) {
        std::lock_guard lock(mutex);
        if (valid.size() >= 4096)
            valid.clear(); // simpler than ageing: the live ones come back at their next use
        valid.emplace(token, check);
    }
    return check;
}

} // namespace lb
