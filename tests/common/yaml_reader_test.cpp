// The tests' own YAML reader: the suites that read YAML back rely on its typing and key check.

#include "yaml_reader.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using ostrune::test::PlainKeys;
using ostrune::test::readYaml;
using Json = nlohmann::ordered_json;

namespace {

// Plain scalars get the types of YAML 1.2: yes, 1_000 and 0b101 stay texts, while 0o17 is 15. A
// number too large for a double, 1e400, becomes infinity, and quoted or block scalars are texts
// whatever they look like.
TEST(YamlReaderTest, PlainScalarsAreTypedByTheCoreSchema) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<std::string, Json>> cases = {
        {"", nullptr},
        {"~", nullptr},
        {"Null", nullptr},
        {"True", true},
        {"FALSE", false},
        {"yes", "yes"},
        {"-7", -7},
        {"+12", 12},
        {"0o17", 15},
        {"0x1F", 31},
        {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
        {"1.5", 1.5},
        {"1e3", 1000.0},
        {"-.5", -0.5},
        {"5e-324", 5e-324},
        {"1e400", inf},
        {"-.Inf", -inf},
        {"1_000", "1_000"},
        {"0b101", "0b101"},
        {"1.1.1.1", "1.1.1.1"},
        {"'1'", "1"},
        {"\"true\"", "true"},
        {"|\n  null", "null"},
    };
    for (const auto& [written, expected] : cases) {
        SCOPED_TRACE(written);
        const Json value = readYaml("v: " + written)["v"];
        EXPECT_EQ(value, expected);
        // JSON numbers of different types can compare equal, 1000 and 1000.0 for one, so the type
        // needs its own check.
        EXPECT_EQ(value.type(), expected.type());
    }
    // NaN is not equal to itself and so cannot stand in the table.
    const Json nan = readYaml(std::string("v: .NaN"))["v"];
    EXPECT_TRUE(nan.is_number_float() && std::isnan(nan.get<double>())) << nan;
}

TEST(YamlReaderTest, PlainKeysThatSomeReaderTypesAreReported) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"mixed-port", false}, {"yesterday", false}, {"1.1.1.1", false}, {"'1'", false},
        {"\"yes\"", false},    {"1", true},          {"true", true},     {"null", true},
        {".inf", true},        {"0x1F", true},       {"yes", true},      {"Off", true},
        {"<<", true},
    };
    for (const auto& [key, reported] : cases) {
        SCOPED_TRACE(key);
        ::testing::TestPartResultArray failures;
        {
            ::testing::ScopedFakeTestPartResultReporter intercept(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                &failures);
            // The reader reports such a key as a test failure. The interceptor collects these, and
            // it has to go out of scope before the next check, whose own failure would otherwise
            // be collected too.
            readYaml(key + ": 1", PlainKeys::mustStayTexts);
        }
        EXPECT_EQ(failures.size(), reported ? 1 : 0);
    }
}

TEST(YamlReaderTest, UnreadableYamlFailsTheTest) {
    // Passes only if exactly one nonfatal failure with this text is raised.
    EXPECT_NONFATAL_FAILURE(readYaml(std::string("a: [1, 2")), "YAML does not read");
}

}  // namespace
