#pragma once

// The tests' reading of YAML the app writes or is given, typed as a YAML 1.2 reader types it.

#include <QString>
#include <nlohmann/json.hpp>
#include <string>

namespace ostrune::test {

enum class PlainKeys {
    unchecked,
    // Every plain key must read back as the same text in any reader: one the core schema would
    // type, or that a YAML 1.1 reader takes for a boolean or the merge key, fails the test.
    mustStayTexts,
};

// Reads a YAML document into JSON. Quoted and block scalars are texts; plain ones are typed by
// the YAML 1.2 core schema: null, booleans, integers (decimal, 0o and 0x), reals, .inf and
// .nan, and a text otherwise. Keys are texts. Fails the test on a YAML error and gives null.
nlohmann::ordered_json readYaml(const std::string& text, PlainKeys keys = PlainKeys::unchecked);
inline nlohmann::ordered_json readYaml(const QString& text, PlainKeys keys = PlainKeys::unchecked) {
    return readYaml(text.toStdString(), keys);
}

}  // namespace ostrune::test
