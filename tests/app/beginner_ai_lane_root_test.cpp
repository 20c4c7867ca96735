// The interface root's background probes reach the beginner controller's AI-lane watchdog: at
// start-up, from the 1800 s task and on a connectivity change, each tests the lane's node under
// the lane's own page on the stand-in core.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "custom/beginner/beginner_home_controller.h"
#include "custom/beginner/beginner_providers.h"
#include "database/database.h"
#include "database/row_mapping.h"
#include "models/config.h"
#include "models/lane_scene_info.h"
#include "providers/derived.h"
#include "providers/runtime.h"

namespace ostrune::test {
namespace {

using namespace std::chrono_literals;

const char* kLaneVendor = R"(mixed-port: 7890
proxies:
  - {name: HK-A1, type: ss, server: a1.example, port: 1}
  - {name: US-A1, type: ss, server: u1.example, port: 1}
proxy-groups:
  - {name: 香港节点, type: select, proxies: [HK-A1]}
  - {name: 美国节点, type: select, proxies: [US-A1]}
rules:
  - MATCH,香港节点
)";

class BeginnerAiLaneRootTest : public AppFixture {
public:
    // Profile 1 current with the AI lane on US-A1, and settings that start the proxy by
    // themselves.
    void storeLaneState() {
        {
            std::unique_ptr<Database> db = Database::atPath(home.file("database.sqlite"));
            Profile profile;
            profile.id = 1;
            profile.label = QStringLiteral("Vendor A");
            runTask(db->profiles.put(ProfilesCompanionExt::toCompanion(profile)));
            runTask(db->close());
        }
        writeFile(QStringLiteral("profiles/1.yaml"), kLaneVendor);
        Config config;
        config.currentProfileId = 1;
        config.appSettingProps.disclaimerAccepted = true;
        config.appSettingProps.autoRun = true;
        config.networkProps.systemProxy = true;
        config.patchClashConfig.mode = Mode::rule;
        BeginnerProfilePreset preset;
        preset.lanes.append(
            ProxyLane{.scene = LaneScene::ai,
                      .enable = true,
                      .target = BeginnerProxyTarget{.groupName = QStringLiteral("美国节点"),
                                                    .proxyName = QStringLiteral("US-A1"),
                                                    .type = BeginnerProxyTargetType::autoCountry,
                                                    .countryCode = QStringLiteral("US")},
                      .extraDomains = {}});
        config.beginnerHomeProps.profiles.insert(QStringLiteral("1"), preset);
        storeConfig(config.toJson());
        coreFiles.setScript({{"delays", {{"HK-A1", 80}, {"US-A1", 120}}}});
    }

    // The latency tests of US-A1 under the AI lane's page the core received.
    int laneTests() const {
        const std::string url = laneSceneInfoOf(LaneScene::ai).probeUrl.toStdString();
        int count = 0;
        for (const auto& entry : coreFiles.journal()) {
            if (!entry.is_object() || entry.value("method", "") != "asyncTestDelay")
                continue;
            const auto body =
                nlohmann::json::parse(entry["data"].get<std::string>(), nullptr, false);
            if (body.value("proxy-name", "") == "US-A1" && body.value("test-url", "") == url)
                ++count;
        }
        return count;
    }
};

TEST_F(BeginnerAiLaneRootTest, StartUpTheTaskAndConnectivityEachProbeTheLane) {
    storeLaneState();
    ASSERT_TRUE(mount());
    rootContainer().read(localIpProvider.notifier())->set(QStringLiteral("10.0.0.9"));
    ASSERT_TRUE(showAndWaitExposed(window));
    ASSERT_TRUE(settle([&] { return rootContainer().read(isStartProvider); }));
    // Start-up.
    ASSERT_TRUE(settle([&] { return laneTests() == 1; })) << laneTests();
    const std::shared_ptr<BeginnerHomeController> controller =
        rootContainer().read(beginnerHomeControllerProvider);
    ASSERT_TRUE(controller->laneAutomationEnabled());

    // The background task.
    ASSERT_TRUE(settle([&] { return state().smartProxyProbeArmed(); }));
    clock.advance(1800s);
    ASSERT_TRUE(settle([&] { return laneTests() == 2; })) << laneTests();
    ASSERT_TRUE(settle([&] { return state().smartProxyProbeArmed(); }));

    // A connectivity change.
    connectivity.reports.add({ConnectivityKind::ethernet});
    ASSERT_TRUE(settle([&] { return laneTests() == 3; })) << laneTests();
    // A healthy node is left as it is.
    EXPECT_EQ(controller->laneOf(LaneScene::ai)->target->proxyName, QStringLiteral("US-A1"));
    EXPECT_TRUE(controller->laneAutomationEnabled());
}

}  // namespace
}  // namespace ostrune::test
