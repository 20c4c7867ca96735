/*
 * Checks a list that drops its oldest items once a capacity is reached. Small tables cover the
 * limits, then copies and snapshots are changed in turn to show that they share nothing visible.
 * The last test looks at memory after many rounds of copying and adding.
 */
#include "common/fixed_list.h"

#include <gtest/gtest.h>

using ostrune::FixedList;

namespace {

TEST(FixedListTest, KeepsNewestItemsUpToCapacity) {
    struct Case {
        qsizetype capacity;
        QList<int> initial;
        QList<int> added;
        QList<int> expected;
    };
    // A capacity of 0 means no limit. The initial items are trimmed like added ones, so {1, 2, 3}
    // with capacity 2 starts as {2, 3}.
    const QList<Case> cases = {
        {3, {}, {1, 2, 3, 4, 5}, {3, 4, 5}},
        {0, {}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
        {2, {1, 2, 3}, {}, {2, 3}},
        {1, {7}, {8}, {8}},
    };
    for (const auto& c : cases) {
        FixedList<int> list(c.capacity, c.initial);
        for (int v : c.added)
            list.add(v);
        EXPECT_EQ(list.list(), c.expected) << "capacity " << c.capacity;
        EXPECT_EQ(list[0], c.expected.first());
    }
}

TEST(FixedListTest, CopiesAndSnapshotsAreIndependent) {
    FixedList<QString> original(3, {"a", "b"});
    const auto snapshot = original.list();
    FixedList<QString> copy = original.copyWith();
    copy.add("c");
    copy.add("d");
    EXPECT_EQ(original.list(), QStringList({"a", "b"}));
    // The copy takes over the capacity of 3 as well, so adding "d" pushes out "a".
    EXPECT_EQ(copy.list(), QStringList({"b", "c", "d"}));
    EXPECT_EQ(copy.maxLength(), 3);

    original.add("x");
    EXPECT_EQ(snapshot, QStringList({"a", "b"}));

    FixedList<QString> cleared = original.copyWith();
    cleared.clear();
    EXPECT_TRUE(cleared.isEmpty());
    EXPECT_EQ(original.size(), 3);
    // Checked at compile time. A reference return would fail too, since a reference type itself is
    // not const.
    static_assert(std::is_const_v<decltype(original.list())>, "snapshots are read-only");
}

TEST(FixedListTest, StaysSmallWhenFedForLong) {
    // Every sample arrives in a new copy, as in the state that keeps the traffic.
    FixedList<int> list(30);
    for (int i = 0; i < 20000; ++i) {
        FixedList<int> next = list.copyWith();
        next.add(i);
        list = next;
    }
    EXPECT_EQ(list.size(), 30);
    // Of the values 0 to 19999 the last 30 remain, so the oldest is 19970.
    EXPECT_EQ(list[0], 20000 - 30);
    EXPECT_EQ(list[29], 19999);
    EXPECT_LE(list.list().capacity(), 60) << "room freed at the front is not carried on";
}

}  // namespace
