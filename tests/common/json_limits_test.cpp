#include "common/json_limits.h"

#include <gtest/gtest.h>

#include <string>

using namespace ostrune;

namespace {

std::string nested(int depth, char open = '[', char close = ']') {
    return std::string(size_t(depth), open) + std::string(size_t(depth), close);
}

TEST(JsonLimitsTest, RefusesOnlyWhatNestsDeeperThanTheBound) {
    const struct {
        const char* name;
        std::string text;
        bool accepted;
    } cases[] = {
        {"arrays at the bound", nested(kMaxJsonDepth), true},
        {"arrays one deeper", nested(kMaxJsonDepth + 1), false},
        {"objects and arrays mixed, one deeper",
         std::string(256, '[') + "{\"a\":" + nested(256) + "}" + std::string(256, ']'), false},
        {"siblings do not add up", nested(300) + "," + nested(300), true},
        {"brackets inside texts do not count",
         "[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]", true},
        {"an escaped backslash ends before the quote", "[\"\\\\\"," + nested(kMaxJsonDepth) + "]",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.accepted) {
            EXPECT_NO_THROW(checkJsonDepth(c.text));
        } else {
            try {
                checkJsonDepth(c.text);
                ADD_FAILURE() << "accepted";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "JSON nested deeper than 512 levels");
            }
        }
    }
}

}  // namespace
