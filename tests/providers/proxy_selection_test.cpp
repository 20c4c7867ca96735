// Proxy selection over the core's groups and the current profile's choices: the stored choice,
// the member in use, the node a nested group resolves to, its latency and the card text.
#include "providers/proxy_selection.h"

#include <gtest/gtest.h>

#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "providers_test_support.h"

using namespace ostrune;

namespace {

// Three distinct URLs let a test tell from the latency alone which one was used: SG has 120 under
// the first, JP has 80 under the second and 95 under the third.
const QString autoUrl = QStringLiteral("https://auto.test/");
const QString callerUrl = QStringLiteral("https://caller.test/");
const QString appUrl = QStringLiteral("https://app.test/");

// The member carries no selection of its own, even when its type is a group type. Resolving a
// nested group therefore has to look it up by name among the groups.
Proxy member(const QString& name, const QString& type = QStringLiteral("Vmess")) {
    return Proxy{name, type, std::nullopt};
}

// An unset now and an empty one are different inputs, and the fixture uses both.
Group groupOf(const QString& name, GroupType type, QList<Proxy> all, std::optional<QString> now,
              std::optional<QString> testUrl = std::nullopt) {
    Group g;
    g.name = name;
    g.type = type;
    g.all = std::move(all);
    g.now = std::move(now);
    g.testUrl = std::move(testUrl);
    return g;
}

struct ProxySelectionTest : ::testing::Test {
    QList<Group> groups = {
        // The stored choice "Auto" beats the core's "HK".
        groupOf("Proxy", GroupType::Selector, {member("Auto", "URLTest"), member("HK")},
                QStringLiteral("HK")),
        // Computed by the core, which reports no member yet: the stored choice stands in.
        groupOf("Auto", GroupType::URLTest, {member("JP"), member("SG")}, QString(), autoUrl),
        groupOf("Fallback", GroupType::Fallback, {member("JP")}, QStringLiteral("JP")),
        groupOf("Outer", GroupType::Selector, {member("Fallback", "Fallback")},
                QStringLiteral("Fallback")),
        groupOf("Empty", GroupType::Selector, {member("JP")}, std::nullopt),
    };
    // "Gone" has a stored choice but no reported group, which separates what is stored from what
    // is in use.
    QMap<QString, QString> selected = {{"Proxy", "Auto"}, {"Auto", "SG"}, {"Gone", "JP"}};
    // The outer key is the test URL, the inner one the node name. The 1 for "Fallback" is a trap:
    // a lookup that stops at the nested group would return it instead of JP's 95.
    DelayMap delays = {{autoUrl, {{"SG", 120}}},
                       {callerUrl, {{"JP", 80}}},
                       {appUrl, {{"JP", 95}, {"Fallback", 1}}}};

