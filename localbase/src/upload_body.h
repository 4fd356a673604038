#pragma once
// Reading an upload's body: the first file part of a multipart form (or a raw
// body) streamed into an object being written, and the text fields before it.
#include "object_store.h"

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace lb::storage {

struct Received {
    bool haveFile = false;
    bool tooLarge = false;
    bool writeFailed = false;
    std::string mimeType = "application/octet-stream";
    std::string cacheControl = "no-cache";
};

// False when the body is cut short or malformed, or the sink stopped it (too
// large, or the write failed; see got).
bool receive(const httplib::Request &req, const httplib::ContentReader &reader, ObjectStore::Upload &upload,
             std::uint64_t limit, Received &got);

// The boundary parameter of a multipart Content-Type (quoted or not); false
// when it is missing or not 1 to 70 characters.
bool formBoundary(std::string_view contentType, std::string &boundary);

// multipart/form-data read as it streams in, whatever the sizes of the pieces
// it arrives in: each part's headers, then its bytes.
class FormReader {
public:
    struct Part {
        std::string name;
        std::string filename;  // empty also when there is none
        std::string contentType;
    };
    using OnPart = std::function<bool(const Part &)>;
    using OnData = std::function<bool(const char *, std::size_t)>;

    FormReader(const std::string &boundary, OnPart onPart, OnData onData);
    // False once the form is malformed or a callback returned false.
    bool feed(const char *data, std::size_t n);
    // The closing delimiter has been read.
    bool complete() const { return state_ == State::Epilogue; }

private:
    enum class State { Preamble, AfterDelimiter, Headers, Body, Epilogue, Failed };
    bool step(bool &progressed);
    bool startPart(std::string_view headers);

    std::string delimiter_;  // CRLF "--" boundary
    std::string buf_;
    State state_ = State::Preamble;
    OnPart onPart_;
    OnData onData_;
};

}  // namespace lb::storage
