/*
 * Checks the two scans made over JSON text before a tree is built from it: checkJsonDepth throws
 * when brackets nest too deep, and measureJson counts the values and key comparisons a tree would
 * cost. Both have to follow strings and escapes, since a bracket or comma inside a text must not
 * count.
 */
#include "common/json_limits.h"

#include <gtest/gtest.h>

#include <string>

using namespace ostrune;

namespace {

std::string nested(int depth, char open = '[', char close = ']') {
    return std::string(size_t(depth), open) + std::string(size_t(depth), close);
}

TEST(JsonLimitsTest, RefusesOnlyWhatNestsDeeperThanTheBound) {
    // The mixed case nests 256 lists, one map and 256 more lists, 513 levels. In the last case the
    // quote after the escaped backslash closes the text; read as an escaped quote, it would hide
    // the 513 levels that follow and the input would pass.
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

TEST(JsonLimitsTest, CountsWhatATreeWouldHold) {
    // Lists, maps, keys and scalars count one each: the third case has 2 maps, 1 list, 4 keys and
    // 4 scalars, 11 in all. A key is compared with the earlier keys of its own map, so three keys
    // give 0 + 1 + 2 = 3.
    const struct {
        const char* name;
        std::string text;
        size_t nodes;
        size_t keyCompares;
    } cases[] = {
        {"scalars", "[1,-2.5e3,true,false,null,\"x\"]", 7, 0},
        {"blanks between", " [ 1 , \"a\" ,\n\t{ } ] ", 4, 0},
        {"keys are values too", R"({"a":1,"b":[2,3],"c":{"d":null}})", 11, 3},
        {"maps compare only their own keys", R"({"a":{"x":1,"y":2,"z":3},"b":{"x":1,"y":2}})", 15,
         1 + 3 + 1},
        {"a key and a text value", R"({"a":"b","c":"d","e":"f"})", 7, 3},
        {"texts hide brackets, quotes and commas", R"({"a\",\"b":"{[,\"c\":1,\\","d":["e:,f"]})", 6,
         1},
        {"a map inside a list inside a map", R"({"a":[{"b":1,"c":2},{"d":3}],"e":4})", 13, 1 + 1},
        {"an empty text", "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const JsonCost cost = measureJson(c.text, {.nodes = 1000, .keyCompares = 1000});
        EXPECT_EQ(cost.nodes, c.nodes);
        EXPECT_EQ(cost.keyCompares, c.keyCompares);
    }
    // A map of n keys compares n(n-1)/2 times; counting stops once a figure passes its bound.
    std::string map = "{";
    for (int i = 0; i < 100; ++i)
        map += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
    map += "}";
    EXPECT_EQ(measureJson(map, {.nodes = 1000, .keyCompares = 10000}).keyCompares, 4950u);
    // Fourteen keys make 91 comparisons; the 15th adds 14, and 105 is the first total past 100.
    EXPECT_EQ(measureJson(map, {.nodes = 1000, .keyCompares = 100}).keyCompares, 105u);
    EXPECT_EQ(measureJson(map, {.nodes = 10, .keyCompares = 10000}).nodes, 11u);
    // Past the depth bound, maps are counted as values only and memory stays bounded.
    const std::string deep =
        std::string(100000, '[') + R"({"a":1,"b":2})" + std::string(100000, ']');
    // 100,000 lists, one map, two keys and two numbers make 100,005.
    EXPECT_EQ(measureJson(deep, {.nodes = 1000000, .keyCompares = 1000}).nodes, 100005u);
}

}  // namespace
