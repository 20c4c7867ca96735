/*
 * Checks the order keys that indexing() hands out to sort list items: a new key has to sort
 * strictly between its two neighbours, and a missing neighbour leaves that side open. Fixed tables
 * pin exact keys and error texts, and the later tests grow lists to show that order and length
 * hold up. Keys compare as plain QString, so digits sort before capitals and capitals before small
 * letters.
 */
#include "common/indexing.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace ostrune;

namespace {

using Key = std::optional<QString>;
const Key none = std::nullopt;

QString repeat(QChar c, int n) {
    return QString(n, c);
}

// A call that succeeds gives a marker that equals no expected message, so a missing error fails
// the comparison.
QString errorOf(const Key& a, const Key& b) {
    try {
        indexing().generateKeyBetween(a, b);
    } catch (const OrderKeyError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

TEST(IndexingTest, KeysBetweenBounds) {
    struct Case {
        Key a, b;
        QString expected;
    };
    // A gap is halved on 62 digits: 0-9, A-Z, a-z. Between a0 and a1 the fraction is digit 31, V;
    // between a0V and a1 it is (31 + 62) / 2, rounded up to 47, l. Between a0 and a01 no digit is
    // free, so 0 is kept and V follows.
    const QList<Case> cases = {
        {none, none, "a0"},
        {"a0", none, "a1"},
        {"az", none, "b00"},
        {none, "a0", "Zz"},
        {"Zz", none, "a0"},
        {"a0", "a1", "a0V"},
        {"a0", "a0V", "a0G"},
        {"a0V", "a1", "a0l"},
        {"a0", "a01", "a00V"},
        {"z" + repeat('z', 26), none, "z" + repeat('z', 26) + "V"},
        {none, "A" + repeat('0', 26) + "1", "A" + repeat('0', 27) + "V"},
        // Integers crossing a head letter downwards, and fractions below a bare integer.
        {none, "Z0", "Yzz"},
        {none, "b00", "az"},
        {none, "a0V", "a0"},
        {"a1", "a2", "a1V"},
        {"a1", "b00", "a2"},
        {"az", "b00", "azV"},
    };
    for (const auto& c : cases) {
        const QString key = indexing().generateKeyBetween(c.a, c.b);
        const QString label = c.a.value_or("-") + " .. " + c.b.value_or("-");
        EXPECT_EQ(key, c.expected) << label.toStdString();
        if (c.a) {
            EXPECT_LT(*c.a, key) << label.toStdString();
        }
        if (c.b) {
            EXPECT_LT(key, *c.b) << label.toStdString();
        }
    }
}

TEST(IndexingTest, InvalidKeysAndWrongOrderFailWithTheirMessages) {
    const QString smallest = "A" + repeat('0', 26);
    struct Case {
        Key a, b;
        QString message;
    };
    // A fraction ending in 0 is invalid (a00), and so is an integer part shorter than its head
    // asks for: a takes one digit, b takes two.
    const QList<Case> cases = {
        {"a1", "a0", "Second order key must be greater than the first: a1, a0"},
        {"a1", "a1", "Second order key must be greater than the first: a1, a1"},
        {"a00", none, "Invalid order key: a00"},
        {none, "a00", "Invalid order key: a00"},
        {"b0", none, "Invalid order key: b0"},
        {"a", none, "Invalid order key: a"},
        {"#abc", none, "Invalid order key head: #"},
        {none, "0a", "Invalid order key head: 0"},
        {smallest, none, "Invalid order key: " + smallest},
        {none, smallest, "Invalid order key: " + smallest},
        {"", none, "Invalid order key: "},
        // The first key is checked before the order.
        {"a00", "a0", "Invalid order key: a00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf(c.a, c.b), c.message)
            << (c.a.value_or("-") + " .. " + c.b.value_or("-")).toStdString();
    }
}

TEST(IndexingTest, FreshListKeys) {
    EXPECT_EQ(indexing().generateNKeysBetween(3), QStringList({"a0", "a1", "a2"}));
    EXPECT_TRUE(indexing().generateNKeysBetween(0).isEmpty());
    EXPECT_TRUE(indexing().generateNKeysBetween(-4).isEmpty());

    // Past 62 + 3844 keys the head moves from "b" to "c".
    const QStringList keys = indexing().generateNKeysBetween(4000);
    ASSERT_EQ(keys.size(), 4000);
    // a0 to az fill indexes 0 to 61 and b00 to bzz the next 3844, so c000 stands at 62 + 3844 =
    // 3906.
    EXPECT_EQ(keys[62], "b00");
    EXPECT_EQ(keys[3906], "c000");
    for (qsizetype i = 1; i < keys.size(); ++i)
        ASSERT_LT(keys[i - 1], keys[i]) << i;
}

// Inserting at random places, and again and again between the same two neighbours, keeps every
// list strictly ordered and the keys short.
TEST(IndexingTest, RepeatedInsertionsStayOrdered) {
    QRandomGenerator random(7);
    QStringList keys = indexing().generateNKeysBetween(5);
    for (int round = 0; round < 3000; ++round) {
        // bounded() excludes its upper end, so the added 1 lets a key also go after the last one,
        // where b is none.
        const auto at = static_cast<qsizetype>(random.bounded(static_cast<int>(keys.size()) + 1));
        const Key a = at > 0 ? Key(keys[at - 1]) : none;
        const Key b = at < keys.size() ? Key(keys[at]) : none;
        keys.insert(at, indexing().generateKeyBetween(a, b));
    }
    for (qsizetype i = 1; i < keys.size(); ++i)
        ASSERT_LT(keys[i - 1], keys[i]) << i;

    QString low = "a0", high = "a1";
    // Odd rounds raise low and even rounds lower high, so the gap shrinks from both sides and the
    // keys have to grow. The limit is 152 characters after 600 rounds.
    for (int i = 0; i < 600; ++i) {
        const QString mid = indexing().generateKeyBetween(low, high);
        ASSERT_LT(low, mid);
        ASSERT_LT(mid, high);
        (i % 2 ? low : high) = mid;
    }
    // About one character every five or six insertions.
    EXPECT_LT(low.size(), 2 + 600 / 4);
}

}  // namespace
