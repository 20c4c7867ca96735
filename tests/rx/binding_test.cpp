// Widget bindings: subscriptions that end with their owner.
#include <gtest/gtest.h>

#include <QObject>

#include "rx/rx.h"
#include "rx_test_support.h"

using namespace ostrune;
using test::endOfTurn;

namespace {

// The watch reports "light" when it is made and "dark" after the first set; a plain listen would
// skip the starting value.
TEST(Binding, WatchCallsBackAtOnceAndEndsWithItsOwner) {
    auto theme = test::holderProvider<QString>("theme", "light", rx::autoDispose);
    rx::Container container;
    auto owner = std::make_unique<QObject>();
    QStringList seen;
    rx::watch(owner.get(), container, theme, [&](const QString& t) { seen << t; });
    auto n = container.read(theme.notifier());
    n->set("dark");
    // Destroying the owner ends the watch, so the "light" set next is stored but never reaches
    // seen.
    owner.reset();
    n->set("light");
    EXPECT_EQ(seen, (QStringList{"light", "dark"}));
    // The autoDispose state has lost its only watcher, but its removal is checked only once the
    // turn has ended.
    endOfTurn();
    EXPECT_FALSE(container.exists(theme));
}

TEST(Binding, AnOwnerDestroyedByItsOwnCallbackIsSafe) {
    auto a = test::holderProvider<int>("a", 0);
    rx::Container container;
    auto* owner = new QObject();
    int later = 0;
    rx::listen(owner, container, a, [&](int) { delete owner; });
    rx::listen(owner, container, a, [&](int) { ++later; });  // closed with the owner
    // This listener belongs to the container, not to owner, so it still runs after the delete and
    // alone accounts for later being 1.
    auto other = container.listen(a, [&](int) { ++later; });
    container.read(a.notifier())->set(1);
    EXPECT_EQ(later, 1);
}

TEST(Binding, DeletingTheBindingEndsItEarly) {
    auto a = test::holderProvider<int>("a", 0);
    rx::Container container;
    QObject owner;
    QList<std::pair<std::optional<int>, int>> seen;
    auto* binding = rx::listen(&owner, container, a, [&](const std::optional<int>& p, int n) {
        seen.append({p, n});
    });
    auto n = container.read(a.notifier());
    n->set(1);
    EXPECT_TRUE(binding->isActive());
    // The owner is still alive here; only the 0 to 1 change was delivered, and the set to 2 goes
    // unseen.
    delete binding;
    n->set(2);
    EXPECT_EQ(seen, (QList<std::pair<std::optional<int>, int>>{{0, 1}}));
}

}  // namespace
