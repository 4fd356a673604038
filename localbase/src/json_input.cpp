#include "json_input.h"

namespace lb {
namespace {

// Nesting depth of the brackets outside strings, stopping once past the limit.
// Runs before parsing so no shape of input is ever built into a deep tree.
bool withinDepth(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kJsonMaxDepth)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

bool holdsNul(const nlohmann::json &v)
{
    if (v.is_string())
        return v.get_ref<const std::string &>().find('\0') != std::string::npos;
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it.key().find('\0') != std::string::npos || holdsNul(it.value()))
                return true;
    } else if (v.is_array()) {
        for (const auto &e : v)
            if (holdsNul(e))
                return true;
    }
    return false;
}

}  // namespace

JsonInput parseUntrustedJson(std::string_view text, nlohmann::json &out)
{
    out = nlohmann::json(nlohmann::json::value_t::discarded);
    if (!withinDepth(text))
        return JsonInput::TooDeep;
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded())
        return JsonInput::Invalid;
    if (holdsNul(parsed))  // depth is bounded, so this recursion is too
        return JsonInput::HasNul;
    out = std::move(parsed);
    return JsonInput::Ok;
}

const char *jsonInputProblem(JsonInput status)
{
    switch (status) {
    case JsonInput::TooDeep:
        return "JSON nested deeper than 64 levels";
    case JsonInput::HasNul:
        return "JSON strings may not contain NUL";
    default:
        return "";
    }
}

}  // namespace lb
