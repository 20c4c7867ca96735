/*
 * Pins the results of the small helpers for numbers, dates, strings and collections, mostly
 * through tables of input and expected output. Many inputs sit on a border, such as the last
 * second before a unit changes or an index just past the end. The tests share no state, and the
 * date test alone sets up a clock, because ages are measured against the current time.
 */
#include <gtest/gtest.h>

#include <QMap>
#include <cmath>

#include "common/collection_ext.h"
#include "common/date_time_extension.h"
#include "common/num_ext.h"
#include "common/string_extension.h"
#include "virtual_scheduler.h"

using namespace ostrune;
using test::VirtualScheduler;

namespace {

TEST(NumExtTest, TrafficForms) {
    struct Case {
        double bytes;
        QString longForm;
        QString shortForm;
    };
    const double kb = 1024, mb = kb * 1024, gb = mb * 1024, tb = gb * 1024;
    // The unit is chosen before rounding: 1023.96 is below 1024, so it stays in bytes although it
    // prints as 1024B. The long form keeps one decimal and drops a trailing zero, and the short
    // form rounds to a whole number, so 1536 gives 1.5KB and 2 KB. TB is the largest unit, hence
    // 10240TB.
    const QList<Case> cases = {
        {0, "0B", "0 B"},
        {1023, "1023B", "1023 B"},
        {1024, "1KB", "1 KB"},
        {1023.96, "1024B", "1024 B"},
        {1536, "1.5KB", "2 KB"},
        {1792, "1.8KB", "2 KB"},
        {1.49 * kb, "1.5KB", "1 KB"},
        {1048576, "1MB", "1 MB"},
        {1.25 * gb, "1.3GB", "1 GB"},
        {0.35 * mb, "358.4KB", "358 KB"},
        {10 * tb * kb, "10240TB", "10240 TB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrafficShowExt::show(NumExt::traffic(c.bytes)), c.longForm) << c.bytes;
        EXPECT_EQ(TrafficShowExt::show(NumExt::shortTraffic(c.bytes)), c.shortForm) << c.bytes;
    }
    EXPECT_EQ(NumExt::traffic(1536), (TrafficShow{"1.5", "KB"}));
    EXPECT_EQ(NumExt::shortTraffic(1792), (TrafficShow{"2", " KB"}));

    // Rounding follows the stored binary value. 0.05 is held slightly above itself and goes up to
    // 0.1, while 0.35 is held slightly below and goes down to 0.3.
    const QList<std::pair<double, QString>> fixed = {
        {12.0, "12"},  {12.34, "12.3"}, {0, "0"},      {100, "100"},
        {0.05, "0.1"}, {2.96, "3"},     {0.35, "0.3"},
    };
    for (const auto& [value, expected] : fixed)
        EXPECT_EQ(NumExt::fixed(value), expected) << value;
}

TEST(DateTimeExtensionTest, TextsAndAge) {
    VirtualScheduler clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 890)));
    const QDateTime now = clock.now();
    EXPECT_EQ(DateTimeExtension::show(now), "2026-03-04");
    EXPECT_EQ(DateTimeExtension::showFull(now), "2026-03-04 05:06:07");
    EXPECT_EQ(DateTimeExtension::showFull(now.addSecs(13 * 3600)), "2026-03-04 18:06:07");
    EXPECT_TRUE(DateTimeExtension::isBeforeNow(now.addMSecs(-1)));
    // The comparison is strict, so the present moment itself does not count as past.
    EXPECT_FALSE(DateTimeExtension::isBeforeNow(now));

    // Stands in for the translated texts, so the table checks the chosen key and number and not
    // any wording.
    const auto text = [](const QString& key, qint64 n) { return key + ":" + QString::number(n); };
    const qint64 day = 86400;
    // Each count is a whole division that drops the rest, with 30 days to a month and 365 to a
    // year. So 364 days are 12 months, 365 are 1 year and 800 are 2 years. A negative age, meaning
    // a time in the future, counts as just now.
    const QList<std::pair<qint64, QString>> cases = {
        {59, "justNow:0"},
        {-600, "justNow:0"},
        {60, "minutesAgo:1"},
        {3599, "minutesAgo:59"},
        {23 * 3600 + 3599, "hoursAgo:23"},
        {day, "daysAgo:1"},
        {29 * day + 86399, "daysAgo:29"},
        {30 * day, "monthsAgo:1"},
        {364 * day, "monthsAgo:12"},
        {365 * day, "yearsAgo:1"},
        {800 * day, "yearsAgo:2"},
    };
    for (const auto& [secondsAgo, expected] : cases) {
        EXPECT_EQ(DateTimeExtension::getLastUpdateTimeDesc(now.addSecs(-secondsAgo), text),
                  expected)
            << secondsAgo;
    }
}

