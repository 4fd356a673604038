#pragma once
// JSON from outside (request bodies, token parts). Checked before anything
// walks it recursively: the library's serialiser and our own code recurse per
// nesting level, and PostgreSQL's text functions stop at a NUL, so a string
// holding one would reach SQL as a different value than the client sent.
#include <nlohmann/json.hpp>

#include <string_view>

namespace lb {

constexpr int kJsonMaxDepth = 64;

enum class JsonInput { Ok, Invalid, TooDeep, HasNul };

// Parses text into out; out is left discarded unless the answer is Ok.
JsonInput parseUntrustedJson(std::string_view text, nlohmann::json &out);

// Why the input was refused, for error messages; empty for plain invalid JSON.
const char *jsonInputProblem(JsonInput status);

}  // namespace lb
