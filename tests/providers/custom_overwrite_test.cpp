// The names of a profile's custom overwrite from the core's parse and the stored groups, the
// editors' checks on them, and the group and rule being edited, which live only in the
// editor's child scope.
#include "providers/custom_overwrite.h"

#include <gtest/gtest.h>

#include <memory>

#include "../database/store_fixture.h"
#include "common/error_text.h"
#include "providers/database_lists.h"
#include "providers/profile_state.h"
#include "providers/services.h"
#include "providers_test_support.h"
#include "wait_until.h"

using namespace ostrune;

namespace {

constexpr qint64 kProfile = 7;

// A profile whose custom group "Mine" is stored and whose parse the test hands in.
struct CustomOverwriteDateTest : test::StoreTest {
    // The test decides when and how the parse ends by completing this, which lets it look at the
    // state before, during and after a load.
    Completer<ClashConfig> parse;
    std::unique_ptr<rx::Container> container;

    CustomOverwriteDateTest() {
        open();
        const ProxyGroup mine = test::makeGroup(1, QStringLiteral("Mine"), kProfile,
                                                QList<QString>{QStringLiteral("DIRECT")});
        test::runTask(db->proxyGroups.put(ProxyGroupsCompanionExt::toCompanion(mine)));
        // The override reads parse each time the provider is built, not once at set-up. A replaced
        // completer is therefore picked up after an invalidation.
        container = std::make_unique<rx::Container>(
            std::vector<rx::Override>{databaseProvider.overrideWithValue(db.get()),
                                      clashConfigProvider(kProfile).overrideWith(
                                          [this](rx::Ref&) { return parse.future(); })});
    }
    // The container goes first, because its overrides point at the database and at this fixture.
    // The turn is then run to its end, and a parse no test answered is completed so that its
    // future does not stay open.
    ~CustomOverwriteDateTest() override {
        container.reset();
        test::endOfTurn();
        if (!parse.isCompleted())
            parse.complete(ClashConfig{});
    }

