// The beginner home's rules as tables: module lists, spans, columns, the mode cards' texts, the
// lane tiles' status rows and the recommendation address rule.
#include <gtest/gtest.h>

#include "custom/beginner/home_rules.h"

namespace ostrune::test {
namespace {

using namespace beginner;
using M = BeginnerHomeModule;

// One row of the normalization table: stored goes in and shown is the exact ordered list expected
// back. All rows share the same EXPECT lines, so what is the text that tells in a failure which
// row broke.
struct NormalizeCase {
    const char* what;
    QList<M> stored;
    QList<M> shown;
};

// The rows fix the rules by their results. An empty list, or one holding modePanel, gives the
// defaults whatever else it holds. customMode is dropped, a repeated module keeps its first place,
// and trafficUsage goes last when absent. With detection, speed and traffic stored in that order,
// traffic moves ahead of speed, while traffic already ahead of detection stays where it is.
TEST(BeginnerHomeRulesModules, NormalizationCleansStoredLists) {
    const QList<M> defaults = BeginnerHomeProps::defaultModules();
    const NormalizeCase cases[] = {
        {"empty", {}, defaults},
        {"modePanel anywhere", {M::networkSpeed, M::modePanel}, defaults},
        {"only customMode", {M::customMode}, {M::trafficUsage}},
        {"detection before speed",
         {M::networkDetection, M::networkSpeed, M::trafficUsage},
         {M::networkDetection, M::trafficUsage, M::networkSpeed}},
        {"traffic before detection",
         {M::trafficUsage, M::networkDetection},
         {M::trafficUsage, M::networkDetection}},
        {"duplicates at their second place",
         {M::deepMode, M::dailyMode, M::deepMode, M::trafficUsage, M::dailyMode},
         {M::deepMode, M::dailyMode, M::trafficUsage}},
        {"traffic missing goes last",
         {M::networkSpeed, M::dailyMode},
         {M::networkSpeed, M::dailyMode, M::trafficUsage}},
    };
    for (const NormalizeCase& c : cases) {
        const QList<M> shown = normalizeBeginnerModules(c.stored);
        // The first two rows hand the default list back to the function as well, so the defaults
        // must themselves obey the ordering rules or the second check fails.
        EXPECT_EQ(shown, c.shown) << c.what;
        // Showing the result again changes nothing, so a cleaned list is written only once.
        EXPECT_EQ(normalizeBeginnerModules(shown), shown) << c.what;
    }
}

TEST(BeginnerHomeRulesModules, SpansAndTheAddableList) {
    // The first number is a width in columns. In the 12-column layout the two mode cards fill a
    // row (6 + 6), and so do speed and detection (8 + 4). The second value is optional and set for
    // the mode cards alone.
    EXPECT_EQ(beginnerModuleSpan(M::dailyMode), (BeginnerModuleSpan{6, 4}));
    EXPECT_EQ(beginnerModuleSpan(M::deepMode), (BeginnerModuleSpan{6, 4}));
    EXPECT_EQ(beginnerModuleSpan(M::networkSpeed), (BeginnerModuleSpan{8, std::nullopt}));
    EXPECT_EQ(beginnerModuleSpan(M::networkDetection), (BeginnerModuleSpan{4, std::nullopt}));
    EXPECT_EQ(beginnerModuleSpan(M::trafficUsage), (BeginnerModuleSpan{4, std::nullopt}));
    // These two modules have no span at all, which is an empty optional and not a zero width, so a
    // caller must test the result before reading it.
    EXPECT_EQ(beginnerModuleSpan(M::modePanel), std::nullopt);
    EXPECT_EQ(beginnerModuleSpan(M::customMode), std::nullopt);

    // The addable list is the placeable modules less those given, in a fixed order. In the last
    // call the input runs detection, traffic, daily, yet the answer is still deep before speed.
    // modePanel and customMode are not offered even though they are absent from the input.
    EXPECT_TRUE(addableBeginnerModules(BeginnerHomeProps::defaultModules()).isEmpty());
    EXPECT_EQ(addableBeginnerModules({M::trafficUsage}),
              (QList<M>{M::dailyMode, M::deepMode, M::networkSpeed, M::networkDetection}));
    EXPECT_EQ(addableBeginnerModules({M::networkDetection, M::trafficUsage, M::dailyMode}),
              (QList<M>{M::deepMode, M::networkSpeed}));
}

TEST(BeginnerHomeRulesLayout, ColumnsFollowTheWidthAndSpacingOnlyShrinks) {
    EXPECT_EQ(beginnerHomeColumns(0), 8);
    // The limit is inclusive and the width is not rounded first: 759.9 still gives 8 columns and
    // 760 gives 12.
    EXPECT_EQ(beginnerHomeColumns(759.9), 8);
    EXPECT_EQ(beginnerHomeColumns(760), 12);
    EXPECT_EQ(beginnerHomeColumns(1180), 12);
    EXPECT_DOUBLE_EQ(beginnerHomeSpacing(1.0), 11);
    // 9.9 is 11 × 0.9, not 11 × 0.8 = 8.8, so the spacing shrinks less than the scale does. Above
    // 1.0 it stays at 11.
    EXPECT_DOUBLE_EQ(beginnerHomeSpacing(0.8), 9.9);
    EXPECT_DOUBLE_EQ(beginnerHomeSpacing(1.2), 11);
}

// Sets the group and node names alone; a test that needs a country code has to fill it in itself.
// The names go through UTF-8 because some of them are Chinese.
BeginnerProxyTarget target(const char* group, const char* node) {
    return BeginnerProxyTarget{.groupName = QString::fromUtf8(group),
                               .proxyName = QString::fromUtf8(node)};
}

TEST(BeginnerHomeRulesModeCard, TextsAndButtonsFollowTheModeTheLockAndTheTarget) {
    const auto hk = target("香港节点", "HK-A1");
    // The operation carries the mode it belongs to, which is how a card tells its own test from
    // the other card's.
    const auto testingDaily = BeginnerHomeOperation::testing(BeginnerHomeMode::daily);

    // Daily in force.
    ModeCardTexts daily = modeCardTexts(BeginnerHomeMode::daily, true, std::nullopt, false, hk);
    EXPECT_EQ(daily.name, QStringLiteral("日常代理"));
    EXPECT_EQ(daily.badge, QStringLiteral("已生效"));
    EXPECT_EQ(daily.actionLabel, QStringLiteral("正在使用日常代理"));
    EXPECT_EQ(daily.targetLine, QStringLiteral("香港节点 · HK-A1"));
    // Being in force does not turn the main button off, although its label then says the mode is
    // in use.
    EXPECT_TRUE(daily.enabled && daily.testEnabled && !daily.running);
    const ModeCardTexts deep =
        modeCardTexts(BeginnerHomeMode::deep, false, std::nullopt, false, hk);
    EXPECT_EQ(deep.badge, QStringLiteral("待选择"));
    EXPECT_EQ(deep.actionLabel, QStringLiteral("启用深度代理"));
    EXPECT_EQ(deep.description, QStringLiteral("适合 App 不走代理或需要虚拟网卡接管的场景。"));

    // No target: the test button alone is off.
    const ModeCardTexts none =
        modeCardTexts(BeginnerHomeMode::daily, false, std::nullopt, false, std::nullopt);
    EXPECT_EQ(none.targetLine, QStringLiteral("未选择节点"));
    EXPECT_TRUE(none.enabled);
    EXPECT_FALSE(none.testEnabled);

    // A daily test holds the lock: its label on the daily card only, every button off.
    daily = modeCardTexts(BeginnerHomeMode::daily, true, testingDaily, false, hk);
    EXPECT_TRUE(daily.running);
    // Compared with the operation's own label, so the card has to show whatever text the operation
    // carries.
    EXPECT_EQ(daily.actionLabel, testingDaily.label);
    EXPECT_FALSE(daily.enabled || daily.testEnabled);
    const ModeCardTexts other =
        modeCardTexts(BeginnerHomeMode::deep, false, testingDaily, false, hk);
    // running needs an operation of this card's own mode, while the buttons go off for an
    // operation of either mode. The deep card therefore keeps its usual label but cannot be
    // pressed.
    EXPECT_FALSE(other.running);
    EXPECT_EQ(other.actionLabel, QStringLiteral("启用深度代理"));
    EXPECT_FALSE(other.enabled || other.testEnabled);

    // An enable on its way, before it takes the lock.
    const ModeCardTexts pending =
        modeCardTexts(BeginnerHomeMode::deep, false, std::nullopt, true, hk);
    // No operation exists yet, so the pending flag alone has to turn both buttons off; otherwise a
    // second press could get in before the lock is taken. running stays false because nothing
    // holds the lock.
    EXPECT_FALSE(pending.enabled || pending.testEnabled || pending.running);
}

TEST(BeginnerHomeRulesLanes, ShortTitles) {
    EXPECT_EQ(laneShortTitle(LaneScene::ai), QStringLiteral("AI"));
    EXPECT_EQ(laneShortTitle(LaneScene::streaming), QStringLiteral("流媒体"));
    EXPECT_EQ(laneShortTitle(LaneScene::direct), QStringLiteral("国内直连"));
}

// The row's last number is 2 for the one text with a line break and 1 for the others.
struct StatusCase {
    const char* what;
    LaneStatusInput input;
    LaneStatusRow row;
};

TEST(BeginnerHomeRulesLanes, StatusRows) {
    using C = LaneStatusColor;
    // Builds the input of a switched-on lane. An omitted country or latency stays empty, which
    // means unknown and differs from an empty code or a latency of -1.
    const auto on = [](LaneScene scene, std::optional<QString> exit,
                       std::optional<QString> code = std::nullopt,
                       std::optional<qint64> latency = std::nullopt) {
        return LaneStatusInput{.scene = scene,
                               .on = true,
                               .exit = std::move(exit),
                               .countryCode = std::move(code),
                               .latency = latency};
    };
    // Busy, no node and a valid exit are all set at once, so only the order of the checks can
    // decide the row.
    LaneStatusInput busyOn = on(LaneScene::ai, QStringLiteral("US-1"), QStringLiteral("us"), 80);
    busyOn.busy = true;
    busyOn.noNode = true;
    // For a node exit the code is upper-cased and gets its flag, and the latency reads 80ms for
    // 80, 未测 when empty and Timeout for -1, all in the same colour kind. DIRECT is read by scene:
    // normal for the direct lane, a fallback for a lane that wants a node.
    const StatusCase cases[] = {
        {"busy wins over everything", busyOn, {QStringLiteral("开启中…"), C::accent, 1}},
        {"no node",
         LaneStatusInput{.scene = LaneScene::streaming, .noNode = true},
         {QStringLiteral("⚠ 暂无可用节点\n先去日常代理测速"), C::error, 2}},
        {"exit node with a country",
         on(LaneScene::ai, QStringLiteral("US-1"), QStringLiteral("us"), 80),
         {QStringLiteral("出口:🇺🇸 US · 80ms"), C::delay, 1}},
        {"exit node without a country",
         on(LaneScene::streaming, QStringLiteral("node-7")),
         {QStringLiteral("出口:🌐 出口 · 未测"), C::delay, 1}},
        {"empty code counts as none",
         on(LaneScene::ai, QStringLiteral("x"), QString(), -1),
         {QStringLiteral("出口:🌐 出口 · Timeout"), C::delay, 1}},
        {"no exit", on(LaneScene::ai, std::nullopt), {QStringLiteral("未生效"), C::inkMuted, 1}},
        {"REJECT",
         on(LaneScene::ai, QStringLiteral("REJECT")),
         {QStringLiteral("出口不可用"), C::inkMuted, 1}},
        {"DIRECT for the direct lane",
         on(LaneScene::direct, QStringLiteral("DIRECT")),
         {QStringLiteral("直连"), C::inkMuted, 1}},
        {"DIRECT for a node lane",
         on(LaneScene::streaming, QStringLiteral("DIRECT")),
         {QStringLiteral("已降级直连"), C::inkMuted, 1}},
        {"off",
         LaneStatusInput{.scene = LaneScene::ai},
         {QStringLiteral("ChatGPT·Claude 等更稳"), C::inkMutedFaded, 1}},
        {"off direct",
         LaneStatusInput{.scene = LaneScene::direct},
         {QStringLiteral("国内站·网银 更快更稳"), C::inkMutedFaded, 1}},
    };
    for (const StatusCase& c : cases)
        EXPECT_EQ(laneStatusRow(c.input), c.row)
            << c.what << " " << laneStatusRow(c.input).text.toStdString();
}

TEST(BeginnerHomeRulesLanes, ExitCountryCode) {
    BeginnerProxyTarget stored = target("g", "node-7");
    stored.countryCode = QStringLiteral("JP");
    // The exits in these three checks are settled first: without an exit node there is no country,
    // even though the stored target has one.
    EXPECT_EQ(laneExitCountryCode(std::nullopt, stored), std::nullopt);
    EXPECT_EQ(laneExitCountryCode(QStringLiteral("DIRECT"), stored), std::nullopt);
    EXPECT_EQ(laneExitCountryCode(QStringLiteral("COMPATIBLE"), stored), std::nullopt);
    // The stored node is node-7, so its JP plays no part here; HK comes from the exit's name.
    EXPECT_EQ(laneExitCountryCode(QStringLiteral("香港 01"), stored), QStringLiteral("HK"));
    // Nothing to infer from the name: the stored node's country, but only for that node.
    EXPECT_EQ(laneExitCountryCode(QStringLiteral("node-7"), stored), QStringLiteral("JP"));
    EXPECT_EQ(laneExitCountryCode(QStringLiteral("node-8"), stored), std::nullopt);
}

TEST(BeginnerHomeRulesRecommendations, AddressRuleTakesWhatOpeningALinkTakes) {
    const QString invalid = QStringLiteral("请输入有效网址");
    struct UrlCase {
        const char* url;
        bool ok;
    };
    const UrlCase cases[] = {
        {"https://example.com/path?a=1", true},
        {"http://example.com", true},
        {"  https://example.com  ", true},
        {"HTTPS://Example.com", true},
        {"example.com", false},
        {"ftp://example.com/file", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://", false},
        {"https:///path", false},
        {"", false},
        {"   ", false},
    };
    for (const UrlCase& c : cases) {
        const QString url = QString::fromUtf8(c.url);
        EXPECT_EQ(isOpenableRecommendationUrl(url), c.ok) << c.url;
        // The error text must agree with the check above for each row; a blank address gets the
        // same message as a malformed one.
        EXPECT_EQ(recommendationUrlError(url), c.ok ? std::nullopt : std::optional(invalid))
            << c.url;
    }
    EXPECT_EQ(recommendationNameError(QStringLiteral("   ")), QStringLiteral("请输入名称"));
    EXPECT_EQ(recommendationNameError(QStringLiteral(" A ")), std::nullopt);
    // Tabs and line breaks are trimmed as well as spaces, in all three fields, so the item holds
    // the form that the checks above accept.
    EXPECT_EQ(trimmedRecommendation(QStringLiteral(" 名 "), QStringLiteral(" https://a.example "),
                                    QStringLiteral("\t备注\n")),
              (RecommendationItem{QStringLiteral("名"), QStringLiteral("https://a.example"),
                                  QStringLiteral("备注")}));
}

}  // namespace
}  // namespace ostrune::test
