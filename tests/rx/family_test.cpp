// Families: one provider per argument, arguments compared by value.
#include <gtest/gtest.h>

#include "rx/rx.h"
#include "rx_test_support.h"

using namespace ostrune;

namespace {

// The record offers only equality, with no hash and no ordering, so a family keyed by it must find
// its members through ==. Both fields count: {"n", nullopt} and {"n", "u"} are two different
// arguments.
struct DelayKey {
    QString proxyName;
    std::optional<QString> testUrl;
    bool operator==(const DelayKey&) const = default;
};

// Builds counted per argument: equal arguments share one build, others build their own.
template <typename Arg>
void expectSharedByValue(const Arg& key, const Arg& equalCopy, const Arg& other) {
    // The build returns the running count, so a value tells which build made it: key gives 1, the
    // equal copy must read the same 1, and other gives 2. A family that missed the equality would
    // already show 2 at the first check.
    int builds = 0;
    rx::ProviderFamily<Arg, int> family("family", [&](rx::Ref&, const Arg&) { return ++builds; });
    rx::Container container;
    // Each subscription stays in a local until the function ends, so the first member is still in
    // use when the equal argument asks for it.
    auto s1 = container.listen(family(key), [](int) {});
    auto s2 = container.listen(family(equalCopy), [](int) {});
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(s2.read(), 1);
    auto s3 = container.listen(family(other), [](int) {});
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(s3.read(), 2);
}

TEST(Family, EqualArgumentsReachTheSameProvider) {
    {
        SCOPED_TRACE("integer");
        expectSharedByValue<qint64>(7, 7, 8);
    }
    {
        SCOPED_TRACE("nullable integer");
        // An absent argument equals another absent one but not zero, so nullopt and 0 must not
        // fall together into one member.
        expectSharedByValue<std::optional<qint64>>(std::nullopt, std::nullopt, 0);
    }
    {
        SCOPED_TRACE("text");
        // The copy is joined at run time, so it shares its text with the key but is a separately
        // made string. Comparing by identity would wrongly build twice.
        expectSharedByValue<QString>("provider_a", QString("provider_") + "a", "profile_a");
    }
    {
        SCOPED_TRACE("record without a hash");
        expectSharedByValue<DelayKey>({"n", std::nullopt}, {"n", std::nullopt},
                                      {"n", QString("u")});
    }
    {
        SCOPED_TRACE("list, by content");
        // Order is part of the content: {"a", "b"} and {"b", "a"} hold the same items and still
        // get separate members.
        expectSharedByValue<QList<QString>>({"a", "b"}, QList<QString>{"a"} << "b", {"b", "a"});
    }
    {
        SCOPED_TRACE("pair");
        expectSharedByValue<std::pair<qint64, QString>>({1, "x"}, {1, "x"}, {2, "x"});
    }
}

// A keyed flag: the notifier gets its key once, when made.
class IsUpdating : public rx::Notifier<bool> {
public:
    explicit IsUpdating(QString key) : _key(std::move(key)) {}
    bool build() override { return false; }
    const QString& key() const { return _key; }

private:
    QString _key;
};

TEST(Family, NotifierFamiliesKeepOneIndependentNotifierPerKey) {
    rx::NotifierProviderFamily<IsUpdating, QString> isUpdatingProvider("isUpdatingProvider");
    rx::Container container;
    auto profile = container.read(isUpdatingProvider("profile_7").notifier());
    auto provider = container.read(isUpdatingProvider("provider_7").notifier());
    EXPECT_EQ(profile->key(), QStringLiteral("profile_7"));
    EXPECT_NE(profile, provider);
    // The key is put together afresh, yet the very same notifier object must come back. The
    // comparison is between the handles, not between the states they hold.
    EXPECT_EQ(container.read(isUpdatingProvider(QStringLiteral("profile_") + "7").notifier()),
              profile);
    // Both flags start as false, so true for profile_7 and false for provider_7 shows that the
    // write stayed within one member.
    profile->set(true);
    EXPECT_TRUE(container.read(isUpdatingProvider("profile_7")));
    EXPECT_FALSE(container.read(isUpdatingProvider("provider_7")));
}

TEST(Family, ABuildWatchingAnotherMemberAtTheSamePlaceFollowsIt) {
    // One build watches the member of the chosen key, the next one another member at the same
    // place: the member watched before must not stand in for it, nor rebuild it any more.
    rx::NotifierProviderFamily<IsUpdating, QString> isUpdatingProvider("isUpdatingProvider");
    auto chosen = test::holderProvider<QString>("chosen", QStringLiteral("a"));
    int builds = 0;
    rx::Provider<QString> shown("shown", [&](rx::Ref& ref) {
        ++builds;
        // The key is watched first and then decides which member is watched second, so the second
        // dependency can change from one build to the next.
        const QString key = ref.watch(chosen);
        return key +
               (ref.watch(isUpdatingProvider(key)) ? QStringLiteral("+") : QStringLiteral("-"));
    });
    rx::Container container;
    auto sub = container.listen(shown, [](const QString&) {});
    const auto a = container.read(isUpdatingProvider("a").notifier());
    const auto b = container.read(isUpdatingProvider("b").notifier());
    a->set(true);
    EXPECT_EQ(sub.read(), QStringLiteral("a+"));
    // The rebuild now watches member b, whose flag is still false, hence "b-". Reusing the earlier
    // dependency on a would give "b+", because a is true by now.
    container.read(chosen.notifier())->set(QStringLiteral("b"));
    EXPECT_EQ(sub.read(), QStringLiteral("b-"));
    // The count is taken after the switch to b. Setting a from true to false is a real change, so
    // it would raise the count if the old dependency were still in place.
    const int before = builds;
    a->set(false);
    EXPECT_EQ(builds, before);
    b->set(true);
    EXPECT_EQ(sub.read(), QStringLiteral("b+"));
    EXPECT_EQ(builds, before + 1);
}

TEST(Family, DiagnosticsNameTheMemberWithItsArgument) {
    std::optional<rx::ProviderFamily<int, int>> family;
    // Each member watches the one below it and 0 goes back to 2, which closes the circle 2, 1, 0,
    // 2. The lambda dereferences the optional only when a build runs, and by then emplace has
    // finished, so the family can refer to itself.
    family.emplace("chainProvider", [&](rx::Ref& ref, const int& n) {
        return n == 0 ? ref.watch((*family)(2)) : ref.watch((*family)(n - 1));
    });
    rx::Container container;
    try {
        container.read((*family)(2));
        FAIL() << "no error";
    } catch (const rx::Error& e) {
        // The path starts and ends with the member that was asked for twice, and each step carries
        // its argument. Without the arguments all the entries would read alike.
        EXPECT_STREQ(e.what(),
                     "dependency cycle: chainProvider(2) -> chainProvider(1) -> chainProvider(0) "
                     "-> chainProvider(2)");
    }
}

}  // namespace
