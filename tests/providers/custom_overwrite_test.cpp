// The custom-overwrite editors' records: the group and rule being edited live only in the
// editor's child scope.
#include "providers/custom_overwrite.h"

#include <gtest/gtest.h>

#include "common/error_text.h"
#include "providers_test_support.h"

using namespace ostrune;

namespace {

ProxyGroup groupNamed(const QString& name) {
    ProxyGroup g;
    g.name = name;
    return g;
}

TEST(EditorProvidersTest, WithoutAnEditorScopeTheyFailWithTheirTexts) {
    rx::Container container;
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
    rx::Container first(root, {proxyGroupProvider.overrideWithState(groupNamed("A"))});
    rx::Container second(root, {proxyGroupProvider.overrideWithState(groupNamed("B"))});
    test::Told told(first, proxyGroupProvider);
    const auto editor = first.read(proxyGroupProvider.notifier());

    editor->update([](ProxyGroup g) { return g; });
    editor->update([](const ProxyGroup& g) { return groupNamed(g.name); });
    EXPECT_EQ(told.count(), 0);
    editor->update([](ProxyGroup g) {
        g.proxies = QList<QString>{QStringLiteral("DIRECT")};
        return g;
    });
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(first.read(proxyGroupProvider).proxies, QList<QString>{QStringLiteral("DIRECT")});
    EXPECT_EQ(second.read(proxyGroupProvider), groupNamed("B"));

    Rule rule;
    rule.content = QStringLiteral("example.com");
    rx::Container ruleEditor(root, {ruleProvider.overrideWithState(rule)});
    EXPECT_EQ(ruleEditor.read(ruleProvider), rule);
}

}  // namespace
