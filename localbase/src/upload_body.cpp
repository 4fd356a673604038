#include "upload_body.h"

#include "http_util.h"

#include <algorithm>
#include <cctype>

namespace lb::storage {
namespace {

constexpr std::size_t kMaxPartHead = 16 * 1024;
constexpr std::size_t kMaxFieldValue = 64 * 1024;

bool sameWord(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The parameters after the first ";" of a header value, as (name, value),
// values unquoted. Calls f for each; stops early when f returns true.
template<typename F> void forEachParameter(std::string_view value, F f)
{
    std::size_t i = value.find(';');
    while (i != std::string_view::npos && i < value.size()) {
        ++i;
        std::size_t eq = value.find_first_of("=;", i);
        if (eq == std::string_view::npos || value[eq] == ';') {
            i = eq;
            continue;
        }
        std::string_view name = trimBlanks(value.substr(i, eq - i));
        std::size_t j = eq + 1;
        while (j < value.size() && (value[j] == ' ' || value[j] == '\t'))
            ++j;
        std::string v;
        if (j < value.size() && value[j] == '"') {
            for (++j; j < value.size() && value[j] != '"'; ++j) {
                if (value[j] == '\\' && j + 1 < value.size())
                    ++j;
                v += value[j];
            }
            i = value.find(';', j);
        } else {
            i = value.find(';', j);
            v = std::string(trimBlanks(value.substr(j, i == std::string_view::npos ? std::string_view::npos : i - j)));
        }
        if (f(name, v))
            return;
    }
}

}  // namespace

bool formBoundary(std::string_view contentType, std::string &boundary)
{
    boundary.clear();
    forEachParameter(contentType, [&](std::string_view name, const std::string &value) {
        if (!sameWord(name, "boundary"))
            return false;
        boundary = value;
        return true;
    });
    return !boundary.empty() && boundary.size() <= 70;
}

FormReader::FormReader(const std::string &boundary, OnPart onPart, OnData onData)
    : delimiter_("\r\n--" + boundary), buf_("\r\n"), onPart_(std::move(onPart)), onData_(std::move(onData))
{
    // The CRLF put in front lets a delimiter at the very start match like any other.
}

bool FormReader::feed(const char *data, std::size_t n)
{
    if (state_ == State::Failed)
        return false;
    if (state_ == State::Epilogue)
        return true;  // after the closing delimiter: ignored
    buf_.append(data, n);
    for (bool progressed = true; progressed;) {
        progressed = false;
        if (!step(progressed)) {
            state_ = State::Failed;
            buf_.clear();
            return false;
        }
    }
    return true;
}

bool FormReader::step(bool &progressed)
{
    // Bytes that may be the start of a delimiter stay until the next piece.
    std::size_t keep = delimiter_.size() - 1;
    switch (state_) {
    case State::Preamble:
    case State::Body: {
        std::size_t at = buf_.find(delimiter_);
        std::size_t out = at != std::string::npos ? at : buf_.size() > keep ? buf_.size() - keep : 0;
        if (state_ == State::Body && out > 0 && !onData_(buf_.data(), out))
            return false;
        buf_.erase(0, at != std::string::npos ? at + delimiter_.size() : out);
        if (at != std::string::npos) {
            state_ = State::AfterDelimiter;
            progressed = true;
        }
        return true;
    }
    case State::AfterDelimiter: {
        // "--" closes the form; otherwise optional blanks, then CRLF.
        std::size_t i = 0;
        if (buf_.compare(0, 2, "--") == 0) {
            state_ = State::Epilogue;
            buf_.clear();
            return true;
        }
        while (i < buf_.size() && (buf_[i] == ' ' || buf_[i] == '\t'))
            ++i;
        if (i > 256)
            return false;
        if (buf_.size() < i + 2)
            return true;
        if (buf_.compare(i, 2, "\r\n") != 0)
            return false;
        buf_.erase(0, i + 2);
        state_ = State::Headers;
        progressed = true;
        return true;
    }
    case State::Headers: {
        std::size_t end = buf_.compare(0, 2, "\r\n") == 0 ? 0 : buf_.find("\r\n\r\n");
        if (end == std::string::npos)
            return buf_.size() <= kMaxPartHead;
        if (end > kMaxPartHead || !startPart(std::string_view(buf_).substr(0, end)))
            return false;
        buf_.erase(0, end == 0 ? 2 : end + 4);
        state_ = State::Body;
        progressed = true;
        return true;
    }
    case State::Epilogue:
    case State::Failed:
        return true;
    }
    return true;
}

bool FormReader::startPart(std::string_view headers)
{
    Part part;
    while (!headers.empty()) {
        std::size_t eol = headers.find("\r\n");
        std::string_view line = headers.substr(0, eol);
        headers = eol == std::string_view::npos ? std::string_view() : headers.substr(eol + 2);
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view name = trimBlanks(line.substr(0, colon)), value = trimBlanks(line.substr(colon + 1));
        if (sameWord(name, "Content-Type")) {
            part.contentType = std::string(value);
        } else if (sameWord(name, "Content-Disposition")) {
            forEachParameter(value, [&](std::string_view key, const std::string &v) {
                if (sameWord(key, "name"))
                    part.name = v;
                else if (sameWord(key, "filename") || (sameWord(key, "filename*") && part.filename.empty()))
                    part.filename = v;
                return false;
            });
        }
    }
    return onPart_(part);
}

// Streams the first file part (or a raw body) into the upload; text fields
// before it are read, anything after it is skipped.
bool receive(const httplib::Request &req, const httplib::ContentReader &reader, ObjectStore::Upload &upload,
             std::uint64_t limit, Received &got)
{
    // Stops at the first byte past the limit: the rest is never read, and the
    // connection closes after the answer.
    auto sink = [&](const char *data, std::size_t n) {
        if (upload.size() + n > limit)
            got.tooLarge = true;
        else if (!upload.write(data, n))
            got.writeFailed = true;
        return !got.tooLarge && !got.writeFailed;
    };
    if (!req.is_multipart_form_data()) {
        got.haveFile = true;
        if (req.has_header("Content-Type"))
            got.mimeType = req.get_header_value("Content-Type");
        if (req.has_header("Cache-Control"))
            got.cacheControl = req.get_header_value("Cache-Control");
        return reader(sink);
    }
    std::string contentType = req.get_header_value("Content-Type"), boundary;
    if (!formBoundary(contentType, boundary))
        return false;
    enum class Part { None, Field, File, Skip } part = Part::None;
    std::string fieldName, fieldValue;
    auto endField = [&] {
        if (part == Part::Field && fieldName == "cacheControl" && !fieldValue.empty())
            got.cacheControl = "max-age=" + fieldValue;
    };
    FormReader form(
        boundary,
        [&](const FormReader::Part &header) {
            endField();
            if (got.haveFile) {
                part = Part::Skip;
            } else if (!header.filename.empty() || !header.contentType.empty()) {
                part = Part::File;
                got.haveFile = true;
                if (!header.contentType.empty())
                    got.mimeType = header.contentType;
            } else {
                part = Part::Field;
                fieldName = header.name;
                fieldValue.clear();
            }
            return true;
        },
        [&](const char *data, std::size_t n) {
            if (part == Part::File)
                return sink(data, n);
            if (part == Part::Field && fieldValue.size() + n <= kMaxFieldValue)
                fieldValue.append(data, n);
            return true;
        });
    // The HTTP library's own form parser loses or swaps parts when a delimiter
    // arrives split across reads, so the body is read raw and parsed above. The
    // library picks its parser by the request's Content-Type when the reader
    // runs: it is out of sight for that moment (the request object is the
    // library's own, handed to the route as const).
    auto &headers = const_cast<httplib::Request &>(req).headers;
    auto saved = headers.equal_range("Content-Type");
    std::vector<std::string> values;
    for (auto it = saved.first; it != saved.second; ++it)
        values.push_back(it->second);
    headers.erase("Content-Type");
    bool read = reader([&](const char *data, std::size_t n) { return form.feed(data, n); });
    for (auto &v : values)
        headers.emplace("Content-Type", std::move(v));
    if (read && form.complete())
        endField();
    return read && form.complete();
}

}  // namespace lb::storage
