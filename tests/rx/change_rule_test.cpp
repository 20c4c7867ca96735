// When a notifier's new state counts as a change: records by value, bare collections by
// identity, doubles by IEEE rules, and a notifier's own updateShouldNotify.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/fixed_list.h"
#include "rx/rx.h"
#include "rx_test_support.h"

using namespace ostrune;

namespace {

// The defaulted equality compares name, hosts and port in turn. Inside a record even the list
// counts by its contents, unlike a list that is the whole state.
struct Props {
    QString name = QStringLiteral("a");
    QList<QString> hosts;
    int port = 7890;
    bool operator==(const Props&) const = default;
};

enum class Mode { rule, global };

// How many times a listener of a notifier holding first is told while act runs.
template <typename T>
int announcements(T first, const std::function<void(test::Holder<T>&)>& act) {
    // A fresh provider and container for every call keep the cases independent. Listening does not
    // report the starting value, so count holds only what act causes.
    auto provider = test::holderProvider<T>("stateProvider", first);
    rx::Container container;
    int count = 0;
    // The subscription has to stay in a named variable: it ends with its scope, and a dropped one
    // would leave count at 0 for the cases that expect a change.
    auto sub = container.listen(provider, [&](const T&) { ++count; });
    act(*container.read(provider.notifier()));
    return count;
}

// Type-erasing run lets cases over different state types share one table, and delays the work
// until the loop has set the trace with the case name.
struct Case {
    const char* name;
    std::function<int()> run;
    int expected;
};

// NaN compares unequal to everything, itself included, so a state of NaN can never count as
// unchanged.
const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(ChangeRule, AnnouncesOnlyWhatDiffersByTheTypesEquality) {
    using IntList = QList<int>;
    using Map = QMap<QString, int>;
    using Set = QSet<QString>;
    using Logs = FixedList<QString>;
    using MaybeId = std::optional<qint64>;
    const std::vector<Case> cases = {
        {"record set to an equal copy",
         [] { return announcements<Props>({}, [](auto& n) { n.set(Props{}); }); }, 0},
        {"record with one field changed",
         [] { return announcements<Props>({}, [](auto& n) {
                  // Name and hosts repeat the defaults; only the port moves, from 7890 to 1, and
                  // that alone makes the record unequal.
                  n.set(Props{"a", {}, 1});
              }); }, 1},
        {"record rebuilt with an equal list",
         [] {
             return announcements<Props>({"a", {"x"}, 7890}, [](auto& n) {
                 // The hosts list is built anew with its own storage, yet the record stays equal
                 // because its members are compared with their own operators.
                 n.set(Props{"a", QList<QString>{QStringLiteral("x")}, 7890});
             });
         },
         0},
        {"record update returning the current state",
         [] {
             return announcements<Props>(
                 {}, [](auto& n) { n.update([](const Props& p) { return p; }); });
         },
         0},
        {"optional record: null to null",
         [] {
             return announcements<std::optional<Props>>(std::nullopt,
                                                        [](auto& n) { n.set(std::nullopt); });
         },
         0},
        {"optional record: equal copy",
         [] {
             // Both optionals hold a value here, so the comparison goes on to the records inside,
             // which are equal.
             return announcements<std::optional<Props>>(Props{}, [](auto& n) { n.set(Props{}); });
         },
         0},
        {"the same list object again",
         [] { return announcements<IntList>({1}, [](auto& n) { n.set(n.state()); }); }, 0},
        {"a new empty list over an empty list",
         [] { return announcements<IntList>({}, [](auto& n) { n.set(IntList{}); }); }, 1},
        {"the same empty list again",
         [] { return announcements<IntList>({}, [](auto& n) { n.set(n.state()); }); }, 0},
        {"a new list with equal contents",
         [] {
             // For a bare list the contents are not consulted: {1, 2} in new storage is another
             // object and is announced.
             return announcements<IntList>({1, 2}, [](auto& n) { n.set(IntList{1, 2}); });
         },
         1},
        {"list update returning the held list",
         [] {
             // The lambda returns a copy, but copying a QList only shares its storage, so the
             // result still counts as the held list.
             return announcements<IntList>(
                 {1}, [](auto& n) { n.update([](const IntList& l) { return l; }); });
         },
         0},
        {"list copied, appended and set",
         [] {
             return announcements<IntList>({1}, [](auto& n) {
                 // The list is taken by value on purpose. Appending detaches the copy from the
                 // shared storage, so the held state stays {1} and the result has a new identity.
                 n.update([](IntList l) {
                     l.append(2);
                     return l;
                 });
             });
         },
         1},
        {"a new map with equal contents",
         [] {
             return announcements<Map>({{"u", 1}}, [](auto& n) { n.set(Map{{"u", 1}}); });
         },
         1},
        {"the same map again",
         [] {
             return announcements<Map>({{"u", 1}}, [](auto& n) { n.set(n.state()); });
         },
         0},
        {"a new empty set over an empty set",
         [] { return announcements<Set>({}, [](auto& n) { n.set(Set{}); }); }, 1},
        {"the same set again",
         [] { return announcements<Set>({"a"}, [](auto& n) { n.set(n.state()); }); }, 0},
        {"bounded list: the same list again",
         [] { return announcements<Logs>(Logs(30), [](auto& n) { n.set(n.state()); }); }, 0},
        {"bounded list: copied and appended",
         [] {
             return announcements<Logs>(Logs(30), [](auto& n) {
                 // The change is made on a copy and then set; the new object is what gets
                 // announced.
                 auto copy = n.state().copyWith();
                 copy.add(QStringLiteral("line"));
                 n.set(copy);
             });
         },
         1},
        {"bounded list: a new empty list",
         [] { return announcements<Logs>(Logs(30), [](auto& n) { n.set(Logs(30)); }); }, 1},
        {"nullable integer: null stays null",
         [] { return announcements<MaybeId>(std::nullopt, [](auto& n) { n.set(std::nullopt); }); },
         0},
        {"nullable integer: null to a number and back",
         [] {
             return announcements<MaybeId>(std::nullopt, [](auto& n) {
                 // Each step crosses between null and a number, so both are announced: null to 5,
                 // then 5 to null.
                 n.set(5);
                 n.set(std::nullopt);
             });
         },
         2},
        {"nullable integer: same number",
         [] { return announcements<MaybeId>(5, [](auto& n) { n.set(5); }); }, 0},
        {"real number: equal",
         [] { return announcements<double>(1.5, [](auto& n) { n.set(1.5); }); }, 0},
        {"real number: zero and negative zero are equal",
         [] { return announcements<double>(0.0, [](auto& n) { n.set(-0.0); }); }, 0},
        {"real number: NaN on every assignment",
         [] {
             return announcements<double>(nan, [](auto& n) {
                 // NaN replaces NaN twice and both sets are announced, which gives 2 where any
                 // ordinary number would give 0.
                 n.set(nan);
                 n.set(nan);
             });
         },
         2},
        {"text: same characters",
         [] { return announcements<QString>("a", [](auto& n) { n.set(QString("a")); }); }, 0},
        {"boolean set true twice",
         [] {
             return announcements<bool>(false, [](auto& n) {
                 // Only the step from false to true is a change; the second true equals the held
                 // state.
                 n.set(true);
                 n.set(true);
             });
         },
         1},
        {"enumeration: same value",
         [] { return announcements<Mode>(Mode::rule, [](auto& n) { n.set(Mode::rule); }); }, 0},
    };
    for (const auto& c : cases) {
        // The trace puts the case name into a failure message, as the expectation below is the
        // same line for the whole table.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run(), c.expected);
    }
}

// A list notifier that compares by content, as the database-backed lists do.
class Names : public rx::Notifier<QList<QString>> {
public:
    QList<QString> build() override { return {QStringLiteral("a")}; }
    bool updateShouldNotify(const QList<QString>& previous,
                            const QList<QString>& next) const override {
        // Returning true means the new state is announced. Comparing contents here replaces the
        // identity rule that a bare list gets otherwise.
        return previous != next;
    }
};

TEST(ChangeRule, NotifierDecidesWithItsOwnUpdateShouldNotify) {
    rx::NotifierProvider<Names> namesProvider("namesProvider");
    rx::Container container;
    QList<QList<QString>> seen;
    auto sub = container.listen(namesProvider, [&](const QList<QString>& v) { seen.append(v); });
    auto names = container.read(namesProvider.notifier());
    // By identity this set would be announced; the override finds equal contents, so seen stays
    // empty until "b" is added.
    names->set({QStringLiteral("a")});  // new list, same contents
    names->set({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(seen, (QList<QList<QString>>{{"a", "b"}}));
}

TEST(ChangeRule, UpdateKeepsTheHeldObjectWhenEqual) {
    // update() does not even assign an equal value: the held list keeps its identity.
    auto provider = test::holderProvider<QList<int>>("listProvider", {1, 2});
    rx::Container container;
    auto n = container.read(provider.notifier());
    // A copy, not a reference: a reference would follow the state and compare it with itself. The
    // copy also keeps the old storage alive, so its address cannot be reused by a new list.
    const QList<int> before = n->state();
    n->update([](const QList<int>& l) { return l; });
    EXPECT_TRUE(before.isSharedWith(n->state()));
}

}  // namespace
