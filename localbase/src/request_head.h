#pragma once
// What the guarded server reads of a request head before the HTTP library
// sees it, and the rewriting it does there.
#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lb {

// The longest request line the HTTP library reads (it answers 414 past it);
// heads as a whole may be far larger.
constexpr std::size_t kLibraryLineCap = 8000;

struct RequestHead {
    bool bad = false;
    bool uriTooLong = false;  // the path alone is longer than the library reads
    std::string method, path;
    std::string longQuery;  // a query taken out of a request line too long for the library
    bool chunked = false;
    bool expectsContinue = false;  // the client sends its body once told "100 Continue"
    std::uint64_t contentLength = 0;
};

// Reads what the guard needs from a request head and rewrites it in place:
// ranges reach the library only on object reads and only in a form it
// serves, so elsewhere, or malformed, a Range header is simply ignored; and
// the query of a request line longer than the library reads is taken out
// (into longQuery), to be put back before the request is routed.
RequestHead inspectHead(std::string &head);

// A query string as PostgREST and the storage server read it: pairs split at
// "&" only, each at its first "=" (so a value may hold "=" and ";"),
// percent-decoded with "+" read as a space. Every pair is kept, repeats too.
void parseQuery(std::string_view query, httplib::Params &params);

}  // namespace lb
