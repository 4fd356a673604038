// An upload's body through the HTTP library's request parsing and multipart
// reader into the object store, as the upload route receives it. Whatever the
// input: nothing is written outside the store's folder, no temporary file is
// left behind, and when the body is a plainly well-formed form the stored
// bytes are exactly the first file part's.
#include "object_store.h"
#include "upload_body.h"

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A connection whose bytes come from memory, handed out in uneven pieces so
// that part boundaries fall across reads; answers are discarded.
class MemoryStream : public httplib::Stream {
public:
    MemoryStream(std::string bytes, unsigned pattern) : bytes_(std::move(bytes)), pattern_(pattern | 1) { }
    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    ssize_t read(char *ptr, std::size_t size) override
    {
        static const std::size_t pieces[] = {1, 2, 3, 5, 8, 13, 64, 500, 4096};
        std::size_t n = std::min({size, bytes_.size() - at_, pieces[(pattern_ = pattern_ * 5 + 3) % 9]});
        std::copy_n(bytes_.data() + at_, n, ptr);
        at_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char *, std::size_t size) override { return static_cast<ssize_t>(size); }
    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        ip = "127.0.0.1";
        port = 40000;
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        ip = "127.0.0.1";
        port = 54321;
    }
    socket_t socket() const override { return INVALID_SOCKET; }

private:
    std::string bytes_;
    std::size_t at_ = 0;
    unsigned pattern_;
};

class Harness : public httplib::Server {
public:
    bool serve(httplib::Stream &stream)
    {
        bool closed = false;
        return process_request(stream, true, closed, [](httplib::Request &) {});
    }
};

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

bool plainToken(const std::string &s, const char *extra)
{
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr(extra, c))
            return false;
    return true;
}

// The first file part of a form written in the plainest way (one boundary
// of letters, digits, "-" and "_"; parts with only a Content-Disposition of
// form-data, a plain name and filename, and a plain Content-Type), as
// (bytes, form valid). Nothing when the body is not that plain.
std::optional<std::optional<std::string>> plainFirstFile(const std::string &contentType, const std::string &body)
{
    const std::string prefix = "multipart/form-data; boundary=";
    if (contentType.rfind(prefix, 0) != 0)
        return std::nullopt;
    std::string boundary = contentType.substr(prefix.size());
    if (boundary.empty() || boundary.size() > 70 || !plainToken(boundary, "-_"))
        return std::nullopt;
    std::string dash = "--" + boundary, delimiter = "\r\n" + dash;
    if (body.rfind(dash + "\r\n", 0) != 0)
        return std::nullopt;
    std::size_t at = dash.size() + 2;
    std::optional<std::string> file;
    for (;;) {
        bool isFile = false;
        for (;;) {  // header lines up to an empty one
            auto eol = body.find("\r\n", at);
            if (eol == std::string::npos)
                return std::nullopt;
            std::string line = body.substr(at, eol - at);
            at = eol + 2;
            if (line.empty())
                break;
            const std::string cd = "Content-Disposition: form-data; name=\"", ct = "Content-Type: ";
            if (line.rfind(cd, 0) == 0) {
                std::string rest = line.substr(cd.size());
                auto q = rest.find('"');
                if (q == std::string::npos || !plainToken(rest.substr(0, q), "_"))
                    return std::nullopt;
                rest = rest.substr(q + 1);
                if (rest.empty())
                    continue;
                const std::string fn = "; filename=\"";
                if (rest.rfind(fn, 0) != 0 || rest.back() != '"')
                    return std::nullopt;
                std::string filename = rest.substr(fn.size(), rest.size() - fn.size() - 1);
                if (!plainToken(filename, "._-/"))
                    return std::nullopt;
                isFile = isFile || !filename.empty();
            } else if (line.rfind(ct, 0) == 0 && line.size() > ct.size()
                       && plainToken(line.substr(ct.size()), "/-.+")) {
                isFile = true;
            } else {
                return std::nullopt;
            }
        }
        auto end = body.find(delimiter, at);
        if (end == std::string::npos)
            return std::nullopt;
        if (isFile && !file)
            file = body.substr(at, end - at);
        at = end + delimiter.size();
        if (body.compare(at, 2, "--") == 0) {
            if (at + 2 != body.size() && body.compare(at + 2, std::string::npos, "\r\n") != 0)
                return std::nullopt;
            return file;
        }
        if (body.compare(at, 2, "\r\n") != 0)
            return std::nullopt;
        at += 2;
    }
}

std::vector<std::string> listing(const fs::path &root)
{
    std::vector<std::string> out;
    for (const auto &e : fs::recursive_directory_iterator(root))
        out.push_back(fs::relative(e.path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string readFile(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const char *const kVersion = "0b9c2d5e-1f2a-4b3c-8d4e-5f6a7b8c9d0e";
constexpr std::uint64_t kLimit = 1500;

}  // namespace

// Input: a byte choosing how the body is cut into reads, the Content-Type
// header up to a newline, then the body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Under TMPDIR (scripts/fuzz.sh points it at a tmpfs, as every stored
    // object is synced) and removed by it: a failing run ends without cleaning up.
    static const fs::path root = [] {
        const char *tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/localbase-fuzz-XXXXXX";
        if (!::mkdtemp(templ.data()))
            fail("mkdtemp failed");
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(root, ignored);
        });
        return fs::path(templ);
    }();
    static const fs::path objects = root / "objects";
    if (size < 1)
        return 0;
    std::string input(reinterpret_cast<const char *>(data) + 1, size - 1);
    auto newline = input.find('\n');
    if (newline == std::string::npos)
        return 0;
    std::string contentType = input.substr(0, newline), body = input.substr(newline + 1);
    if (contentType.find('\r') != std::string::npos)
        return 0;

    fs::remove_all(root);
    fs::create_directories(objects);
    struct Outcome {
        bool ran = false, complete = false, published = false;
        lb::storage::Received got;
    } outcome;
    {
        lb::ObjectStore store(objects.string());
        Harness server;
        server.Post("/upload",
                    [&](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader) {
                        lb::ObjectStore::Upload upload(store);
                        outcome.ran = true;
                        outcome.complete = lb::storage::receive(req, reader, upload, kLimit, outcome.got);
                        if (outcome.complete && outcome.got.haveFile && !outcome.got.writeFailed)
                            outcome.published = upload.publish(kVersion);
                        res.status = 200;
                    });
        MemoryStream stream("POST /upload HTTP/1.1\r\nHost: localhost\r\nContent-Type: " + contentType
                                + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
                            data[0]);
        server.serve(stream);
    }

    // Only the store's own names: its temporary folder, emptied, and the one object.
    auto names = listing(root);
    std::vector<std::string> expected = {"objects", "objects/tmp"};
    if (outcome.published)
        expected.insert(expected.begin() + 1, std::string("objects/") + kVersion);
    if (names != expected) {
        std::string all;
        for (const auto &n : names)
            all += "\n  " + n;
        fail("files other than the store's after an upload:" + all);
    }

    auto plain = plainFirstFile(contentType, body);
    if (!outcome.ran || !plain)
        return 0;
    if (!*plain) {
        if (outcome.got.haveFile)
            fail("a file taken from a form that holds none");
        return 0;
    }
    const std::string &part = **plain;
    if (part.size() > kLimit) {
        if (!outcome.got.tooLarge)
            fail("a part past the limit was not refused");
        return 0;
    }
    if (!outcome.published)
        fail("a plain form with a file part was not stored");
    if (readFile(objects / kVersion) != part)
        fail("the stored bytes differ from the part's");
    return 0;
}