    // The proxy named DIRECT repeats a built-in target on purpose, and CoreAuto is a group known
    // only to the core, unlike the stored "Mine".
    static ClashConfig parsed() {
        ClashConfig config;
        config.proxies = {Proxy{"HK", "Trojan", std::nullopt},
                          Proxy{"DIRECT", "Direct", std::nullopt},
                          Proxy{"JP", "Vmess", std::nullopt}};
        ProxyGroup coreGroup;
        coreGroup.name = QStringLiteral("CoreAuto");
        config.proxyGroups = {coreGroup};
        config.proxyProviders = {QStringLiteral("airport")};
        config.subRules = {QStringLiteral("streaming")};
        return config;
    }
    // A new parse of the profile, answered by the test.
    void parseAgain() {
        // The new completer must be in place before the invalidation; a rebuild in the other order
        // could take the future of the old parse, which may already be complete.
        parse = Completer<ClashConfig>();
        container->invalidate(clashConfigProvider(kProfile));
    }
    CustomOverwriteDate date() { return container->read(customOverwriteDateProvider(kProfile)); }
    // Asks whether a group with these members and providers is valid; the name "Edited" belongs to
    // no stored group.
    bool groupValid(const QList<QString>& proxies, const QList<QString>& use = {}) {
        ProxyGroup group;
        group.name = QStringLiteral("Edited");
        group.proxies = proxies;
        group.use = use;
        return container->read(customOverwriteGroupIsValidProvider({kProfile, group}));
    }
};

TEST_F(CustomOverwriteDateTest, NamesFromTheParseAndTheStoredGroupsThroughLoadsAndFailures) {
    // Keeps the record alive while the parse and the groups arrive.
    test::Told keep(*container, customOverwriteDateProvider(kProfile));
    // The stored groups arrive from the database later than the first read, so the checks wait
    // until "Mine" is there.
    ASSERT_TRUE(test::waitUntil([&] { return !date().proxyGroups.isEmpty(); }));

    // Before the first parse only the built-in targets and the own groups exist.
    EXPECT_EQ(date().ruleTargets, QList<QString>({"DIRECT", "REJECT", "Mine"}));
    // HK is known only from a parse, so it is refused now and accepted further down once the parse
    // is complete.
    EXPECT_FALSE(groupValid({"HK"}));
    EXPECT_TRUE(groupValid({"DIRECT", "REJECT", "Mine"}));
    EXPECT_TRUE(groupValid({}));

    parse.complete(parsed());
    // Read straight after the completion, with no wait in between: the names must be up to date by
    // the next read. The copy is kept to compare with later states.
    const CustomOverwriteDate good = date();
    // A proxy named DIRECT adds no second entry; the core's own groups are no targets.
    EXPECT_EQ(good.ruleTargets, QList<QString>({"DIRECT", "REJECT", "HK", "JP", "Mine"}));
    EXPECT_EQ(good.proxyProviders, QSet<QString>({"airport"}));
    EXPECT_EQ(good.subRules, QSet<QString>({"streaming"}));
    EXPECT_TRUE(groupValid({"HK", "Mine"}, {"airport"}));
    // Each refusal has one cause: CoreAuto exists in the parse but not among the stored groups,
    // and "other" is no provider although HK is a valid member.
    EXPECT_FALSE(groupValid({"CoreAuto"}));
    EXPECT_FALSE(groupValid({"HK"}, {"other"}));

    // Loading again and then failing keeps the names of the last good parse.
    parseAgain();
    // The new parse is unanswered here, so this covers the loading state; the comparison after
    // completeError covers the failed one.
    EXPECT_EQ(date(), good);
    parse.completeError(std::make_exception_ptr(std::runtime_error("yaml: line 3")));
    EXPECT_EQ(date(), good);
    EXPECT_TRUE(groupValid({"HK"}));
}

// Three listeners watch a proxy, a built-in target and a provider, so a change to one name shows
// whether the others are disturbed.
TEST_F(CustomOverwriteDateTest, EachCheckIsToldOnlyWhenItsAnswerFlips) {
    const VM2<qint64, std::optional<QString>> hk{kProfile, QStringLiteral("HK")};
    test::Told target(*container, customOverwriteTargetIsValidProvider(hk));
    test::Told direct(*container,
                      customOverwriteTargetIsValidProvider({kProfile, QStringLiteral("DIRECT")}));
    test::Told provider(*container, customOverwriteProxyProviderIsValidProvider(
                                        {kProfile, QStringLiteral("airport")}));
    ASSERT_TRUE(test::waitUntil([&] { return !date().proxyGroups.isEmpty(); }));
    EXPECT_FALSE(container->read(customOverwriteTargetIsValidProvider(hk)));

    // HK and airport turn from invalid to valid and are told once each. DIRECT was valid before
    // any parse, so its answer stays the same and its count is 0.
    parse.complete(parsed());
    EXPECT_TRUE(container->read(customOverwriteTargetIsValidProvider(hk)));
    EXPECT_EQ(target.count(), 1);
    EXPECT_EQ(provider.count(), 1);
    EXPECT_EQ(direct.count(), 0);

    // HK leaves the profile: only its own check hears of it.
    parseAgain();
    ClashConfig without = parsed();
    // HK is the first proxy in parsed(), so this removes it and leaves DIRECT and JP.
    without.proxies.removeFirst();
    parse.complete(without);
    EXPECT_FALSE(container->read(customOverwriteTargetIsValidProvider(hk)));
    // The second notification is the flip back to invalid. The provider's count stays at 1 because
    // airport remains valid through the reload.
    EXPECT_EQ(target.count(), 2);
    EXPECT_EQ(provider.count(), 1);
    EXPECT_EQ(direct.count(), 0);

    // The answers are read while the list is built, after HK has gone. A missing name is invalid
    // but an empty list is valid, and one unknown entry, here "x", makes the whole list invalid.
    const std::vector<std::pair<const char*, bool>> checks = {
        {"no target name",
         container->read(customOverwriteTargetIsValidProvider({kProfile, std::nullopt}))},
        {"no provider name",
         container->read(customOverwriteProxyProviderIsValidProvider({kProfile, std::nullopt}))},
        {"no providers used", container->read(customOverwriteUseIsValidProvider({kProfile, {}}))},
        {"providers used", container->read(customOverwriteUseIsValidProvider(
                               {kProfile, {QStringLiteral("airport"), QStringLiteral("x")}}))},
        {"no members", container->read(customOverwriteProxiesIsValidProvider({kProfile, {}}))},
        {"members", container->read(customOverwriteProxiesIsValidProvider(
                        {kProfile, {QStringLiteral("JP"), QStringLiteral("Mine")}}))},
    };
    // Matched to the checks by position, so a new check needs its answer at the same place here.
    const std::vector<bool> expected = {false, false, true, false, true, true};
    for (std::size_t i = 0; i < checks.size(); ++i)
        EXPECT_EQ(checks[i].second, expected[i]) << checks[i].first;
}

ProxyGroup groupNamed(const QString& name) {
    ProxyGroup g;
    g.name = name;
    return g;
}

TEST(EditorProvidersTest, WithoutAnEditorScopeTheyFailWithTheirTexts) {
    rx::Container container;
    // Runs a read and returns the text of whatever it throws. A read that succeeds returns "no
    // failure", which matches neither expected text.
    const auto failure = [](auto&& read) {
        try {
            read();
        } catch (...) {
            return errorText(std::current_exception());
        }
        return QStringLiteral("no failure");
    };
    EXPECT_EQ(failure([&] { container.read(proxyGroupProvider); }),
              "Initialization proxyGroupProvider error");
    EXPECT_EQ(failure([&] { container.read(ruleProvider); }), "Initialization RuleProvider error");
}

TEST(EditorProvidersTest, EachScopeHoldsItsOwnRecordAndAnEqualUpdateIsSilent) {
    rx::Container root;
    // Both scopes hang under the same root and override the same provider, so each holds a
    // separate group. The root is declared first and so outlives its children.
    rx::Container first(root, {proxyGroupProvider.overrideWithState(groupNamed("A"))});
    rx::Container second(root, {proxyGroupProvider.overrideWithState(groupNamed("B"))});
    test::Told told(first, proxyGroupProvider);
    const auto editor = first.read(proxyGroupProvider.notifier());

    editor->update([](ProxyGroup g) { return g; });
    // This builds a new record instead of returning the old one. It equals the state only because
    // the group has nothing set but its name, and equality by value keeps it silent.
    editor->update([](const ProxyGroup& g) { return groupNamed(g.name); });
    EXPECT_EQ(told.count(), 0);
    // The members differ now, so this is the one update that is told; "B" in the other scope must
    // stay untouched.
    editor->update([](ProxyGroup g) {
        g.proxies = QList<QString>{QStringLiteral("DIRECT")};
        return g;
    });
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(first.read(proxyGroupProvider).proxies, QList<QString>{QStringLiteral("DIRECT")});
    EXPECT_EQ(second.read(proxyGroupProvider), groupNamed("B"));

    Rule rule;
    rule.content = QStringLiteral("example.com");
    // The rule editor works the same way: its record exists only in the scope that overrides the
    // provider.
    rx::Container ruleEditor(root, {ruleProvider.overrideWithState(rule)});
    EXPECT_EQ(ruleEditor.read(ruleProvider), rule);
}

}  // namespace
