// The country of a node's names, candidates from groups, from another profile's configuration
// and from a saved target, the nodes of a probe pass, the order of failover targets and the
// merge of sample lists.
#include <gtest/gtest.h>

#include <QStringList>
#include <optional>
#include <vector>

#include "custom/smart_proxy/smart_proxy_candidates.h"
#include "custom/smart_proxy/smart_proxy_country.h"
#include "models/record_json.h"
#include "print.h"

namespace ostrune::test {
namespace {

// Checks the pure rules that turn node names, groups, configuration maps and saved targets into
// candidates, and that merge probe samples into one list. Small builders make the inputs; the
// expected results are written out by hand, so list order is tested along with content. The
// country inference is tested first because the candidate tests rest on it: a candidate exists
// only where a country can be found. No core, database or container is involved, and the tests
// share no state, so they can run in any order.
Proxy member(const QString& name, const QString& type = QStringLiteral("Shadowsocks")) {
    Proxy proxy;
    proxy.name = name;
    proxy.type = type;
    return proxy;
}

Group group(const QString& name, QList<Proxy> members) {
    Group g;
    g.name = name;
    g.all = std::move(members);
    return g;
}

// The defaults keep group, country and profile the same, so two candidates built from different
// node names differ in that one field. The provider stays unset, which is not the same as an empty
// provider.
SmartProxyCandidate candidate(const QString& proxy, const QString& country = "HK",
                              const QString& groupName = "Proxy", const QString& profile = "1") {
    return SmartProxyCandidate{profile, groupName, proxy, country, std::nullopt};
}

// "<group>/<node>/<code>/<provider>" per candidate.
QStringList described(const QList<SmartProxyCandidate>& candidates) {
    // The profile id is left out of the text, so tests that care about it must check it
    // separately. An unset provider prints as "-", while an empty one would leave nothing after
    // the last slash.
    QStringList out;
    for (const SmartProxyCandidate& c : candidates)
        out << c.groupName + "/" + c.proxyName + "/" + c.countryCode + "/" +
                   c.providerName.value_or("-");
    return out;
}

// The order of the country rows decides, not the position in the text. Short codes need a whole
// token, so "hk-01" matches but "HK01" and "Ukraine" do not. Longer Latin words need a boundary
// only in front: "USA01" and "Seoul3" match, while "Lausanne" and "Jerusalem" hold "usa" in the
// middle and do not. Chinese keywords match with digits directly behind them.
TEST(SmartProxyEngineCountry, InfersTheFirstRowWithAMatch) {
    struct Case {
        QString text;
        std::optional<QString> code;
    };
    const std::vector<Case> cases{
        {"hk-01", "HK"},
        // HK is no whole token and no other keyword occurs.
        {"HK01", std::nullopt},
        {"香港01", "HK"},
        // JP's row comes before US's.
        {"日本 美国 中转", "JP"},
        {"UK London", "GB"},
        {"Ukraine", std::nullopt},
        {"", std::nullopt},
        {"Node 9", std::nullopt},
        // Latin words match where a token begins, not inside a word.
        {"韩国节点 Busan 01", "KR"},
        {"Lausanne 1", std::nullopt},
        {"Jerusalem 1", std::nullopt},
        {"USA01", "US"},
        {"美国 | 01", "US"},
        {"Los Angeles 02", "US"},
        {"hong kong 3", "HK"},
        {"JP-Tokyo 7", "JP"},
        {"Seoul3", "KR"},
        {"🇸🇬 Singapore", "SG"},
        {"Proxy tw|01", "TW"},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message; the expectation does not stop the loop, so several
        // rows can fail in one run.
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(inferSmartProxyCountryCode(c.text), c.code);
    }
}

TEST(SmartProxyEngineCountry, OddNamesAreData) {
    // A long name with a right-to-left mark, a line break and emoji.
    const QString longName = QString(1000, QChar(u'x')) + QChar(0x200F) + "\nJP 🚀";
    // The mark and the line break end the run of 1000 letters, so JP still stands as a token of
    // its own.
    EXPECT_EQ(inferSmartProxyCountryCode(longName), "JP");
    // Separators alone leave no token to match, so the result is no country rather than an empty
    // code.
    EXPECT_EQ(inferSmartProxyCountryCode(QString(1000, QChar(u'|'))), std::nullopt);
}

TEST(SmartProxyEngineCandidates, FromGroupsWithoutBuiltInOutbounds) {
    const QList<Group> groups{
        group("香港节点",
              {member("DIRECT", "Direct"), member("HK-01"), member("REJECT", "reject"),
               member("DIRECT", ""), member("HK-02", "Compatible"), member("HK Auto", "URLTest")}),
        group("Auto", {member("JP-01"), member("HK-01"), member("Node 9")}),
    };
    // HK-02 is dropped for its type although its name gives HK, and the DIRECT without a type is
    // dropped for its name. HK-01 appears twice because each group it belongs to makes its own
    // candidate. Node 9 is dropped since neither it nor "Auto" gives a country.
    EXPECT_EQ(described(buildSmartProxyCandidates(std::nullopt, groups, "7")),
              (QStringList{"香港节点/HK-01/HK/-", "香港节点/HK Auto/HK/-", "Auto/JP-01/JP/-",
                           "Auto/HK-01/HK/-"}));
    // The country filter ignores case: "jp" finds the candidate whose code is JP.
    const auto jp = buildSmartProxyCandidates(QString("jp"), groups, "7");
    EXPECT_EQ(described(jp), QStringList{"Auto/JP-01/JP/-"});
    EXPECT_EQ(jp.first().profileId, "7");
}

TEST(SmartProxyEngineCandidates, BuiltInOutboundsByTypeOrElseByName) {
    struct Case {
        QString name;
        QString type;
        bool builtIn;
    };
    // A type that is present decides alone, in any case: "direct" on a node named HK is built in,
    // yet a Vmess node named DIRECT is not. The name counts only when the type is empty, and then
    // its case matters, so "direct" is an ordinary node.
    const std::vector<Case> cases{
        {"DIRECT", "", true},       {"REJECT-DROP", "", true}, {"PASS", "", true},
        {"COMPATIBLE", "", true},   {"direct", "", false},     {"HK", "direct", true},
        {"HK", "RejectDrop", true}, {"HK", "PASS", true},      {"DIRECT", "Vmess", false},
        {"HK", "Selector", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.name + " " + c.type).toStdString());
        EXPECT_EQ(isBuiltInOutbound(c.name, c.type), c.builtIn);
    }
}

TEST(SmartProxyEngineCandidates, FromAConfigurationMapOfAnyShape) {
    struct Case {
        const char* name;
        const char* json;
        QStringList expected;
    };
    // Malformed parts are skipped one by one without losing their neighbours. In the 香港 group,
    // DIRECT goes by its name, and null, the map and the nested list are dropped, while the
    // numbers 1 and 2.5 become the names "1" and "2.5". Those names give no country, so HK comes
    // from the group. The group named 7 shows that numeric group names are converted as well.
    const std::vector<Case> cases{
        {"no proxy-groups", R"({"proxies": []})", {}},
        {"not a map", R"([1, 2])", {}},
        {"proxy-groups no list", R"({"proxy-groups": {"name": "HK"}})", {}},
        {"odd groups",
         R"({"proxy-groups": [
               "HK",
               {"proxies": ["HK-01"]},
               {"name": "HK A", "proxies": "HK-01"},
               {"name": null, "proxies": ["HK-01"]},
               {"name": "香港", "proxies": ["DIRECT", "01", 1, 2.5, null, {"x": 1}, ["HK"]]},
               {"name": 7, "proxies": ["JP-1"]}
            ]})",
         {"香港/01/HK/Other", "香港/1/HK/Other", "香港/2.5/HK/Other", "7/JP-1/JP/Other"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto candidates =
            buildSmartProxyCandidatesFromConfigMap(Json::parse(c.json), "3", QString("Other"));
        EXPECT_EQ(described(candidates), c.expected);
        // Needed because the described text does not show the profile id.
        for (const SmartProxyCandidate& each : candidates)
            EXPECT_EQ(each.profileId, "3");
    }
}