TEST(StringExtensionTest, SplitByMultipleSeparators) {
    const QList<std::pair<QString, QStringList>> cases = {
        {"10.0.0.1, 10.0.0.2;10.0.0.3", {"10.0.0.1", "10.0.0.2", "10.0.0.3"}},
        {"10.0.0.1", {"10.0.0.1"}},
        {" 10.0.0.1; ", {" 10.0.0.1; "}},
        {",; ;,", {",; ;,"}},
        {"", {""}},
        {"a,,b", {"a", "b"}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(StringExtension::splitByMultipleSeparators(text), expected) << text.toStdString();
    }
}

TEST(StringExtensionTest, DigestsUrlsAndData) {
    EXPECT_EQ(StringExtension::toMd5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(StringExtension::toMd5("hello"), "5d41402abc4b2a76b9719d911017c592");
    // Text outside ASCII fixes the encoding used before hashing; another encoding would give
    // another digest.
    EXPECT_EQ(StringExtension::toMd5("中文"), "a7bac2239fcdcb3a067903d8077c4a07");

    const QList<std::pair<QString, bool>> urls = {
        {"http://a.com", true},
        {"HTTPS://a.com/x?y#z", true},
        {"ftp://h", true},
        {"http://", false},
        {"mailto:a@b.c", false},
        {"a.com", false},
        {"http://a b.com", false},
        {"file:///etc/passwd", false},
        {"", false},
        {"javascript:alert(1)", false},
    };
    for (const auto& [text, expected] : urls) {
        EXPECT_EQ(StringExtension::isUrl(text), expected) << text.toStdString();
    }
    EXPECT_TRUE(StringExtension::isSvg("https://x/icon.svg"));
    // The suffix test is case-sensitive, so capitals are not recognised.
    EXPECT_FALSE(StringExtension::isSvg("icon.SVG"));

    // Whatever precedes the marker is ignored. An empty payload gives no value rather than an
    // empty array, and in the second case the text after the padding and line break adds nothing
    // to the result.
    const QList<std::pair<QString, std::optional<QByteArray>>> data = {
        {"data:image/png;base64,aGVsbG8=", QByteArray("hello")},
        {"base64,aGVsbG8=\nbWFu", QByteArray("hello")},
        {"x base64,aGk= base64,bWFu", std::nullopt},  // blanks are not Base64
        {"data:image/png;base64,", std::nullopt},
        {"no marker", std::nullopt},
        {"base64,!!!!", std::nullopt},
        {"base64,中文", std::nullopt},
    };
    for (const auto& [text, expected] : data) {
        EXPECT_EQ(StringExtension::getBase64(text), expected) << text.toStdString();
    }
}

TEST(StringExtensionTest, TakeFirstValid) {
    using Opt = std::optional<QString>;
    struct Case {
        Opt text;
        QList<Opt> candidates;
        QString expected;
    };
    // Candidates are tried in order after the text itself, and a missing or blank one is skipped.
    // The winner is trimmed, so " b " gives "b" and "c" is not reached; with nothing usable the
    // result is empty.
    const QList<Case> cases = {
        {" a ", {"b"}, "a"},        {"  ", {std::nullopt, " ", " b ", "c"}, "b"},
        {std::nullopt, {"c"}, "c"}, {std::nullopt, {}, ""},
        {"\t", {std::nullopt}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringNullExt::takeFirstValid(c.text, c.candidates), c.expected);
    }
}

TEST(CollectionExtTest, Lists) {
    QList<int> list = {1, 2, 3, 4, 5};
    // Items are dropped from the front, so the newest three stay. A limit of 0 leaves the list as
    // it is instead of emptying it.
    ListExt::truncate(list, 3);
    EXPECT_EQ(list, QList<int>({3, 4, 5}));
    ListExt::truncate(list, 0);
    EXPECT_EQ(list, QList<int>({3, 4, 5}));

    const QList<int> original = {1, 2, 3, 2};
    const auto isTwo = [](int v) { return v == 2; };
    // Only the first match is replaced, so the later 2 stays. When nothing matches, the new item
    // goes to the front.
    EXPECT_EQ(ListExt::copyAndPut(original, 9, isTwo), QList<int>({1, 9, 3, 2}));
    EXPECT_EQ(ListExt::copyAndPut(original, 9, [](int v) { return v > 5; }),
              QList<int>({9, 1, 2, 3, 2}));
    EXPECT_EQ(original, QList<int>({1, 2, 3, 2}));

    EXPECT_EQ(ListExt::safeLast(QList<int>{}, -1), -1);
    EXPECT_EQ(ListExt::safeLast(original, -1), 2);
    EXPECT_EQ(ListExt::safeGet(original, 0), 1);
    EXPECT_EQ(ListExt::safeGet(original, -1), std::nullopt);
    EXPECT_EQ(ListExt::safeGet(original, 4), std::nullopt);

    QList<int> many(250);
    std::iota(many.begin(), many.end(), 0);
    // The default batch size is 100, so 250 items give 100, 100 and 50, and the last batch begins
    // with item 200.
    const auto batches = ListExt::batch(many);
    ASSERT_EQ(batches.size(), 3);
    EXPECT_EQ(batches[0].size(), 100);
    EXPECT_EQ(batches[2].size(), 50);
    EXPECT_EQ(batches[2].first(), 200);
    EXPECT_TRUE(ListExt::batch(QList<int>{}).isEmpty());
}

TEST(CollectionExtTest, Sequences) {
    EXPECT_EQ(IterableExt::separated(QList<int>{1, 2, 3}, 0), QList<int>({1, 0, 2, 0, 3}));
    EXPECT_EQ(IterableExt::separated(QList<int>{1}, 0), QList<int>({1}));
    EXPECT_TRUE(IterableExt::separated(QList<int>{}, 0).isEmpty());

    const auto chunks = IterableExt::chunks(QList<int>{1, 2, 3, 4, 5}, 2);
    EXPECT_EQ(chunks, (QList<QList<int>>{{1, 2}, {3, 4}, {5}}));
    EXPECT_TRUE(IterableExt::chunks(QList<int>{}, 2).isEmpty());

    const auto times10 = [](qsizetype i) { return int(i * 10); };
    // The generator receives the index of the slot and not a running count, so slots 2 and 3
    // become 20 and 30. A list longer than the target is cut.
    EXPECT_EQ(IterableExt::fill(QList<int>{1, 2}, 4, times10), QList<int>({1, 2, 20, 30}));
    EXPECT_EQ(IterableExt::fill(QList<int>{1, 2, 3}, 2, times10), QList<int>({1, 2}));

    QMap<QString, int> cache;
    int built = 0;
    const auto build = [&] { return ++built * 7; };
    EXPECT_EQ(MapExt::updateCacheValue(cache, QString("a"), build), 7);
    // A second build would return 14, so 7 shows that the cached value was used.
    EXPECT_EQ(MapExt::updateCacheValue(cache, QString("a"), build), 7);
    EXPECT_EQ(built, 1);
    QMap<QString, std::optional<int>> nullable{{"a", std::nullopt}};
    // A key that is present but holds no value counts as missing, so the builder runs.
    EXPECT_EQ(MapExt::updateCacheValue(nullable, QString("a"), [] { return std::optional(3); }), 3);

    QSet<int> set = {1};
    SetExt::addOrRemove(set, 1);
    SetExt::addOrRemove(set, 2);
    EXPECT_EQ(set, QSet<int>({2}));

    const QList<double> bounds = {0, 5, 10};
    // The answer is the index of the last bound not above x. 5 sits exactly on a bound and gives
    // 1, anything below the first gives -1, and 99 stays in the last interval, 2.
    const QList<std::pair<double, qsizetype>> intervals = {
        {5, 1}, {10, 2}, {-1, -1}, {7.5, 1}, {0, 0}, {4.99, 0}, {99, 2},
    };
    for (const auto& [x, expected] : intervals) {
        EXPECT_EQ(DoubleListExt::findInterval(bounds, x), expected) << x;
    }
    EXPECT_EQ(DoubleListExt::findInterval({}, 1), -1);
    QList<double> wide;
    for (int i = 0; i < 1000; ++i)
        wide.append(i * 1.5);
    // Each x lies 0.1 above bound i and well below the next, which is 1.5 further on. ASSERT stops
    // at the first miss, so one fault does not print 999 failures.
    for (int i = 0; i < 999; ++i)
        ASSERT_EQ(DoubleListExt::findInterval(wide, i * 1.5 + 0.1), i);
}

}  // namespace
