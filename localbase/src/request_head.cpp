/*
 * Scans a raw request head line by line before the HTTP library parses it, filling a RequestHead
 * with the method, path, body framing and Expect header, and refusing heads whose framing is
 * ambiguous. Lines to keep are gathered as views, and the head is rebuilt from them only when a
 * Range header is dropped or an over-long query is lifted out. parseQuery later turns a query
 * string, such as one lifted out here, into decoded pairs.
 */
#include "request_head.h"

#include "http_util.h"

#include <cctype>
#include <vector>

namespace lb {
namespace {

// Each byte goes through unsigned char because std::tolower is undefined for negative char values
// other than EOF.
std::string lower(std::string_view s)
{
    std::string out(s);
    for (auto &ch : out)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

bool digits(std::string_view s)
{
    // Capping at 18 digits keeps every accepted value below 10^18, so the stoull calls made on it
    // cannot overflow 64 bits.
    return !s.empty() && s.size() <= 18 && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// One range the object routes can serve: "bytes=A-B", "bytes=A-" or "bytes=-N".
bool servableRange(std::string_view v)
{
    if (v.substr(0, 6) != "bytes=")
        return false;
    v.remove_prefix(6);
    // Several ranges such as "bytes=0-1,5-9" fail because "1,5-9" is not digits; "bytes=9-3" fails
    // the order check and "bytes=-" fails as an empty suffix.
    auto dash = v.find('-');
    if (dash == std::string_view::npos)
        return false;
    auto first = v.substr(0, dash), last = v.substr(dash + 1);
    if (first.empty())
        return digits(last);
    if (!digits(first) || (!last.empty() && !digits(last)))
        return false;
    return last.empty() || std::stoull(std::string(first)) <= std::stoull(std::string(last));
}

}  // namespace

RequestHead inspectHead(std::string &head)
{
    RequestHead h;
    std::vector<std::string_view> kept;
    std::string_view text(head);
    bool first = true, sawLength = false, rewritten = false;
    // Declared outside the loop because kept holds a view into it after the iteration that fills
    // it.
    std::string shortLine;
    while (!text.empty()) {
        auto end = text.find("\r\n");
        auto line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
        if (line.empty())
            break;
        if (first) {
            first = false;
            auto sp1 = line.find(' ');
            auto sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
            if (sp2 == std::string_view::npos) {
                h.bad = true;
                return h;
            }
            h.method = std::string(line.substr(0, sp1));
            auto target = line.substr(sp1 + 1, sp2 - sp1 - 1);
            auto question = target.find('?');
            h.path = std::string(target.substr(0, question));
            if (line.size() <= kLibraryLineCap) {
                kept.push_back(line);
                continue;
            }
            // Past what the library reads: the query goes around it, and only
            // a path that is itself too long is refused.
            if (question == std::string_view::npos || line.size() - (target.size() - question) > kLibraryLineCap) {
                h.uriTooLong = true;
                return h;
            }
            // Example: for "GET /t?x=1 HTTP/1.1", target.size() - question counts "?x=1", so the
            // check above measures the line as it will be without the query; longQuery becomes
            // "x=1" and shortLine "GET /t HTTP/1.1".
            h.longQuery = std::string(target.substr(question + 1));
            shortLine = std::string(line.substr(0, sp1 + 1 + question)).append(line.substr(sp2));
            kept.push_back(shortLine);
            rewritten = true;
            continue;
        }
        auto colon = line.find(':');
        // Continuation lines starting with a space or tab are refused rather than joined to the
        // header above.
        if (colon == std::string_view::npos || line.front() == ' ' || line.front() == '\t') {
            h.bad = true;
            return h;
        }
        std::string name = lower(trimBlanks(line.substr(0, colon)));
        auto value = trimBlanks(line.substr(colon + 1));
        if (name == "content-length") {
            // A second Content-Length, even an equal one, or a non-numeric one marks the head bad,
            // so the body length is never ambiguous.
            if (sawLength || !digits(value)) {
                h.bad = true;
                return h;
            }
            sawLength = true;
            h.contentLength = std::stoull(std::string(value));
        } else if (name == "transfer-encoding") {
            // Only one Transfer-Encoding of exactly "chunked", in any case, is accepted; a list
            // such as "gzip, chunked" or a repeat is bad.
            if (lower(value) != "chunked" || h.chunked) {
                h.bad = true;
                return h;
            }
            h.chunked = true;
        } else if (name == "expect") {
            h.expectsContinue = lower(value) == "100-continue";
        } else if (name == "range") {
            bool objectRead = (h.method == "GET" || h.method == "HEAD") && h.path.rfind("/storage/v1/object/", 0) == 0;
            if (!objectRead || !servableRange(value)) {
                // Leaving the line out of kept drops the header, and rewritten forces the rebuild
                // that removes it from the head.
                rewritten = true;
                continue;
            }
        }
        kept.push_back(line);
    }
    if (rewritten) {
        std::string rebuilt;
        for (auto line : kept)
            rebuilt.append(line).append("\r\n");
        // rebuilt is finished before head is assigned because the views in kept point into head or
        // shortLine, and replacing head first would leave them dangling.
        head = rebuilt + "\r\n";
    }
    return h;
}

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string decodeComponent(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += c;  // a lone "%" stays as it is
        }
    }
    return out;
}

}  // namespace

void parseQuery(std::string_view query, httplib::Params &params)
{
    while (!query.empty()) {
        auto amp = query.find('&');
        auto pair = query.substr(0, amp);
        query.remove_prefix(amp == std::string_view::npos ? query.size() : amp + 1);
        auto eq = pair.find('=');
        std::string key = decodeComponent(pair.substr(0, eq));
        // Pairs with an empty name, as in "&&" or "=x", are dropped; a pair with no "=" gets an
        // empty value.
        if (key.empty())
            continue;
        params.emplace(std::move(key),
                       eq == std::string_view::npos ? std::string() : decodeComponent(pair.substr(eq + 1)));
    }
}

}  // namespace lb