TEST(SmartProxyEngineCandidates, FromASavedTarget) {
    BeginnerProxyTarget target;
    target.groupName = "美国节点";
    target.proxyName = "US-1";
    // Its own code beats the names.
    target.countryCode = "jp";
    auto c = candidateFromTarget("99", target);
    // Stops the test here when there is no candidate, since the next line dereferences it.
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, (SmartProxyCandidate{"99", "美国节点", "US-1", "JP", std::nullopt}));

    // The target's own profile id wins over the one passed in, which serves only as the fallback.
    target.profileId = 12;
    EXPECT_EQ(candidateFromTarget("99", target)->profileId, "12");

    // Both overrides are cleared so that the checks below reach the fallbacks: the passed profile
    // id and the country read from the names.
    target.profileId.reset();
    target.countryCode.reset();
    // An integer text is normalised, so "0099" and "99" lead to the same profile id and compare
    // equal.
    EXPECT_EQ(candidateFromTarget("0099", target)->profileId, "99");
    EXPECT_EQ(candidateFromTarget("99", target)->countryCode, "US");
    // A text that is no integer stays as it is.
    EXPECT_EQ(candidateFromTarget("abc|1", target)->profileId, "abc|1");

    // Without a stored code, and with no country in the group or node name, there is no candidate
    // at all.
    target.groupName = "Proxy";
    target.proxyName = "Node 9";
    EXPECT_EQ(candidateFromTarget("99", target), std::nullopt);
}

