/*
 * Builds the input for the profile builder's tests: baseState wraps a JSON map as the raw config
 * and adds a fixed folder, id and user agent.
 */
#include "builder_test_support.h"

#include "common/library_text.h"

namespace ostrune::test {

JsonValue rawConfigOf(const Json& object) {
    return JsonValue(object);
}

MakeRealProfileState baseState(const Json& profile) {
    MakeRealProfileState state;
    state.profilesPath = QStringLiteral("/home/user/profiles");
    state.profileId = 42;
    state.rawConfig = rawConfigOf(profile);
    // Only tun is converted here; the other overrides keep their default values.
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
