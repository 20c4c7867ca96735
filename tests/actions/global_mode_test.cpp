// Global mode inside an apply, against scripted groups of the stand-in core: the exit set and
// confirmed, the core switched, the exit stored, and rule mode when any of it fails.
#include <gtest/gtest.h>

#include "../database/db_test_support.h"
#include "setup_fixture.h"

namespace ostrune::test {
namespace {

using Json = nlohmann::ordered_json;

// A getProxies answer whose only group is "GLOBAL" as given (none: no "GLOBAL" at all).
Json proxiesWithGlobal(const std::optional<Json>& global) {
    Json proxies = {{"DIRECT", {{"name", "DIRECT"}, {"type", "Direct"}}},
                    {"node-a", {{"name", "node-a"}, {"type", "Shadowsocks"}}}};
    Json all = {"DIRECT", "node-a"};
    // With none, "GLOBAL" is missing from the map and from the order list alike, so neither can
    // hint at a group the other lacks.
    if (global) {
        proxies["GLOBAL"] = *global;
        all.push_back("GLOBAL");
    }
    return Json{{"proxies", proxies}, {"all", all}};
}

class GlobalModeTest : public SetupFixture {
protected:
    // Profile 1, current, in global mode.
    void globalProfile(QMap<QString, QString> selectedMap,
                       std::optional<QString> currentGroupName = std::nullopt) {
        Profile profile;
        profile.id = 1;
        profile.label = QStringLiteral("one");
        profile.selectedMap = std::move(selectedMap);
        profile.currentGroupName = std::move(currentGroupName);
        addProfile(profile, QByteArray(kCoreConfig));
        // The mode belongs to the settings, not to the profile. Only the settings are global from
        // here on; the core hears of it when the apply sends it.
        updatePatch([](PatchClashConfig& p) { p.mode = Mode::global; });
    }
    // The modes in the order they were sent. A request without a mode shows up as "?" instead of
    // being dropped, so it still breaks an exact comparison.
    std::vector<std::string> modesSent() const {
        std::vector<std::string> modes;
        for (const auto& body : bodies("updateConfig"))
            modes.push_back(body.value("mode", "?"));
        return modes;
    }
    // Each request as "group=proxy", for example "GLOBAL=Auto", in the order sent.
    std::vector<std::string> exitsSet() const {
        std::vector<std::string> exits;
        for (const auto& body : bodies("changeProxy"))
            exits.push_back(body.value("group-name", "") + "=" + body.value("proxy-name", ""));
        return exits;
    }
};

// One way for the exit to fail: how the core is scripted, what the profile has saved, and which
// exit requests and toast must come of it.
struct GlobalCase {
    const char* name;
    Json script;
    QMap<QString, QString> selectedMap;
    std::optional<QString> currentGroupName;
    std::vector<std::string> exits;
    QString toast;
};

class GlobalFailureTest : public GlobalModeTest,
                          public ::testing::WithParamInterface<GlobalCase> {};

TEST_P(GlobalFailureTest, FallsBackToRuleMode) {
    const GlobalCase& c = GetParam();
    readyCore(c.script);
    globalProfile(c.selectedMap, c.currentGroupName);
    EXPECT_FALSE(drive(setup()->applyProfileChecked(false)));
    EXPECT_EQ(toasts(), QStringList{c.toast});
    EXPECT_EQ(exitsSet(), c.exits);
    // "global" is missing from the list because each case fails while the exit is planned or
    // confirmed, before the core would be switched.
    EXPECT_EQ(modesSent(), std::vector<std::string>{"rule"}) << "the core back to rule";
    EXPECT_EQ(container().read(patchClashConfigProvider).mode, Mode::rule);
    EXPECT_NE(storedProfile(1)->currentGroupName, QStringLiteral("GLOBAL"));
    // A failed apply leaves no hash, so it is not remembered as the configuration in force.
    EXPECT_EQ(globalState().lastAppliedConfigHash, std::nullopt);
}

// The first two cases fail in the plan, so no exit is requested: "GLOBAL" is a URLTest group
// standing on "COMPATIBLE", or is absent. In the third there is no saved exit, so the current
// group "Proxy" is tried. The core accepts that request but skips it, and the groups read back do
// not show "Proxy" as chosen.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlobalFailureTest,
    ::testing::Values(GlobalCase{"urlTestOnCompatible",
                                 {{"methods",
                                   {{"getProxies",
                                     {{"data", proxiesWithGlobal(Json{{"name", "GLOBAL"},
                                                                      {"type", "URLTest"},
                                                                      {"all", {"node-a"}},
                                                                      {"now", "COMPATIBLE"}})}}}}}},
                                 {{"GLOBAL", "node-a"}},
                                 std::nullopt,
                                 {},
                                 QStringLiteral("Bad state: 全局策略尚无可用节点")},
                      GlobalCase{"noGlobal",
                                 {{"methods",
                                   {{"getProxies", {{"data", proxiesWithGlobal(std::nullopt)}}}}}},
                                 {{"GLOBAL", "node-a"}},
                                 std::nullopt,
                                 {},
                                 QStringLiteral("Bad state: 全局出口尚未加载")},
                      GlobalCase{"anotherSelectionReported",
                                 {{"methods", {{"changeProxy", {{"skip", true}, {"data", ""}}}}}},
                                 {},
                                 QStringLiteral("Proxy"),
                                 {"GLOBAL=Proxy"},
                                 QStringLiteral("Bad state: 全局出口未确认，已保留原模式")}),
    [](const auto& info) { return std::string(info.param.name); });

// The parameter is the closeConnections setting, which decides how existing connections are
// treated after the switch.
class GlobalExitTest : public GlobalModeTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GlobalExitTest, AUsableSavedExitIsSelectedConfirmedAndStored) {
    const bool closeConnections = GetParam();
    readyCore();
    updateAppSetting([&](AppSettingProps& p) { p.closeConnections = closeConnections; });
    globalProfile({{"GLOBAL", "Auto"}});
    EXPECT_TRUE(drive(setup()->applyProfileChecked(false)));
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join(", ").toStdString();
    EXPECT_EQ(exitsSet(), std::vector<std::string>{"GLOBAL=Auto"});
    EXPECT_EQ(modesSent(), std::vector<std::string>{"global"});
    // Exactly one of the two requests is sent: with the setting on 1 close and 0 resets, with it
    // off 0 and 1.
    EXPECT_EQ(count("closeConnections"), closeConnections ? 1 : 0);
    EXPECT_EQ(count("resetConnections"), closeConnections ? 0 : 1);
    EXPECT_EQ(container().read(patchClashConfigProvider).mode, Mode::global);
    EXPECT_EQ(storedProfile(1)->currentGroupName, QStringLiteral("GLOBAL"));
    EXPECT_EQ(storedProfile(1)->selectedMap.value("GLOBAL"), QStringLiteral("Auto"));
    // The groups published are those that confirmed the exit.
    bool confirmed = false;
    for (const Group& group : container().read(groupsProvider))
        confirmed = confirmed || (group.name == "GLOBAL" && group.now == "Auto");
    EXPECT_TRUE(confirmed);
    // value_or makes a missing hash fail in the same way as an empty one.
    EXPECT_FALSE(globalState().lastAppliedConfigHash.value_or(QString()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Connections, GlobalExitTest, ::testing::Values(true, false),
                         [](const auto& info) {
                             return std::string(info.param ? "closed" : "reset");
                         });

TEST_F(GlobalModeTest, StoringTheExitItselfDoesNotMakeTheApplyStale) {
    readyCore();
    // No saved exit: the current group is chosen and stored, which changes the selections.
    globalProfile({}, QStringLiteral("Proxy"));
    // Taken before the apply, so it covers both the steps of the apply and those of the save
    // inside it.
    const qint64 before = setup()->generation();
    EXPECT_TRUE(drive(setup()->applyProfileChecked(false)));
    // From 5, for instance, it must reach at least 7. A rise of one would not show that the save
    // added a step of its own, and the apply has to succeed in spite of that step.
    EXPECT_GT(setup()->generation(), before + 1) << "the save moved the generation on";
    EXPECT_EQ(storedProfile(1)->selectedMap.value("GLOBAL"), QStringLiteral("Proxy"));
    EXPECT_EQ(modesSent(), std::vector<std::string>{"global"});
    EXPECT_EQ(count("getProxies"), 3) << "plan, confirmation and the reload after publishing";
}

TEST_F(GlobalModeTest, OvertakenAfterTheSwitchPutsTheCoreBackToTheStoredMode) {
    // The late answer keeps the apply waiting inside the switch for 300 ms, which leaves room to
    // change the mode meanwhile.
    readyCore({{"methods", {{"updateConfig", {{"delayMs", 300}}}}}});
    globalProfile({{"GLOBAL", "Auto"}});
    auto applying = start(setup()->applyProfileChecked(false));
    // The mode may change only once the request is out. Any earlier and the apply could see direct
    // mode before switching, and there would be nothing to put back.
    awaitRequest("updateConfig");
    updatePatch([](PatchClashConfig& p) { p.mode = Mode::direct; });
    EXPECT_FALSE(finish(*applying));
    // The second mode is the one now stored, not the "rule" of a failed exit: being overtaken is
    // no failure, so there is no toast either.
    EXPECT_EQ(modesSent(), (std::vector<std::string>{"global", "direct"}));
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_NE(storedProfile(1)->currentGroupName, QStringLiteral("GLOBAL"));
    EXPECT_EQ(count("closeConnections"), 0);
}

TEST_F(GlobalModeTest, AProfileChangedWhileTheExitIsStoredFailsTheApply) {
    readyCore();
    globalProfile({{"GLOBAL", "Auto"}});
    // Every write of a profile row now takes a while: long enough to change the profile in
    // memory while the exit is being stored.
    runTask(db->customStatement(
        "CREATE TEMP TABLE slow AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM "
        "c WHERE x < 300) SELECT x FROM c"));
    // The table holds the numbers 1 to 300 and is joined with itself twice, so each updated row
    // makes SQLite count 300 x 300 x 300 = 27,000,000 combinations. Being temporary, the trigger
    // belongs to this connection and leaves the schema of the file alone.
    runTask(
        db->customStatement("CREATE TEMP TRIGGER slow_update AFTER UPDATE ON profiles BEGIN "
                            "SELECT count(*) FROM slow a, slow b, slow c; END"));
    auto applying = start(setup()->applyProfileChecked(false));
    awaitRequest("updateConfig");
    // Lets the apply get from the switch to the slow write, so that the rename falls inside it.
    settle(200);
    Profile renamed = *storedProfile(1);
    renamed.label = QStringLiteral("renamed elsewhere");
    // Goes through the notifier, which changes the list in memory at once, while the write of the
    // exit is still busy in the database.
    container().read(profilesProvider.notifier())->put(renamed);
    EXPECT_FALSE(finish(*applying));
    EXPECT_EQ(toasts(), QStringList{"Bad state: 保存全局出口时配置已改变"});
    // This failure comes after the switch, so unlike the cases above "global" has been sent and
    // "rule" has to follow it.
    EXPECT_EQ(modesSent(), (std::vector<std::string>{"global", "rule"}));
    EXPECT_EQ(container().read(patchClashConfigProvider).mode, Mode::rule);
    // The failed save must not put its older copy of the profile over the rename.
    EXPECT_EQ(storedProfile(1)->label, QStringLiteral("renamed elsewhere"));
}

TEST_F(GlobalModeTest, APresetOffersTheGroupOfTheModeInForce) {
    readyCore();
    Profile profile;
    profile.id = 1;
    profile.label = QStringLiteral("one");
    addProfile(profile, QByteArray(kCoreConfig));
    // Applied once outside global mode, so that the core has the groups the plan is made from.
    ASSERT_TRUE(drive(setup()->applyProfileChecked(true)));
    container().read(beginnerHomeProvider.notifier())->update([](BeginnerHomeProps props) {
        BeginnerProfilePreset preset;
        preset.daily = BeginnerProxyTarget{.groupName = QStringLiteral("Proxy"),
                                           .proxyName = QStringLiteral("node-b")};
        preset.deep = BeginnerProxyTarget{.groupName = QStringLiteral("Auto"),
                                          .proxyName = QStringLiteral("node-a")};
        // Presets are kept under the profile's id as text, here "1" for id 1.
        props.profiles.insert(QStringLiteral("1"), preset);
        return props;
    });
    // With TUN on the deep target counts, giving "Auto"; with TUN off the daily one, giving
    // "Proxy". The exit is the target's group, not its node, so "node-a" and "node-b" do not
    // appear.
    for (const auto& [tun, exit] :
         {std::pair{true, QStringLiteral("Auto")}, std::pair{false, QStringLiteral("Proxy")}}) {
        PatchClashConfig patch;
        patch.tun.enable = tun;
        // The callback always answers true, so the plan is never given up as overtaken.
        const auto plan =
            drive(setup()->_planGlobalRoute(*storedProfile(1), patch, [] { return true; }));
        ASSERT_TRUE(plan.has_value());
        EXPECT_EQ(plan->target, exit) << (tun ? "TUN on" : "TUN off");
        // "DIRECT" in both rounds: planning only reads the current exit, so the first round leaves
        // nothing behind for the second.
        EXPECT_EQ(plan->previous, QStringLiteral("DIRECT"));
    }
}

}  // namespace
}  // namespace ostrune::test
