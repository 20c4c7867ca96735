// Writing many delays at once: the same table as writing them one by one, in one announcement,
// with the untouched test URLs still shared with the previous table.
#include <gtest/gtest.h>

#include "providers/runtime.h"
#include "providers_test_support.h"

using namespace ostrune;

namespace {

// Gives the expected table for a batch by writing its delays singly, in list order, through
// setDelay. It works in a container of its own, so these writes neither touch the container under
// test nor add to its count.
DelayMap oneByOne(const DelayMap& start, const QList<Delay>& delays) {
    rx::Container container;
    auto table = container.read(delayDataSourceProvider.notifier());
    table->set(start);
    for (const Delay& delay : delays)
        table->setDelay(delay);
    return container.read(delayDataSourceProvider);
}

TEST(DelayBatchTest, ReadersSeeWhatSingleWritesGiveInOneAnnouncement) {
    const DelayMap start = {{"https://a.test", {{"n1", 120}, {"n2", -1}}},
                            {"https://b.test", {{"n3", 80}}}};
    struct Case {
        const char* name;
        QList<Delay> delays;
        int announcements;
    };
    // The count does not depend on comparing the end with the start: in "back to the recorded
    // value" n3 goes 80, 0, 80 and one announcement is still due. None is due when no entry
    // changes anything, such as 120 for n1, which is already recorded, or an empty value for the
    // absent x.
    const Case cases[] = {
        {"nothing", {}, 0},
        {"only recorded values and absent ones",
         {{"n1", "https://a.test", 120}, {"x", "https://c.test", {}}},
         0},
        {"running marks",
         {{"n1", "https://a.test", 0}, {"n2", "https://a.test", 0}, {"n4", "https://c.test", 0}},
         1},
        {"a later answer of the same node wins",
         {{"n1", "https://a.test", 0}, {"n1", "https://a.test", 300}},
         1},
        {"back to the recorded value inside the batch",
         {{"n3", "https://b.test", 0}, {"n3", "https://b.test", 80}},
         1},
        {"a removal", {{"n2", "https://a.test", {}}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rx::Container container;
        auto table = container.read(delayDataSourceProvider.notifier());
        table->set(start);
        // Created after the start table is set, so that write is not counted; otherwise the cases
        // expecting 0 would fail.
        test::Told told(container, delayDataSourceProvider);
        table->setDelays(c.delays);
        EXPECT_EQ(told.count(), c.announcements);
        EXPECT_EQ(container.read(delayDataSourceProvider), oneByOne(start, c.delays));
    }
}

TEST(DelayBatchTest, UntouchedUrlsStaySharedAndThePreviousTableIsLeftAlone) {
    rx::Container container;
    auto table = container.read(delayDataSourceProvider.notifier());
    table->set({{"https://a.test", {{"n1", 120}}}, {"https://b.test", {{"n3", 80}}}});
    const DelayMap before = container.read(delayDataSourceProvider);
    // Both entries belong to a.test, which leaves b.test as the URL the batch has no reason to
    // copy.
    table->setDelays({{"n1", "https://a.test", 0}, {"n2", "https://a.test", 0}});
    const DelayMap after = container.read(delayDataSourceProvider);
    // n2 was added to a.test after this table was read, so a size of 2 here would mean the write
    // had reached into a table already handed out.
    EXPECT_EQ(before["https://a.test"].size(), 1);
    EXPECT_EQ(before["https://a.test"]["n1"], 120);
    EXPECT_EQ(after["https://a.test"]["n2"], 0);
    // Comparing values would also pass for a deep copy; only this check shows that the inner table
    // was not duplicated.
    EXPECT_TRUE(after["https://b.test"].isSharedWith(before["https://b.test"]));
}

TEST(DelayBatchTest, TenThousandRunningMarksAreOneWrite) {
    rx::Container container;
    auto table = container.read(delayDataSourceProvider.notifier());
    // Here the table is not filled first, so the size of 10000 below comes from the marks alone,
    // each under its own node name.
    test::Told told(container, delayDataSourceProvider);
    QList<Delay> marks;
    for (int i = 0; i < 10000; ++i)
        marks.append(Delay{QStringLiteral("node-%1").arg(i), QStringLiteral("https://t.test"), 0});
    table->setDelays(marks);
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(container.read(delayDataSourceProvider)["https://t.test"].size(), 10000);
}

}  // namespace
