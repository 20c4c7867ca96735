/*
 * Checks how the beginner home settings and their nested records are read from JSON, written back
 * and printed, and what the fixed description of each lane scene holds. Reading comes in two
 * forms: safeFromJson drops the damaged part and keeps the rest, while the plain fromJson readers
 * fail with a message that ends in the path to the damage. The damage tables give each input
 * together with the change it should make to the default settings, so a case without a change
 * expects plain defaults.
 */
#include <gtest/gtest.h>

#include <functional>

#include "models/beginner_home_props.h"
#include "models/lane_scene_info.h"
#include "models/record_json.h"
#include "print.h"
#include "read_error.h"

namespace ostrune {
namespace {

using M = BeginnerHomeModule;

// Sets only the two names; the type stays manual, and the country, profile and failover targets
// stay unset or empty.
BeginnerProxyTarget target(const QString& group, const QString& proxy) {
    BeginnerProxyTarget t;
    t.groupName = group;
    t.proxyName = proxy;
    return t;
}

BeginnerHomeProps changed(const std::function<void(BeginnerHomeProps&)>& change) {
    BeginnerHomeProps props;
    // The tables pass {} for "no change", and calling an empty std::function would throw.
    if (change)
        change(props);
    return props;
}

TEST(BeginnerHomePropsTest, DefaultsAndFullRecordRoundTrip) {
    const BeginnerHomeProps defaults = BeginnerHomeProps::safeFromJson(Json(nullptr));
    EXPECT_EQ(defaults, BeginnerHomeProps{});
    // The comparison includes the order of the modules, not just which ones are present.
    EXPECT_EQ(defaults.modules, (QList<M>{M::dailyMode, M::deepMode, M::networkSpeed,
                                          M::networkDetection, M::trafficUsage}));
    EXPECT_EQ(defaults.recommendations.size(), 4);
    EXPECT_TRUE(defaults.profiles.isEmpty());
    EXPECT_FALSE(defaults.onboardingDismissed);
    EXPECT_EQ(BeginnerHomeProps::safeFromJson(Json::object()), defaults);

    // The profile id is above 2^53 (about 9.0e15), where a double no longer holds every whole
    // number, so a detour through floating point would show up in the round trip.
    BeginnerProxyTarget daily{
        "Proxy", "HK 01", BeginnerProxyTargetType::failover, "HK", 1234567890123456789, {}};
    // The second target has a failover target of its own, which takes the nesting to three levels.
    daily.failoverTargets = {
        {"Auto", "JP 02", BeginnerProxyTargetType::autoCountry, "JP", std::nullopt, {}},
        {"Proxy",
         "SG 03",
         BeginnerProxyTargetType::manual,
         std::nullopt,
         42,
         {target("Deep", "US 04")}},
    };
    const BeginnerHomeProps props = changed([&](BeginnerHomeProps& p) {
        p.modules = {M::modePanel, M::customMode};
        p.profiles = {
            {"1234567890123456789",
             {daily,
              std::nullopt,
              {{LaneScene::ai, true, target("AI", "US 01"), {"claude.ai"}},
               {LaneScene::direct, true, std::nullopt, {}}}}},
            {"2", {}},
        };
        p.recommendations = {{"Only", "https://only.example/", ""}};
        p.onboardingDismissed = true;
    });
    const Json json = props.toJson();
    // Unset values are written as null and empty lists as [], never left out. Comparing the dumped
    // text also pins the order of the keys.
    EXPECT_EQ(json["profiles"]["2"].dump(), R"({"daily":null,"deep":null,"lanes":[]})");
    EXPECT_EQ(json["profiles"]["1234567890123456789"]["lanes"][1].dump(),
              R"({"scene":"direct","enable":true,"target":null,"extraDomains":[]})");
    EXPECT_EQ(json["profiles"]["1234567890123456789"]["daily"]["failoverTargets"][0].dump(),
              R"({"groupName":"Auto","proxyName":"JP 02","type":"autoCountry",)"
              R"("countryCode":"JP","profileId":null,"failoverTargets":[]})");
    // Goes through text rather than the Json value, so number and string formatting are part of
    // the round trip.
    EXPECT_EQ(BeginnerHomeProps::safeFromJson(Json::parse(json.dump())), props);
    // Position 1 is right after the opening brace, so modules must be the first key and the output
    // must have no spaces.
    EXPECT_EQ(json.dump().find("\"modules\":[\"modePanel\",\"customMode\"]"), 1u);
}

TEST(BeginnerHomePropsTest, DropsDamageAtTheSmallestUnit) {
    struct Case {
        const char* json;
        std::function<void(BeginnerHomeProps&)> change;
    };
    // An empty list is kept as the user's choice, whereas null or a value of the wrong type falls
    // back to the default for that field alone.
    const QList<Case> cases = {
        {R"({"modules": ["deepMode", "dailyMode", "deepMode", "clock", 3]})",
         [](auto& p) {
             // Five entries leave two: the unknown name and the number are dropped, and the
             // repeated deepMode counts once, at its first place.
             p.modules = {M::deepMode, M::dailyMode};
         }},
        {R"({"modules": []})", [](auto& p) { p.modules = {}; }},
        {R"({"modules": "dailyMode"})", {}},
        {R"({"modules": null})", {}},
        {R"({"recommendations": []})", [](auto& p) { p.recommendations = {}; }},
        {R"({"recommendations": [{"name": "A"}, "B", {"name": "C", "url": "https://c/"},
                                  {"name": "D", "url": "https://d/", "remark": 4}]})",
         [](auto& p) {
             // Only C survives. A has no url, B is not an object, and D goes entirely because its
             // remark is a number; a missing remark, as in C, just reads as empty.
             p.recommendations = {{"C", "https://c/", ""}};
         }},
        {R"({"recommendations": {"name": "A", "url": "https://a/"}})", {}},
        {R"({"onboardingDismissed": "true"})", {}},
        {R"({"onboardingDismissed": 1})", {}},
        {R"({"onboardingDismissed": true})", [](auto& p) { p.onboardingDismissed = true; }},
        {R"({"profiles": [{"daily": null}], "onboardingDismissed": true})",
         [](auto& p) { p.onboardingDismissed = true; }},
        // A preset with an unreadable mode target goes, lanes and all; other presets stay.
        {R"({"profiles": {
              "1": {"daily": {"groupName": "G"},
                    "lanes": [{"scene": "ai", "target": {"groupName": "G", "proxyName": "P"}}]},
              "2": {"deep": {"groupName": "G", "proxyName": "P", "profileId": 7.0}},
              "3": "broken",
              "4": {"deep": "P"},
              "5": {"daily": {"groupName": "G", "proxyName": "P", "type": "best"}}}})",
         [](auto& p) {
             // Only preset 2 is left. Preset 1 lacks a proxyName, 3 and 4 hold text where an
             // object belongs, and 5 names an unknown type.
             BeginnerProfilePreset preset;
             preset.deep = target("G", "P");
             // The input says 7.0: a number with a zero fraction is accepted as a whole one.
             preset.deep->profileId = 7;
             p.profiles = {{"2", preset}};
         }},
        // Unreadable lanes go one by one; a lane without a scene is an AI lane.
        {R"({"profiles": {"9": {"lanes": [
              {"scene": "gaming", "enable": true},
              {"enable": true, "extraDomains": ["x.ai"]},
              "direct",
              {"scene": "streaming", "target": {"proxyName": "P"}},
              {"scene": "streaming", "target": {"groupName": "G", "proxyName": "P",
                                                "failoverTargets": [{"groupName": "G"}]}},
              {"scene": "direct", "enable": "yes"},
              {"scene": "direct", "enable": true}]}}})",
         [](auto& p) {
             // Two of seven lanes remain. The others fall to an unknown scene, a bare text, a
             // target without groupName, a nested failover target without proxyName, and an enable
             // that is text. Damage anywhere inside a lane costs that whole lane, but not its
             // neighbours.
             p.profiles = {{"9",
                            {std::nullopt,
                             std::nullopt,
                             {{LaneScene::ai, true, std::nullopt, {"x.ai"}},
                              {LaneScene::direct, true, std::nullopt, {}}}}}};
         }},
        {R"({"profiles": {"9": {"lanes": {"scene": "ai"}}, "8": {"lanes": null}}})",
         [](auto& p) {
             // Lanes that are not a list read as no lanes, and the preset itself stays under its
             // key.
             p.profiles = {{"9", {}}, {"8", {}}};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(BeginnerHomeProps::safeFromJson(Json::parse(c.json)), changed(c.change));
    }
    // When the whole document is not an object, nothing can be kept and the defaults stand.
    for (const char* notAnObject : {"[]", "\"home\"", "3", "null"})
        EXPECT_EQ(BeginnerHomeProps::safeFromJson(Json::parse(notAnObject)), BeginnerHomeProps{});
}

