// Overrides at start-up and child scopes that override a provider for one part of the screen.
#include <gtest/gtest.h>

#include "rx/rx.h"
#include "rx_test_support.h"

using namespace ostrune;
using test::endOfTurn;

namespace {

// Equality over both fields lets a write of an unchanged record pass without an announcement,
// which the editor test relies on.
struct Group {
    QString name;
    QList<QString> proxies;
    bool operator==(const Group&) const = default;
};

// The editor's record has no value of its own: only a scope that overrides it gives one.
class EditedGroup : public rx::Notifier<Group> {
public:
    // This runs only where no override supplies a state, so the exception marks a read outside an
    // editor scope.
    Group build() override { throw std::runtime_error("Initialization proxyGroupProvider error"); }
};

// add goes through state and set, so it starts from whatever state the container gave the
// notifier, and not from the 0 in build.
class Counter : public rx::Notifier<int> {
public:
    int build() override { return 0; }
    void add() { set(state() + 1); }
};

TEST(Scope, StartValuesReplaceOnlyTheFirstState) {
    rx::NotifierProvider<Counter> counterProvider("counterProvider", {rx::autoDispose});
    rx::Provider<int> versionProvider("versionProvider", [](rx::Ref&) { return 0; });
    // overrideWithState changes what the notifier starts from and leaves its class in use.
    // overrideWithValue stands in for the whole build of a plain provider, so the function
    // returning 0 has no effect here.
    rx::Container container(
        {counterProvider.overrideWithState(41), versionProvider.overrideWithValue(14)});
    EXPECT_EQ(container.read(versionProvider), 14);
    auto counter = container.read(counterProvider.notifier());
    counter->add();  // the notifier class and its operations stay
    EXPECT_EQ(container.read(counterProvider), 42);
    endOfTurn();  // disposed: built again from the start value, not the last one
    EXPECT_EQ(container.read(counterProvider), 41);

    // Overrides belong to the container they were passed to. The same provider objects give their
    // own values, 0 and 0, in a container without them.
    rx::Container plain;
    EXPECT_EQ(plain.read(counterProvider), 0);
    EXPECT_EQ(plain.read(versionProvider), 0);
}

TEST(Scope, AnEditorScopeHoldsItsOwnRecord) {
    rx::NotifierProvider<EditedGroup> proxyGroupProvider("proxyGroupProvider");
    rx::Container root;
    try {
        // The exception thrown by the build comes out of the read with its message unchanged.
        root.read(proxyGroupProvider);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Initialization proxyGroupProvider error");
    }

    // Two scopes under one parent override the same provider, and each gets its own element, so an
    // edit in the first must not show in the second.
    rx::Container first(root, {proxyGroupProvider.overrideWithState(Group{"A", {}})});
    rx::Container second(root, {proxyGroupProvider.overrideWithState(Group{"B", {}})});
    QList<Group> seen;
    auto sub = first.listen(proxyGroupProvider, [&](const Group& g) { seen << g; });
    auto editor = first.read(proxyGroupProvider.notifier());
    // update passes the current record to the function and stores what comes back. Appending makes
    // it different and gives one announcement, while returning it untouched below gives none.
    editor->update([](Group g) {
        g.proxies.append("DIRECT");
        return g;
    });
    editor->update([](Group g) { return g; });  // equal: nothing

    EXPECT_EQ(seen, (QList<Group>{{"A", {"DIRECT"}}}));
    EXPECT_EQ(second.read(proxyGroupProvider), (Group{"B", {}}));
    // The scopes have not given root a value: reading there runs the throwing build again.
    EXPECT_THROW(root.read(proxyGroupProvider), std::runtime_error);
}

TEST(Scope, WhatAScopeDoesNotOverrideIsSharedWithItsParent) {
    rx::NotifierProvider<EditedGroup> proxyGroupProvider("proxyGroupProvider");
    rx::NotifierProvider<Counter> counterProvider("counterProvider", {rx::keepAlive});
    rx::Container root;
    {
        rx::Container editor(root, {proxyGroupProvider.overrideWithState(Group{"A", {}})});
        // The scope does not override the counter, so the request goes up and the element is made
        // in root, even though root has not asked for it yet.
        editor.read(counterProvider.notifier())->add();
        EXPECT_TRUE(root.exists(counterProvider));
    }
    // The count survives the end of the scope because the element lives in root and is kept alive.
    // A counter owned by the scope would read 0 here.
    EXPECT_EQ(root.read(counterProvider), 1);
}

TEST(Scope, ADerivedValueDeclaringAnOverriddenDependencyIsBuiltInTheScope) {
    rx::NotifierProvider<EditedGroup> proxyGroupProvider("proxyGroupProvider");
    rx::Provider<int> memberCount(
        "memberCount",
        [&](rx::Ref& ref) {
            // This watch resolves to the record of the container the element is built in. The
            // dependency declared in the options below is what places that element in the scope.
            return static_cast<int>(ref.watch(proxyGroupProvider).proxies.size());
        },
        {rx::autoDispose, {&proxyGroupProvider}});
    rx::Container root;
    rx::Container editor(root, {proxyGroupProvider.overrideWithState(Group{"A", {"x", "y"}})});
    QList<int> seen;
    auto sub = editor.listen(
        memberCount, [&](int n) { seen << n; }, rx::Fire::immediately);
    // The record shrinks from two proxies to one, so the count goes from 2, told at subscription,
    // to 1.
    editor.read(proxyGroupProvider.notifier())->set(Group{"A", {"x"}});
    EXPECT_EQ(seen, (QList<int>{2, 1}));
    EXPECT_FALSE(root.exists(memberCount));
    // In root the build of memberCount watches a record that nobody supplies, and that record's
    // exception passes through the derived build to the reader.
    EXPECT_THROW(root.read(memberCount), std::runtime_error);
}

TEST(Scope, ClosingAScopeDisposesItsElementsAndReleasesTheParents) {
    rx::NotifierProvider<EditedGroup> proxyGroupProvider("proxyGroupProvider");
    QStringList log;
    rx::Provider<int> shared("shared", [&](rx::Ref& ref) {
        ref.onDispose([&] { log << "shared disposed"; });
        return 1;
    });
    rx::Provider<int> local(
        "local",
        [&](rx::Ref& ref) {
            ref.onDispose([&] { log << "local disposed"; });
            // local lives in the scope and watches across the border: shared is built in root, the
            // record in the scope. Closing the scope must release the first and dispose the
            // second.
            return ref.watch(shared) +
                   static_cast<int>(ref.watch(proxyGroupProvider).proxies.size());
        },
        {rx::autoDispose, {&proxyGroupProvider}});
    rx::Container root;
    auto editor = std::make_unique<rx::Container>(
        root, std::vector<rx::Override>{proxyGroupProvider.overrideWithState(Group{})});
    auto sub = editor->listen(local, [](int) {});
    EXPECT_TRUE(root.exists(shared));
    // Closing the scope disposes local at once. shared merely loses its last watcher and follows
    // the usual rule of its own container, so it goes at the end of the turn.
    editor.reset();
    EXPECT_EQ(log, QStringList{"local disposed"});
    EXPECT_FALSE(sub.isActive());
    endOfTurn();
    EXPECT_EQ(log, (QStringList{"local disposed", "shared disposed"}));
    EXPECT_FALSE(root.exists(shared));
}

TEST(Scope, AScopeOutlivingItsParentFailsLoudly) {
    rx::NotifierProvider<EditedGroup> proxyGroupProvider("proxyGroupProvider");
    // The parent is held by pointer so that it can be destroyed before the scope, the reverse of
    // the normal order.
    auto root = std::make_unique<rx::Container>();
    rx::Container editor(*root, {proxyGroupProvider.overrideWithState(Group{})});
    root.reset();
    try {
        // The scope has its own override for this provider, and the read is refused all the same,
        // with a clear error rather than an access to the parent that is gone.
        editor.read(proxyGroupProvider);
        FAIL() << "no error";
    } catch (const rx::Error& e) {
        EXPECT_STREQ(e.what(), "the state container was disposed");
    }
}

TEST(Scope, OverridingOneProviderTwiceFails) {
    rx::Provider<int> versionProvider("versionProvider", [](rx::Ref&) { return 0; });
    // The two overrides are refused while the container is being constructed, before anything is
    // read, so neither the 1 nor the 2 quietly wins.
    EXPECT_THROW(
        rx::Container({versionProvider.overrideWithValue(1), versionProvider.overrideWithValue(2)}),
        rx::Error);
}

}  // namespace
