// The smart proxy watch in the real application under Xvfb: after a relaunch that starts the
// proxy by itself, the start-up probe takes up the daily mode's watch again and the background
// probes replace a dying node, with the notice over the home frame.
#include <gtest/gtest.h>

#include "actions/background_probes.h"
#include "app_fixture.h"
#include "custom/smart_proxy/smart_proxy_background_probes.h"
#include "database/database.h"
#include "database/row_mapping.h"
#include "models/config.h"
#include "models/group.h"
#include "platform/window.h"
#include "providers/derived.h"
#include "providers/runtime.h"
#include "screenshots.h"

namespace ostrune::test {
namespace {

using namespace std::chrono_literals;

const char* kVendorA = R"(mixed-port: 7890
proxies:
  - {name: HK-A1, type: ss, server: a1.example, port: 1}
  - {name: HK-A2, type: ss, server: a2.example, port: 1}
  - {name: HK-A3, type: ss, server: a3.example, port: 1}
proxy-groups:
  - {name: 香港节点, type: select, proxies: [HK-A1, HK-A2, HK-A3, DIRECT]}
rules:
  - MATCH,香港节点
)";

class SmartProxyProbeScreenshotsTest : public AppFixture {
public:
    // Profile 1 on disk with HK-A1 chosen, and settings that start the proxy by themselves in
    // the daily mode with an automatic Hong Kong target on HK-A1.
    void storeRelaunchState() {
        {
            std::unique_ptr<Database> db = Database::atPath(home.file("database.sqlite"));
            Profile profile;
            profile.id = 1;
            profile.label = QStringLiteral("Vendor A");
            profile.currentGroupName = QStringLiteral("香港节点");
            profile.selectedMap = {{QStringLiteral("香港节点"), QStringLiteral("HK-A1")}};
            runTask(db->profiles.put(ProfilesCompanionExt::toCompanion(profile)));
            runTask(db->close());
        }
        writeFile(QStringLiteral("profiles/1.yaml"), kVendorA);
        Config config;
        config.currentProfileId = 1;
        config.appSettingProps.disclaimerAccepted = true;
        config.appSettingProps.autoRun = true;
        config.networkProps.systemProxy = true;
        config.patchClashConfig.mode = Mode::rule;
        BeginnerProfilePreset preset;
        preset.daily = BeginnerProxyTarget{.groupName = QStringLiteral("香港节点"),
                                           .proxyName = QStringLiteral("HK-A1"),
                                           .type = BeginnerProxyTargetType::autoCountry,
                                           .countryCode = QStringLiteral("HK")};
        config.beginnerHomeProps.profiles.insert(QStringLiteral("1"), preset);
        storeConfig(config.toJson());
        coreFiles.setScript(
            {{"delays", {{"HK-A1", {{"sequence", {80, -1, -1}}}}, {"HK-A2", 60}, {"HK-A3", 90}}}});
    }

    QStringList tested() const {
        QStringList out;
        for (const auto& entry : coreFiles.journal()) {
            if (!entry.is_object() || entry.value("method", "") != "asyncTestDelay")
                continue;
            const auto body =
                nlohmann::json::parse(entry["data"].get<std::string>(), nullptr, false);
            out << QString::fromStdString(body.value("proxy-name", ""));
        }
        return out;
    }
    std::optional<QString> nodeInUse() const {
        const std::optional<Group> group =
            GroupsExt::getGroup(rootContainer().read(groupsProvider), QStringLiteral("香港节点"));
        return group ? group->now : std::nullopt;
    }
};

TEST_F(SmartProxyProbeScreenshotsTest, TheWatchComesBackAfterARelaunchAndReplacesADyingNode) {
    storeRelaunchState();
    ASSERT_TRUE(mount());
    // No connectivity is reported here: the address is given as the machine would have it.
    rootContainer().read(localIpProvider.notifier())->set(QStringLiteral("10.0.0.9"));
    EXPECT_TRUE(std::dynamic_pointer_cast<SmartProxyBackgroundProbes>(
        rootContainer().read(backgroundProbesProvider)));
    ASSERT_TRUE(showAndWaitExposed(window));
    ASSERT_TRUE(settle([&] { return rootContainer().read(isStartProvider); }));
    // The start-up probe found the daily mode in force and its stored target.
    ASSERT_TRUE(settle([&] { return tested().size() == 3; })) << tested().join(',').toStdString();
    EXPECT_EQ(nodeInUse(), QStringLiteral("HK-A1"));

    // The start-up pass ends with its decision, read from the database in real time; a
    // background pass meanwhile would be dropped.
    (void)settle([] { return false; }, 1500);

    // An hour in the tray: the shut window draws nothing meanwhile.
    runTask(ostrune::window().hide());
    for (int task = 0; task < 2; ++task) {
        const qsizetype before = tested().size();
        ASSERT_TRUE(state().smartProxyProbeArmed());
        clock.advance(1800s);
        ASSERT_TRUE(settle([&] { return tested().size() == before + 3; }));
        // The task is armed again once its pass is over.
        ASSERT_TRUE(settle([&] { return state().smartProxyProbeArmed(); }));
    }
    ASSERT_TRUE(settle([&] { return nodeInUse() == QStringLiteral("HK-A2"); }));
    const QString notice = QStringLiteral("智能护航：已自动切到同国家更稳节点「HK-A2」");
    ASSERT_TRUE(settle([&] { return toasts.contains(notice); }));
    runTask(ostrune::window().show());
    ASSERT_TRUE(showAndWaitExposed(window));
    drawFrames(20);
    EXPECT_FALSE(
        saveScreenshot("custom", "probe_failover_toast", grabFromScreen(window)).isEmpty());
}

}  // namespace
}  // namespace ostrune::test