TEST(SmartProxyEngineCandidates, ProbePassTakesCurrentThenItsCountry) {
    const SmartProxyCandidate current = candidate("HK-0");
    // The list has four other HK entries in total, of which the pass takes HK-1 and HK-2 in list
    // order. With current that makes three, so HK-3 and HK-4 are left out. JP-1 is passed over for
    // its country.
    const QList<SmartProxyCandidate> five{candidate("HK-1"), candidate("JP-1", "JP"),
                                          current,           candidate("HK-2"),
                                          candidate("HK-3"), candidate("HK-4")};
    EXPECT_EQ(selectSmartProxyProbeCandidates(five, current),
              (QList<SmartProxyCandidate>{current, candidate("HK-1"), candidate("HK-2")}));
    // current in the list is not taken twice.
    EXPECT_EQ(selectSmartProxyProbeCandidates({current, candidate("HK-1")}, current),
              (QList<SmartProxyCandidate>{current, candidate("HK-1")}));
    // The current candidate is probed even when the list does not contain it, and nodes of another
    // country do not fill the free places.
    EXPECT_EQ(selectSmartProxyProbeCandidates({candidate("JP-1", "JP")}, current),
              QList<SmartProxyCandidate>{current});
    // Exact codes only.
    EXPECT_EQ(selectSmartProxyProbeCandidates({candidate("HK-1", "hk")}, current),
              QList<SmartProxyCandidate>{current});
}

TEST(SmartProxyEngineCandidates, IdentityIsTheFiveFieldsNotTheJoinedText) {
    // Both join to "1|A|B|C|HK|".
    const SmartProxyCandidate a{"1", "A|B", "C", "HK", std::nullopt};
    const SmartProxyCandidate b{"1", "A", "B|C", "HK", std::nullopt};
    EXPECT_EQ(a.id(), b.id());
    EXPECT_EQ(a.id(), "1|A|B|C|HK|");
    EXPECT_NE(a, b);
    // Duplicates are found by comparing fields. A comparison by id() would take b for a and drop
    // it from the pass.
    EXPECT_EQ(selectSmartProxyProbeCandidates({b}, a), (QList<SmartProxyCandidate>{a, b}));
    // A provider holding a null string is still a set value, so it differs from an unset one.
    const SmartProxyCandidate provider{"1", "A", "B|C", "HK", QString()};
    EXPECT_NE(b, provider);
}

TEST(SmartProxyEngineCandidates, FailoverTargetsOfTheCountryFirst) {
    const auto target = [](const QString& proxy, std::optional<QString> code,
                           std::optional<qint64> profile) {
        BeginnerProxyTarget t;
        t.groupName = "G";
        t.proxyName = proxy;
        t.countryCode = std::move(code);
        t.profileId = profile;
        return t;
    };
    // HK-2 is the one entry without a profile id, and it is missing from the result. HK-1 and HK-3
    // have no stored code and count as HK by name; x counts through its stored "hk" alone. Within
    // each half the input order stays, giving HK-1, x, HK-3 and then JP-1, Node.
    const QList<BeginnerProxyTarget> targets{target("JP-1", std::nullopt, 1),
                                             target("HK-1", std::nullopt, 2),
                                             target("HK-2", QString("HK"), std::nullopt),
                                             target("x", QString("hk"), 3),
                                             target("Node", std::nullopt, 4),
                                             target("HK-3", std::nullopt, 5)};
    QStringList order;
    for (const BeginnerProxyTarget& t : orderFailoverTargets("hk", targets))
        order << t.proxyName;
    EXPECT_EQ(order, (QStringList{"HK-1", "x", "HK-3", "JP-1", "Node"}));
}

