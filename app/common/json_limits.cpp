#include "common/json_limits.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace ostrune {

namespace {

// Steps over string bodies so their brackets and quotes count for nothing.
class StringSkipper {
public:
    void open() { inString_ = true; }

    // True while c belongs to a string, its closing quote included.
    bool inside(char c) {
        if (!inString_)
            return false;
        if (escaped_)
            escaped_ = false;
        else if (c == '\\')
            escaped_ = true;
        else if (c == '"')
            inString_ = false;
        return true;
    }

private:
    bool inString_ = false;
    bool escaped_ = false;
};

}  // namespace

void checkJsonDepth(std::string_view text, int maxDepth) {
    int depth = 0;
    StringSkipper strings;
    for (const char c : text) {
        if (strings.inside(c))
            continue;
        switch (c) {
            case '"':
                strings.open();
                break;
            case '[':
            case '{':
                if (++depth > maxDepth) {
                    throw std::runtime_error("JSON nested deeper than " + std::to_string(maxDepth) +
                                             " levels");
                }
                break;
            case ']':
            case '}':
                --depth;
                break;
            default:
                break;
        }
    }
}

JsonCost measureJson(std::string_view text, const JsonCost& limit) {
    JsonCost cost;
    // The key count of each open map, -1 for an open list; levels past kMaxJsonDepth are only
    // counted (the caller refuses them with checkJsonDepth).
    std::vector<std::ptrdiff_t> open;
    std::size_t deeper = 0;
    StringSkipper strings;
    bool inScalar = false;  // inside a number, true, false or null
    bool atKey = false;     // after "{" or "," in a map
    for (const char c : text) {
        if (strings.inside(c))
            continue;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            inScalar = false;
            continue;
        }
        const bool key = atKey && deeper == 0;
        atKey = false;
        bool scalar = false;
        switch (c) {
            case '"':
                strings.open();
                ++cost.nodes;
                if (key)
                    cost.keyCompares += std::size_t(open.back()++);
                break;
            case '[':
            case '{':
                ++cost.nodes;
                if (deeper > 0 || open.size() >= std::size_t(kMaxJsonDepth))
                    ++deeper;
                else
                    open.push_back(c == '{' ? 0 : -1);
                atKey = c == '{';
                break;
            case ']':
            case '}':
                if (deeper > 0)
                    --deeper;
                else if (!open.empty())
                    open.pop_back();
                break;
            case ',':
                atKey = !open.empty() && open.back() >= 0;
                break;
            case ':':
                break;
            default:
                scalar = true;
                if (!inScalar)
                    ++cost.nodes;
                break;
        }
        inScalar = scalar;
        if (cost.nodes > limit.nodes || cost.keyCompares > limit.keyCompares)
            break;
    }
    return cost;
}

}  // namespace ostrune
