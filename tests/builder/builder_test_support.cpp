#include "builder_test_support.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <regex>

namespace ostrune::test {

namespace {

Json fromNode(const YAML::Node& node) {
    switch (node.Type()) {
        case YAML::NodeType::Map: {
            Json object = Json::object();
            for (const auto& entry : node)
                object[entry.first.Scalar()] = fromNode(entry.second);
            return object;
        }
        case YAML::NodeType::Sequence: {
            Json array = Json::array();
            for (const auto& item : node)
                array.push_back(fromNode(item));
            return array;
        }
        case YAML::NodeType::Scalar: {
            const std::string& s = node.Scalar();
            // Quoted ("!") and block scalars are texts.
            if (node.Tag() == "!")
                return s;
            if (s == "true" || s == "false")
                return s == "true";
            if (s == "null" || s == "~")
                return nullptr;
            static const std::regex integer("[-+]?[0-9]+");
            static const std::regex real("[-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)([eE][-+]?[0-9]+)?");
            if (std::regex_match(s, integer))
                return std::stoll(s);
            if (std::regex_match(s, real))
                return std::stod(s);
            return s;
        }
        default:
            return nullptr;
    }
}

}  // namespace

Json readYaml(const std::string& text) {
    try {
        return fromNode(YAML::Load(text));
    } catch (const YAML::Exception& e) {
        ADD_FAILURE() << "YAML does not read: " << e.what();
        return nullptr;
    }
}

QMap<QString, JsonValue> rawConfigOf(const Json& object) {
    QMap<QString, JsonValue> map;
    for (const auto& [key, value] : object.items())
        map.insert(QString::fromStdString(key), JsonValue(value));
    return map;
}

MakeRealProfileState baseState(const Json& profile) {
    MakeRealProfileState state;
    state.profilesPath = QStringLiteral("/home/user/profiles");
    state.profileId = 42;
    state.rawConfig = rawConfigOf(profile);
    state.realPatchConfig.tun = TunExt::getRealTun(Tun{}, RouteMode::config);
    state.defaultUA = QStringLiteral("Ostrune/v0.8.92 vivod-ivodo Platform/macos");
    return state;
}

std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items())
        keys.push_back(key);
    return keys;
}

}  // namespace ostrune::test
