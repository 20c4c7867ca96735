// Keys read back as the same text by a YAML 1.2 reader (yaml-cpp, typed by the core schema) and
// by a YAML 1.1 reader (Debian's PyYAML), which also knows base-60 numbers, dates and "=".

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "common/yaml.h"
#include "yaml_reader.h"

using namespace ostrune;
using ostrune::test::PlainKeys;
using ostrune::test::readYaml;
using Json = nlohmann::ordered_json;

namespace {

// The keys of each document as PyYAML's safe loader reads them: [true, text] for a text and
// [false, repr] for anything else. A document that fails to load ends the list with
// {"error": message}.
Json pyYamlKeys(const std::vector<std::string>& documents) {
    static const char* const script = R"PY(
import json, sys, yaml
loader = getattr(yaml, "CSafeLoader", yaml.SafeLoader)
out = []
try:
    for doc in yaml.load_all(sys.stdin.buffer.read(), Loader=loader):
        out.append([[isinstance(k, str), k if isinstance(k, str) else repr(k)] for k in doc])
except Exception as e:
    out.append({"error": str(e)})
sys.stdout.write(json.dumps(out))
)PY";
    std::string stream;
    for (const std::string& document : documents)
        stream += "---\n" + document;
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    if (!python.waitForStarted(10000)) {
        ADD_FAILURE() << "python3 does not start";
        return nullptr;
    }
    python.write(stream.data(), static_cast<qint64>(stream.size()));
    python.closeWriteChannel();
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        ADD_FAILURE() << "PyYAML: " << python.readAllStandardError().toStdString();
        return nullptr;
    }
    return Json::parse(python.readAllStandardOutput().toStdString());
}

// Every document's keys read back in both readers as exactly the keys of its map.
void expectKeysReadBack(const std::vector<Json>& maps) {
    std::vector<std::string> documents;
    for (const Json& map : maps) {
        documents.push_back(yaml.encode(map).toStdString());
        SCOPED_TRACE(documents.back());
        EXPECT_EQ(readYaml(documents.back(), PlainKeys::mustStayTexts), map);
    }
    const Json read = pyYamlKeys(documents);
    ASSERT_TRUE(read.is_array());
    ASSERT_EQ(read.size(), maps.size()) << "PyYAML stops at document " << read.size() - 1 << ":\n"
                                        << read.back().dump() << "\n"
                                        << documents.at(read.size() - 1);
    for (std::size_t i = 0; i < maps.size(); ++i) {
        Json expected = Json::array();
        for (const auto& [key, value] : maps[i].items())
            expected.push_back({true, key});
        EXPECT_EQ(read[i], expected) << documents[i];
    }
}

TEST(YamlKeysTest, KeysAReaderTakesForSomethingElseAreQuoted) {
    struct Case {
        const char* key;
        bool quoted;
    };
    const Case cases[] = {
        // Base-60 numbers of YAML 1.1.
        {"1:20", true},
        {"-1:20", true},
        {"190:20:30", true},
        {"1:20.5", true},
        {"1:2:3:4:5:6:7:8", true},
        {"12:60", false},
        {"1:2a", false},
        {"::1", false},
        {"2001:db8::1", false},
        // Dates and times of YAML 1.1, also impossible ones, which a reader fails on.
        {"2001-12-14", true},
        {"2001-13-45", true},
        {"2001-12-14t21:59:43.10-05:00", true},
        {"2001-12-14 21:59:43.10 -5", true},
        {"2001-12-14T21:59:43Z", true},
        {"2001-12", false},
        {"2001-12-14x", false},
        {"20011-12-14", false},
        // Digit separators, and base prefixes with no digit after them.
        {"1_000", true},
        {"0_1", true},
        {"1_", true},
        {"._", true},
        {"._5", true},
        {"0x", true},
        {"0b", true},
        {"0o", true},
        {"0x_", true},
        {"0b_", true},
        {"0X1F", true},
        {"+0x1F", true},
        {"0xZZ", false},
        {"_1", false},
        // An exponent after a single zero.
        {"0e5", true},
        {"0day", false},
        // The value key of YAML 1.1, which safe readers refuse.
        {"=", true},
        {"==", false},
        {"a=b", false},
        {"1.1.1.1", false},
    };
    std::vector<Json> maps;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string key = c.key;
        const Json map = Json{{key, "v"}};
        const std::string written = c.quoted ? "\"" + key + "\"" : key;
        EXPECT_EQ(yaml.encode(map).toStdString(), written + ": \"v\"\n");
        maps.push_back(map);
    }
    expectKeysReadBack(maps);
}

// Random keys from the characters that make YAML scalars special, in maps nested a little.
TEST(YamlKeysTest, RandomMapsReadBackTheSameInBothReaders) {
    const std::string alphabet = "0123456789012345:::--__..+eExXbBoOtTZ =~<#,aynN\t?!&*|>'\"%@`";
    std::mt19937 random(424242);
    const auto randomKey = [&] {
        std::string key;
        const int length = 1 + static_cast<int>(random() % 10);
        for (int i = 0; i < length; ++i)
            key += alphabet[random() % alphabet.size()];
        return key;
    };
    std::vector<Json> maps;
    for (int i = 0; i < 3000; ++i) {
        Json map = Json::object();
        const int keys = 1 + static_cast<int>(random() % 5);
        for (int k = 0; k < keys; ++k) {
            switch (random() % 4) {
                case 0:
                    map[randomKey()] = randomKey();
                    break;
                case 1:
                    map[randomKey()] = static_cast<int>(random() % 100);
                    break;
                case 2:
                    map[randomKey()] = Json{{randomKey(), Json::array({randomKey()})}};
                    break;
                default:
                    map[randomKey()] = nullptr;
                    break;
            }
        }
        maps.push_back(std::move(map));
    }
    expectKeysReadBack(maps);
}

}  // namespace
