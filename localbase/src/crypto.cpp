/*
 * Wraps OpenSSL for random bytes, SHA-256, HMAC-SHA-256, MD5 and a constant-time comparison, and
 * adds hex and unpadded base64url coding of its own. Digests come back as lowercase hex, HMACs and
 * random data as raw bytes.
 */
#include "crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>

namespace lb {

std::string randomBytes(std::size_t n)
{
    std::string out(n, '\0');
    // A failure of the generator throws, so no caller gets an unfilled string.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), static_cast<int>(n)) != 1)
        throw std::runtime_error("random generator failed");
    return out;
}

std::string toHex(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string randomHex(std::size_t bytes)
{
    // bytes counts random bytes, so the text is twice as long: 28 gives 56 characters.
    return toHex(randomBytes(bytes));
}

std::string sha256Hex(std::string_view data)
{
    unsigned char md[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(data.data()), data.size(), md);
    return toHex(std::string_view(reinterpret_cast<const char *>(md), sizeof md));
}

std::string hmacSha256(std::string_view key, std::string_view data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char *>(data.data()), data.size(), md, &len))
        throw std::runtime_error("hmac failed");
    // Raw digest bytes, 32 for SHA-256; callers encode them as they need.
    return std::string(reinterpret_cast<const char *>(md), len);
}

bool constantTimeEqual(std::string_view a, std::string_view b)
{
    // Unequal lengths return at once; equal ones are compared without stopping at the first
    // difference.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string base64UrlEncode(std::string_view bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    // Three bytes at a time become four characters; no padding is added, so a tail of one byte
    // gives two characters and two bytes give three: 24 bytes give 32, 25 give 34.
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    if (bytes.size() - i == 1) {
        unsigned v = at(i) << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
    } else if (bytes.size() - i == 2) {
        unsigned v = (at(i) << 16) | (at(i + 1) << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
    }
    return out;
}

bool base64UrlDecode(std::string_view text, std::string &out)
{
    out.clear();
    unsigned buffer = 0;
    int bits = 0;
    // Any character outside the base64url alphabet, padding included, fails. Two characters give
    // one byte with four bits spare; one or five characters leave six and fail.
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '-')
            v = 62;
        else if (c == '_')
            v = 63;
        else
            return false;
        // Each character adds six bits and a byte leaves once eight are held; bits above those
        // pending are masked off.
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xff));
        }
    }
    return bits < 6;  // a single leftover sextet cannot come from whole bytes
}

// ctx_ holds an EVP_MD_CTX; the digest starts here and each update adds to it until finishHex.
Md5::Md5() : ctx_(EVP_MD_CTX_new())
{
    if (!ctx_ || EVP_DigestInit_ex(static_cast<EVP_MD_CTX *>(ctx_), EVP_md5(), nullptr) != 1)
        throw std::runtime_error("md5 unavailable");
}

Md5::~Md5()
{
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX *>(ctx_));
}

void Md5::update(const char *data, std::size_t n)
{
    EVP_DigestUpdate(static_cast<EVP_MD_CTX *>(ctx_), data, n);
}

std::string Md5::finishHex()
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // finishHex reads the final digest; the context is freed only by the destructor.
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX *>(ctx_), md, &len);
    return toHex(std::string_view(reinterpret_cast<const char *>(md), len));
}

}  // namespace lb
