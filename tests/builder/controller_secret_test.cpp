// The core's control interface is written open only together with the installation's secret.
#include <gtest/gtest.h>

#include "builder/make_real_profile.h"
#include "builder_test_support.h"
#include "yaml_reader.h"

namespace ostrune::test {
namespace {

// The profile brings a secret and a controller address of its own, and neither is ever expected in
// the result. If one of them got through, the tests would see it.
MakeRealProfileState stateOf(ExternalControllerStatus status, std::optional<QString> secret) {
    Json profile = baseProfile();
    profile["secret"] = "from-the-profile";
    profile["external-controller"] = "0.0.0.0:9090";
    MakeRealProfileState state = baseState(profile);
    state.realPatchConfig.externalController = status;
    state.controllerSecret = std::move(secret);
    return state;
}

TEST(ControllerSecretTest, OpenCarriesOurSecretClosedNeither) {
    struct Case {
        const char* name;
        ExternalControllerStatus status;
        Json controller;
        // Null stands for a config without the key.
        Json secret;
    };
    const Case cases[] = {
        {"open", ExternalControllerStatus::open, "127.0.0.1:9090", "installation-secret"},
        {"closed", ExternalControllerStatus::close, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The closed case is given the secret too, so its absence from the result is the builder's
        // doing.
        const MakeRealProfileState state = stateOf(c.status, QStringLiteral("installation-secret"));
        const PreparedProfile prepared = _makeRealProfileTask(state);
        const Json config = readYaml(prepared.yaml);
        EXPECT_EQ(config["external-controller"], c.controller);
        // Asked with contains() first, because operator[] on a const JSON object must not be used
        // with a missing key.
        EXPECT_EQ(config.contains("secret") ? config["secret"] : Json(nullptr), c.secret);
        EXPECT_EQ(_makeRealProfileTask(state).yaml, prepared.yaml) << "the same on the next build";
    }
}

// A secret that was never set and one that is empty are refused alike.
TEST(ControllerSecretTest, OpenWithoutASecretIsRefused) {
    for (const std::optional<QString>& secret :
         {std::optional<QString>(), std::optional(QString())})
        EXPECT_THROW(_makeRealProfileTask(stateOf(ExternalControllerStatus::open, secret)),
                     std::invalid_argument);
}

}  // namespace
}  // namespace ostrune::test
