/*
 * Signs and checks HS256 tokens: signJwt base64url-encodes a fixed header and the claims and
 * appends an HMAC-SHA256 over both, and verifyJwt undoes that in order, splitting, decoding,
 * checking the header, then the signature, then the claims and expiry. verifyJwtCached puts a
 * process-wide map in front of verifyJwt, keyed by the token text alone, that remembers only
 * tokens found Valid.
 */
#include "jwt.h"

#include "crypto.h"
#include "json_input.h"

#include <limits>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace lb {

std::string signJwt(const nlohmann::json &claims, const std::string &secret)
{
    // The header never changes, so it is encoded once per process.
    static const std::string header = base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})");
    std::string input = header + "." + base64UrlEncode(claims.dump());
    return input + "." + base64UrlEncode(hmacSha256(secret, input));
}

JwtCheck verifyJwt(const std::string &token, const std::string &secret, long long now)
{
    JwtCheck result;
    auto first = token.find('.');
    // Exactly two dots are required: a missing second dot or a third one leaves the result
    // Malformed.
    auto second = first == std::string::npos ? first : token.find('.', first + 1);
    if (second == std::string::npos || token.find('.', second + 1) != std::string::npos)
        return result;

    std::string headerText, payloadText, signature;
    if (!base64UrlDecode(std::string_view(token).substr(0, first), headerText)
        || !base64UrlDecode(std::string_view(token).substr(first + 1, second - first - 1), payloadText)
        || !base64UrlDecode(std::string_view(token).substr(second + 1), signature))
        return result;

    nlohmann::json header;
    // Any algorithm but HS256 is Malformed, decided before a signature is computed.
    if (parseUntrustedJson(headerText, header) != JsonInput::Ok || !header.is_object()
        || header.value("alg", "") != "HS256")
        return result;
    // The signature covers the encoded header and payload exactly as received, up to the second
    // dot, and is compared in constant time.
    if (!constantTimeEqual(signature, hmacSha256(secret, std::string_view(token).substr(0, second)))) {
        result.status = JwtStatus::BadSignature;
        return result;
    }
    nlohmann::json claims;
    if (parseUntrustedJson(payloadText, claims) != JsonInput::Ok || !claims.is_object())
        return result;
    auto exp = claims.find("exp");
    // A non-numeric exp is Malformed; a missing exp means the token never expires.
    if (exp != claims.end() && !exp->is_number())
        return result;
    // Expiry is inclusive: with now 1000, exp 1000 is Expired and exp 1001 is Valid; Expired
    // results still carry their claims.
    bool expired = exp != claims.end() && exp->get<double>() <= static_cast<double>(now);
    result.status = expired ? JwtStatus::Expired : JwtStatus::Valid;
    result.claims = std::move(claims);
    result.claimsJson = result.claims.dump();
    return result;
}

std::shared_ptr<const JwtCheck> verifyJwtCached(const std::string &token, const std::string &secret, long long now)
{
    struct Entry {
        std::shared_ptr<const JwtCheck> check;
        double expires;  // "exp", or infinity without one
    };
    // Every request looks here, twice: lookups share the lock.
    static std::shared_mutex mutex;
    static std::unordered_map<std::string, Entry> valid;
    {
        std::shared_lock lock(mutex);
        auto it = valid.find(token);
        // A hit is served only while exp is later than now, so at expiry the token is verified
        // afresh and comes back Expired.
        if (it != valid.end() && it->second.expires > static_cast<double>(now))
            return it->second.check;
    }
    auto check = std::make_shared<const JwtCheck>(verifyJwt(token, secret, now));
    // Only Valid tokens of at most 8192 characters are stored; failures are verified again on
    // every use.
    if (check->status == JwtStatus::Valid && token.size() <= 8192) {
        auto exp = check->claims.find("exp");
        double expires = exp == check->claims.end() ? std::numeric_limits<double>::infinity() : exp->get<double>();
        std::lock_guard lock(mutex);
        if (valid.size() >= 4096)
            valid.clear();  // simpler than ageing: the live ones come back at their next use
        // Two threads verifying the same token at once both store it; the later write wins with an
        // equal result.
        valid.insert_or_assign(token, Entry {check, expires});
    }
    return check;
}

}  // namespace lb