// Times are offsets from one fixed base, so equal seconds give equal timestamps and the result
// does not depend on the clock.
SmartProxyProbeSample sampleAt(const SmartProxyCandidate& c, qint64 seconds, qint64 delay,
                               const QString& url = "https://a.example") {
    return SmartProxyProbeSample::delay(c, QDateTime::fromSecsSinceEpoch(1767225600 + seconds),
                                        delay, SmartProxyProbeEventType::backgroundProbe, url);
}

TEST(SmartProxyEngineMerge, EachProbeOnceOldestFirst) {
    const SmartProxyCandidate a = candidate("HK-1");
    const SmartProxyCandidate b = candidate("HK-2");
    // Same candidate, second and delay as the first sample but another URL and outcome: neither
    // difference makes it a separate probe.
    SmartProxyProbeSample laterCopy = sampleAt(a, 5, 80, "https://b.example");
    laterCopy.success = false;
    // Five samples go in. Once the copy has taken the first place, the seconds run 5, 1, 3, 3;
    // sorting by time gives 1, 3, 3, 5. The sort must be stable, or the two samples of second 3
    // could swap.
    const QList<SmartProxyProbeSample> merged =
        mergeSmartProxySamples({sampleAt(a, 5, 80), sampleAt(b, 1, 90), sampleAt(a, 3, 70),
                                laterCopy, sampleAt(b, 3, 60)});
    // The copy replaces the first in its place; a and b at second 3 keep their order.
    ASSERT_EQ(merged.size(), 4);
    EXPECT_EQ(merged[0], sampleAt(b, 1, 90));
    EXPECT_EQ(merged[1], sampleAt(a, 3, 70));
    EXPECT_EQ(merged[2], sampleAt(b, 3, 60));
    EXPECT_EQ(merged[3], laterCopy);
}

TEST(SmartProxyEngineMerge, SamplesAreWholeSecondsAndZeroFails) {
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1767225600789);
    // A delay of 0 is recorded as a failure with a reason, not as a very fast answer; 1 below is
    // the smallest delay tested as a success.
    const SmartProxyProbeSample zero = SmartProxyProbeSample::delay(
        candidate("HK-1"), at, 0, SmartProxyProbeEventType::manualTest);
    // The 789 ms are cut off, not rounded up to the next second.
    EXPECT_EQ(zero.createdAt.toMSecsSinceEpoch(), 1767225600000);
    EXPECT_FALSE(zero.success);
    EXPECT_EQ(zero.failureReason, "timeout");
    const SmartProxyProbeSample one = SmartProxyProbeSample::delay(
        candidate("HK-1"), at, 1, SmartProxyProbeEventType::manualTest);
    EXPECT_TRUE(one.success);
    EXPECT_EQ(one.failureReason, std::nullopt);
    // A switch marker goes through the same sample type. It counts as a success but has no delay,
    // so code that reads delays must allow for an unset value.
    const SmartProxyProbeSample marker =
        SmartProxyProbeSample::switchMarker(candidate("HK-1"), at, "fastFailover");
    EXPECT_EQ(marker.createdAt.toMSecsSinceEpoch(), 1767225600000);
    EXPECT_TRUE(marker.success);
    EXPECT_EQ(marker.delayMs, std::nullopt);
    EXPECT_EQ(marker.eventType, SmartProxyProbeEventType::switchEvent);
    // Taken 300 ms apart within one second: one probe.
    EXPECT_EQ(mergeSmartProxySamples(
                  {SmartProxyProbeSample::delay(candidate("HK-1"), at, 1,
                                                SmartProxyProbeEventType::manualTest),
                   SmartProxyProbeSample::delay(candidate("HK-1"), at.addMSecs(-300), 1,
                                                SmartProxyProbeEventType::manualTest)})
                  .size(),
              1);
}

}  // namespace
}  // namespace ostrune::test