    std::unique_ptr<rx::Container> make() {
        AppSettingProps app;
        // The blanks around the URL make the latency lookups miss unless the setting is trimmed
        // first, since the table's key has none.
        app.testUrl = " " + appUrl + " ";
        return std::make_unique<rx::Container>(
            std::vector<rx::Override>{groupsProvider.overrideWithState(groups),
                                      selectedMapProvider.overrideWithState(selected),
                                      delayDataSourceProvider.overrideWithState(delays),
                                      appSettingProvider.overrideWithState(app)});
    }
};

// A stored choice wins over the core's report, and the core's member is used where nothing is
// stored. A reported group with neither gives an empty string, while an unreported one gives no
// value.
TEST_F(ProxySelectionTest, ChoiceAndMemberInUse) {
    const auto container = make();
    struct Row {
        QString group;
        std::optional<QString> stored;
        std::optional<QString> inUse;
    };
    const std::vector<Row> rows = {
        {"Gone", QStringLiteral("JP"), std::nullopt},          // not reported by the core
        {"Auto", QStringLiteral("SG"), QStringLiteral("SG")},  // empty now: the stored choice
        {"Proxy", QStringLiteral("Auto"), QStringLiteral("Auto")},
        {"Fallback", std::nullopt, QStringLiteral("JP")},
        {"Empty", std::nullopt, QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.group.toStdString());
        EXPECT_EQ(container->read(proxyNameProvider(row.group)), row.stored);
        EXPECT_EQ(container->read(selectedProxyNameProvider(row.group)), row.inUse);
    }
}

TEST_F(ProxySelectionTest, DelaysOfNodesAndNestedGroupsUnderTheirTestUrls) {
    const auto container = make();
    struct Row {
        QString name;
        std::optional<QString> testUrl;
        std::optional<qint64> delay;
    };
    // A blank URL counts as none and falls back to the setting. An unknown one is used as given,
    // so SG has no latency there although another URL has one for it.
    const std::vector<Row> rows = {
        // Proxy -> Auto -> SG, measured with Auto's own URL before the caller's.
        {"Proxy", callerUrl, 120},
        // Outer -> Fallback -> JP: no group URL, so the caller's, else the setting's.
        {"Outer", callerUrl, 80},
        {"Outer", std::nullopt, 95},
        {"Outer", QStringLiteral("   "), 95},
        {"HK", std::nullopt, std::nullopt},
        {"SG", QStringLiteral("https://unknown.test/"), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE((row.name + " " + row.testUrl.value_or("none")).toStdString());
        EXPECT_EQ(container->read(delayProvider({row.name, row.testUrl})), row.delay);
    }
    // Starting from "Proxy", the chain runs through Auto to SG and brings along the URL of Auto,
    // the only group in this fixture that has one.
    EXPECT_EQ(container->read(realSelectedProxyStateProvider("Proxy")),
              (SelectedProxyState{"SG", true, autoUrl}));
    EXPECT_EQ(container->read(realTestUrlProvider(QStringLiteral(" x "))), "x");
}

// Outer resolves to JP under the setting's URL, so only that entry of the table may wake its
// reader.
TEST_F(ProxySelectionTest, TheLatencyOfOneEntryWakesOnlyItsReaders) {
    const auto container = make();
    test::Told outer(*container, delayProvider({"Outer", std::nullopt}));
    const auto table = container->read(delayDataSourceProvider.notifier());
    // Same URL but another node: the table changes while Outer's latency stays 95.
    table->setDelay(Delay{QStringLiteral("SG"), appUrl, 33});
    EXPECT_EQ(outer.count(), 0);
    table->setDelay(Delay{QStringLiteral("JP"), appUrl, 44});
    EXPECT_EQ(outer.count(), 1);
    EXPECT_EQ(container->read(delayProvider({"Outer", std::nullopt})), 44);
}

TEST_F(ProxySelectionTest, CardDescriptions) {
    const auto container = make();
    struct Row {
        Proxy proxy;
        QString desc;
    };
    // The text in brackets is the end of the chain, so Proxy shows SG and not its direct choice
    // Auto. Empty has nothing in use and shows its own name, and a group the core does not report
    // shows the bare type.
    const std::vector<Row> rows = {
        {member("HK", "Shadowsocks"), "Shadowsocks"},
        {member("Proxy", "Selector"), "Selector(SG)"},
        {member("Empty", "Selector"), "Selector(Empty)"},
        {member("Absent", "Selector"), "Selector"},
        // A node that merely shares a group's name keeps its type.
        {member("Auto", "Trojan"), "Trojan"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.proxy.name.toStdString());
        EXPECT_EQ(container->read(proxyDescProvider(row.proxy)), row.desc);
    }
}

// Both a blank argument and a missing one fall through to the setting, whose two blanks must come
// back trimmed to an empty string.
TEST(RealTestUrlTest, BlankArgumentAndBlankSettingGiveEmpty) {
    AppSettingProps app;
    app.testUrl = QStringLiteral("  ");
    rx::Container container({appSettingProvider.overrideWithState(app)});
    EXPECT_EQ(container.read(realTestUrlProvider(QStringLiteral(" "))), QString());
    EXPECT_EQ(container.read(realTestUrlProvider(std::nullopt)), QString());
}

}  // namespace
