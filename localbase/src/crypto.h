#pragma once
// Small wrappers over OpenSSL for the primitives the server needs: random
// bytes, digests, HMAC and the base64url form used by JWTs.
#include <cstddef>
#include <string>
#include <string_view>

namespace lb {

std::string randomBytes(std::size_t n);
std::string randomHex(std::size_t bytes);
std::string toHex(std::string_view bytes);
std::string sha256Hex(std::string_view data);
std::string hmacSha256(std::string_view key, std::string_view data);
bool constantTimeEqual(std::string_view a, std::string_view b);

std::string base64UrlEncode(std::string_view bytes);
// Returns false on characters outside the base64url alphabet.
bool base64UrlDecode(std::string_view text, std::string &out);

// Incremental MD5, used for object ETags while bytes stream to disk.
class Md5 {
public:
    Md5();
    ~Md5();
    Md5(const Md5 &) = delete;
    Md5 &operator=(const Md5 &) = delete;
    void update(const char *data, std::size_t n);
    std::string finishHex();

private:
    void *ctx_;
};

}  // namespace lb
