// When a notifier's new state reaches its listeners, one row per kind of state the notifiers
// hold: records and toolkit values by value, bare collections by identity, reals by IEEE.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <type_traits>

#include "providers/runtime.h"
#include "providers/settings.h"
#include "providers_test_support.h"

using namespace ostrune;

namespace {

// How often a listener of provider is told while act runs on its notifier.
template <typename N>
int told(const rx::NotifierProvider<N>& provider, const std::function<void(N&)>& act) {
    // Each call starts a new container from the start-up state, so no row sees what another row
    // set. The listener is attached before act runs, so the count covers only the changes act
    // makes.
    rx::Container container(buildAppStateOverrides(AppState::startUp(14, Brightness::dark)));
    test::Told listener(container, provider);
    act(*container.read(provider.notifier()));
    return listener.count();
}

// Binds a provider and an action into a call that runs later. std::type_identity_t keeps act out
// of template deduction: N comes from the provider alone, and a lambda can then convert to the
// std::function.
template <typename N>
std::function<int()> on(const rx::NotifierProvider<N>& provider,
                        std::type_identity_t<std::function<void(N&)>> act) {
    // The provider is captured by reference and must outlive the returned function, while act is
    // copied into it.
    return [&provider, act] { return told(provider, act); };
}

// Hands back a copy of the current state through update. For a bare list this expects that copying
// the state keeps its identity, unlike setting another list with equal contents.
template <typename N>
auto sameObject() {
    return [](N& n) { n.update([](const typename N::State& s) { return s; }); };
}

struct Case {
    const char* name;
    std::function<int()> run;
    int expected;
};

TEST(ChangeRuleTest, EachKindOfStateByItsOwnEquality) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        // Records (settings groups, traffic totals, the overlay style).
        {"record: update returning the state", on(appSettingProvider, sameObject<AppSetting>()), 0},
        {"record: an equal copy", on(appSettingProvider, [](auto& n) { n.set(AppSettingProps{}); }),
         0},
        {"record: one field changed",
         on(appSettingProvider,
            [](auto& n) {
                // The count of 1 depends on openLogs starting as false; with a default of true
                // this would be an equal copy and nobody would be told.
                n.update([](AppSettingProps p) {
                    p.openLogs = true;
                    return p;
                });
            }),
         1},
        {"record with a list: rebuilt with an equal list",
         on(networkSettingProvider,
            [](auto& n) {
                NetworkProps p;
                // Building from an iterator range gives a separate list with the same elements.
                // Inside a record that still compares equal, whereas the bare list rows below
                // count a new list as a change.
                p.bypassDomain = QList<QString>(p.bypassDomain.begin(), p.bypassDomain.end());
                n.set(p);
            }),
         0},
        {"nullable record: none to none",
         on(davSettingProvider, [](auto& n) { n.set(std::nullopt); }), 0},
        {"nullable record: none to an account",
         on(davSettingProvider,
            [](auto& n) {
                // The state starts as none, so the first account is a change whatever its fields
                // hold.
                n.set(DAVProps{"https://d/", "u", "", "b.zip"});
            }),
         1},
        {"traffic total: an equal copy",
         on(totalTrafficProvider,
            [](auto& n) {
                n.set(Traffic{0, 0});
            }),
         0},
        {"overlay style: an equal copy",
         on(systemUiOverlayStyleStateProvider, [](auto& n) { n.set(SystemUiOverlayStyle{}); }), 0},
        // Sizes by exact width and height (Qt's own comparison would call these equal).
        {"size: the same size",
         on(viewSizeProvider,
            [](auto& n) {
                n.set({0, 0});
            }),
         0},
        {"size: a hair wider",
         on(viewSizeProvider,
            [](auto& n) {
                // The first set moves the size away from its starting value and counts once. The
                // second differs by 1e-10, and Qt's fuzzy test computes about 1e-10 * 1e12 = 100,
                // which is below 800, so it would report equality. The expected 2 therefore needs
                // an exact comparison.
                n.set(QSizeF(800, 600));
                n.set(QSizeF(800 + 1e-10, 600));
            }),
         2},
        // Bare collections by identity.
        {"list: the same object", on(groupsProvider, [](auto& n) { n.set(n.state()); }), 0},
        {"list: update returning the state", on(groupsProvider, sameObject<Groups>()), 0},
        {"list: a new empty list", on(groupsProvider, [](auto& n) { n.set(QList<Group>()); }), 1},
        {"settings list: a new empty list",
         on(excludeSSIDsProvider, [](auto& n) { n.set(QList<QString>()); }), 1},
        {"bounded list: the same object", on(requestsProvider, [](auto& n) { n.set(n.state()); }),
         0},
        {"bounded list: an append",
         on(requestsProvider, [](auto& n) { n.addRequest(TrackerInfo{}); }), 1},
        {"map: the same object", on(delayDataSourceProvider, [](auto& n) { n.set(n.state()); }), 0},
        {"map: a new empty map", on(delayDataSourceProvider, [](auto& n) { n.set(DelayMap()); }),
         1},
        // Nullable numbers and texts.
        {"run time: null to a number", on(runTimeProvider, [](auto& n) { n.set(0); }), 1},
        {"run time: null to null", on(runTimeProvider, [](auto& n) { n.set(std::nullopt); }), 0},
        {"local address: the same text",
         on(localIpProvider,
            [](auto& n) {
                // Going from null to a text is the one change; the second set carries an equal
                // text and stays silent.
                n.set(QStringLiteral("10.0.0.2"));
                n.set(QStringLiteral("10.0.0.2"));
            }),
         1},
        {"counter: the same number", on(sortNumProvider, [](auto& n) { n.set(0); }), 0},
        {"enumeration: the same value",
         on(coreStatusProvider, [](auto& n) { n.set(CoreStatus::connecting); }), 0},
        // Reals by IEEE: NaN equals nothing, itself included.
        {"side width: NaN twice",
         on(sideWidthProvider,
            [nan](auto& n) {
                // The first NaN replaces the starting width and the second replaces a NaN, which
                // is unequal to itself, so both are told.
                n.set(nan);
                n.set(nan);
            }),
         2},
        // Flags.
        {"busy flag: on twice",
         [] {
             // This row drives the notifier through start() instead of going through told(). The
             // tag selects the flag, so the listener and the notifier must use the same one. The
             // second start() finds the flag already on and adds nothing to the count.
             rx::Container container;
             test::Told listener(container, loadingProvider(LoadingTag::proxies));
             auto flag = container.read(loadingProvider(LoadingTag::proxies).notifier());
             flag->start();
             flag->start();
             return listener.count();
         },
         1},
    };
    // A failing row prints its name and the loop carries on, so one run shows every row that
    // broke.
    for (const Case& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.name;
}

// The two selections follow different rules: items is a bare list and compares by identity, item
// is a single value and compares by content. Both are looked up under the same "editor" key by
// listener and notifier.
TEST(ChangeRuleTest, EditorSelectionsByIdentityAndByValue) {
    rx::Container container;
    test::Told itemsTold(container, itemsProvider("editor"));
    test::Told itemTold(container, itemProvider("editor"));
    auto items = container.read(itemsProvider("editor").notifier());
    auto item = container.read(itemProvider("editor").notifier());

    // The selection is already empty, yet a new list object counts once. Setting the state to
    // itself on the next line adds nothing, which leaves the total at 1.
    items->set(QList<QVariant>());  // a new empty selection
    items->set(items->state());
    EXPECT_EQ(itemsTold.count(), 1);

    // Only the step from null to 3 is told: null to null and 3 to 3 are equal values.
    item->set(QVariant());  // null to null
    item->set(QVariant(qint64(3)));
    item->set(QVariant(qint64(3)));
    EXPECT_EQ(itemTold.count(), 1);
}

}  // namespace