TEST(BeginnerHomePropsTest, PlainReadersFailOnDamage) {
    struct Case {
        const char* json;
        std::function<void()> read;
        const char* error;
    };
    const auto preset = [](const char* json) {
        // Parsing is put off until the returned function runs, so the failure happens inside
        // readError. Capturing the bare pointer is enough because the callers pass string
        // literals.
        return [json] { BeginnerProfilePreset::fromJson(Json::parse(json)); };
    };
    const auto lane = [](const char* json) {
        return [json] { ProxyLane::fromJson(Json::parse(json)); };
    };
    // The path after the @ starts at the record being read, with dots between fields and an index
    // in brackets for list entries, as in deep.failoverTargets[0].proxyName.
    const QList<Case> cases = {
        {"", lane(R"({"scene": "gaming"})"),
         "`gaming` is not one of the supported values: ai, streaming, direct @ scene"},
        {"", lane(R"({"target": {"groupName": "G"}})"),
         "a value must be provided @ target.proxyName"},
        {"", lane(R"({"extraDomains": "x.ai"})"), "expected an array, found a text @ extraDomains"},
        {"", preset(R"({"daily": {"groupName": "G", "proxyName": "P", "type": "fastest"}})"),
         "`fastest` is not one of the supported values: manual, autoCountry, failover @ "
         "daily.type"},
        {"", preset(R"({"deep": {"groupName": "G", "proxyName": "P",
                             "failoverTargets": [{"groupName": "G", "proxyName": 1}]}})"),
         "expected a text, found a number @ deep.failoverTargets[0].proxyName"},
        {"", [] { RecommendationItem::fromJson(Json::parse(R"({"url": "https://a/"})")); },
         "a value must be provided @ name"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readError(c.read), QString::fromUtf8(c.error));
    // Every lane field may be missing, unlike the names in a target or a recommendation, which
    // must be given.
    EXPECT_EQ(ProxyLane::fromJson(Json::object()), ProxyLane{});
    EXPECT_EQ(ProxyLane{}.scene, LaneScene::ai);
}

TEST(BeginnerHomePropsTest, TextFormsNameTheEnumerations) {
    // Enumerations print with their type name, unset values as null, and texts without quotes.
    EXPECT_EQ(toString(ProxyLane{LaneScene::streaming, true, target("G", "P"), {"a.tv"}}),
              "ProxyLane(scene: LaneScene.streaming, enable: true, target: "
              "BeginnerProxyTarget(groupName: G, proxyName: P, type: "
              "BeginnerProxyTargetType.manual, countryCode: null, profileId: null, "
              "failoverTargets: []), extraDomains: [a.tv])");
    // Only the beginning is compared, which leaves the rest of the long default text free to
    // change.
    EXPECT_TRUE(toString(BeginnerHomeProps{})
                    .startsWith("BeginnerHomeProps(modules: [BeginnerHomeModule.dailyMode, "
                                "BeginnerHomeModule.deepMode, "));
}

TEST(LaneSceneInfoTest, EachSceneHasItsFixedDescription) {
    const LaneSceneInfo& ai = laneSceneInfoOf(LaneScene::ai);
    const LaneSceneInfo& streaming = laneSceneInfoOf(LaneScene::streaming);
    const LaneSceneInfo& direct = laneSceneInfoOf(LaneScene::direct);
    // The same address twice shows that the description is one lasting object and not built per
    // call, so references to it can be kept, as the table below does.
    EXPECT_EQ(&ai, &laneSceneInfoOf(LaneScene::ai));

    EXPECT_EQ(ai.groupName(), "Ostrune-AI");
    EXPECT_EQ(streaming.groupName(), "Ostrune-Streaming");
    EXPECT_EQ(direct.groupName(), "Ostrune-Direct");

    // Built from the code point because these emoji lie outside the basic plane and take two
    // UTF-16 units in a QString.
    EXPECT_EQ(ai.emoji, QString::fromUcs4(U"\U0001F916"));
    EXPECT_EQ(streaming.emoji, QString::fromUcs4(U"\U0001F3AC"));
    EXPECT_EQ(direct.emoji, QString::fromUcs4(U"\U0001F517"));
    EXPECT_EQ(ai.title, QString::fromUtf8("AI 专线"));
    EXPECT_EQ(streaming.title, QString::fromUtf8("流媒体专线"));
    EXPECT_EQ(direct.title, QString::fromUtf8("国内直连"));
    EXPECT_EQ(ai.subtitle, QString::fromUtf8("ChatGPT·Claude 等更稳"));
    EXPECT_EQ(streaming.subtitle, QString::fromUtf8("Netflix·油管 看片不卡区"));
    EXPECT_EQ(direct.subtitle, QString::fromUtf8("国内站·网银 更快更稳"));

    struct Expected {
        const LaneSceneInfo& info;
        QStringList names;
        QStringList files;
        bool isDirect;
        QString preferredCountry;
        bool probes;
    };
    // The direct scene differs from the other two: it is marked direct and has neither a preferred
    // country nor a probe address.
    const QList<Expected> expected = {
        {ai, {"aicn"}, {"category-ai-!cn.mrs"}, false, "US", true},
        {streaming,
         {"netflix", "youtube", "disney", "primevideo", "hbo", "spotify", "tiktok"},
         {"netflix.mrs", "youtube.mrs", "disney.mrs", "primevideo.mrs", "hbo.mrs", "spotify.mrs",
          "tiktok.mrs"},
         false,
         "",
         true},
        {direct, {"cn"}, {"cn.mrs"}, true, "", false},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.info.sceneKey.toStdString());
        QStringList names;
        QStringList files;
        for (const auto& set : e.info.ruleSets) {
            names.append(set.name);
            // Takes the text after the last slash, so a path ending in /rules/cn.mrs gives cn.mrs.
            // The host and folders are left open, apart from the https check.
            files.append(set.url.section('/', -1));
            EXPECT_TRUE(set.url.startsWith("https://")) << set.url.toStdString();
        }
        // Compared as ordered lists, so rearranging the rule sets of a scene fails here as well.
        EXPECT_EQ(names, e.names);
        EXPECT_EQ(files, e.files);
        EXPECT_EQ(e.info.behavior, "domain");
        EXPECT_EQ(e.info.format, "mrs");
        EXPECT_EQ(e.info.interval, 86400);
        EXPECT_EQ(e.info.isDirect, e.isDirect);
        EXPECT_EQ(e.info.preferredCountry, e.preferredCountry);
        // Works in both directions: a scene expected to probe needs an https address, and the
        // direct scene must not have one.
        EXPECT_EQ(e.info.probeUrl.startsWith("https://"), e.probes);
    }
}

}  // namespace
}  // namespace ostrune
