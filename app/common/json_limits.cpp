#include "common/json_limits.h"

#include <stdexcept>
#include <string>

namespace ostrune {

void checkJsonDepth(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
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

}  // namespace ostrune
