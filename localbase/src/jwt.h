#pragma once
// HS256 JSON Web Tokens: the anon key, access tokens and their checks.
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace lb {

enum class JwtStatus { Valid, Malformed, BadSignature, Expired };

struct JwtCheck {
    JwtStatus status = JwtStatus::Malformed;
    nlohmann::json claims;  // set for Valid and Expired
    std::string claimsJson;  // the claims written out again, for the database
};

std::string signJwt(const nlohmann::json &claims, const std::string &secret);
JwtCheck verifyJwt(const std::string &token, const std::string &secret, long long now);

// verifyJwt for the keys and access tokens every request carries: a token
// found valid is remembered (a few thousand at most) and answered from
// memory until its expiry, so a request does not check the same two
// signatures, or parse and write out the same claims, again. One secret per
// process.
std::shared_ptr<const JwtCheck> verifyJwtCached(const std::string &token, const std::string &secret, long long now);

}  // namespace lb
