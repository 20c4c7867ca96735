/*
 * Checks how subscription profiles are stored, named and looked up, along with the traffic figures
 * and rule links that belong to them. Profiles go to JSON text and back, and older or foreign
 * forms of that text are read against records built by a small helper. The helpers on lists choose
 * free labels and find profiles by id. The figures come either from a response header, where
 * unreadable numbers give 0, or from JSON, where a wrong type throws.
 */
#include "models/profile.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <chrono>
#include <limits>

#include "models/profile_rule_link.h"
#include "models/record_json.h"
#include "models/subscription_info.h"
#include "print.h"

namespace ostrune {
namespace {

using namespace std::chrono_literals;

// Sets the interval to 24 hours, which Profile::normal() is expected to give as well; the fields
// not named here keep their defaults.
Profile profile(qint64 id, const QString& label) {
    Profile p;
    p.id = id;
    p.label = label;
    p.autoUpdateDuration = 24h;
    return p;
}

// Returns an empty text when the read succeeds, so a missing error shows up as a mismatch. Only
// JsonReadError is caught: text that is not valid JSON throws another type and fails the test.
QString readError(const char* json) {
    try {
        Profile::fromJson(Json::parse(json));
        return {};
    } catch (const JsonReadError& error) {
        return error.message() + " @ " + error.path();
    }
}

TEST(ProfileTest, WritesAllKeysAndReadsBackEqual) {
    // The id has 19 digits, more than a double can hold exactly, so it would change if it ever
    // passed through a floating-point number.
    Profile p = profile(1234567890123456789, "Work");
    p.currentGroupName = "🚀 Proxy";
    p.url = "https://example.net/sub?token=abc";
    // A local time with 89 milliseconds: the written text pads them to .089 and carries no zone
    // suffix.
    p.lastUpdateDate = QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7, 89));
    p.subscriptionInfo = SubscriptionInfo{1, 2, 3, 4};
    p.autoUpdate = false;
    p.selectedMap = {{"🚀 Proxy", "HK 01"}};
    p.unfoldSet = {"🚀 Proxy"};
    p.overwriteType = OverwriteType::script;
    p.scriptId = 9;
    p.order = 2;

    const Json json = p.toJson();
    // The interval is stored in microseconds: 24 h * 3600 s * 1,000,000 = 86400000000.
    EXPECT_EQ(json.dump(),
              R"({"id":1234567890123456789,"label":"Work","currentGroupName":"🚀 Proxy",)"
              R"("url":"https://example.net/sub?token=abc",)"
              R"("lastUpdateDate":"2025-03-04T05:06:07.089","autoUpdateDuration":86400000000,)"
              R"("subscriptionInfo":{"upload":1,"download":2,"total":3,"expire":4},)"
              R"("autoUpdate":false,"selectedMap":{"🚀 Proxy":"HK 01"},"unfoldSet":["🚀 Proxy"],)"
              R"("overwriteType":"script","scriptId":9,"order":2})");
    EXPECT_EQ(Profile::fromJson(json), p);
    // Equal profiles must hash alike, or hashed containers would treat the copy that was read back
    // as another profile.
    EXPECT_EQ(qHash(Profile::fromJson(json), 0), qHash(p, 0));

    const Profile fresh = profile(5, "");
    // Unset fields are written as null, not left out, while an empty url or label stays an empty
    // text.
    EXPECT_EQ(fresh.toJson().dump(),
              R"({"id":5,"label":"","currentGroupName":null,"url":"","lastUpdateDate":null,)"
              R"("autoUpdateDuration":86400000000,"subscriptionInfo":null,"autoUpdate":true,)"
              R"("selectedMap":{},"unfoldSet":[],"overwriteType":"standard","scriptId":null,)"
              R"("order":null})");
    EXPECT_EQ(Profile::fromJson(fresh.toJson()), fresh);
    EXPECT_TRUE(toString(fresh).contains("autoUpdateDuration: 24:00:00.000000,"));
}

TEST(ProfileTest, ReadsStoredProfilesTolerantlyButNeedsIdAndInterval) {
    const Profile minimal = Profile::fromJson(
        Json::parse(R"({"id": 42, "autoUpdateDuration": 86400000000, "label": null,
                        "url": null, "autoUpdate": null, "unfoldSet": ["a", "a"]})"));
    Profile expected = profile(42, "");
    // The repeated "a" collapses into one entry, as the field is a set.
    expected.unfoldSet = {"a"};
    EXPECT_EQ(minimal, expected);
    EXPECT_EQ(minimal.autoUpdateDuration, 24h);

    // Times as other writers put them: microseconds, UTC, an offset.
    const auto dateOf = [](const char* text) {
        // The interval ends in .7, so every date below also depends on a fractional count of
        // microseconds being accepted.
        Json json = Json::parse(R"({"id": 1, "autoUpdateDuration": 3600000000.7})");
        json["lastUpdateDate"] = text;
        return Profile::fromJson(json).lastUpdateDate;
    };
    // Digits beyond milliseconds are cut, .123456 to 123. Without a suffix the time is taken as
    // local.
    EXPECT_EQ(dateOf("2024-05-06T07:08:09.123456"),
              QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123)));
    EXPECT_EQ(dateOf("2024-05-06T07:08:09.000Z"),
              QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), QTimeZone::utc()));
    // 09:08:09 at two hours ahead is 07:08:09 UTC. QDateTime compares moments, so the two sides
    // may be held in different zones.
    EXPECT_EQ(dateOf("2024-05-06T09:08:09+02:00"),
              QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), QTimeZone::utc()));

    EXPECT_EQ(readError(R"({"id": 1})"), "a value must be provided @ autoUpdateDuration");
    EXPECT_EQ(readError(R"({"autoUpdateDuration": 1})"), "a value must be provided @ id");
    EXPECT_EQ(readError(R"({"id": 1, "autoUpdateDuration": "1d"})"),
              "expected a number, found a text @ autoUpdateDuration");
    EXPECT_EQ(readError(R"({"id": 1, "autoUpdateDuration": 1, "lastUpdateDate": "yesterday"})"),
              "Invalid date format: yesterday @ lastUpdateDate");
    // A null is tolerated for a whole field such as label, but not for a value inside the map.
    EXPECT_EQ(readError(R"({"id": 1, "autoUpdateDuration": 1, "selectedMap": {"G": null}})"),
              "expected a text, found null @ selectedMap.G");
    EXPECT_EQ(readError(R"({"id": 1, "autoUpdateDuration": 1, "overwriteType": "Custom"})"),
              "`Custom` is not one of the supported values: standard, script, custom @ "
              "overwriteType");
}

TEST(ProfileTest, NormalProfileUpdatesDaily) {
    const Profile a = Profile::normal("Work", "https://example.net/sub");
    const Profile b = Profile::normal();
    // Both profiles are made one right after the other and still need different ids, because the
    // lookups go by id.
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.label, "Work");
    EXPECT_EQ(a.url, "https://example.net/sub");
    EXPECT_EQ(b.label, "");
    EXPECT_EQ(b.url, "");
    // The id is generated, so it is copied from the result and only the other fields are really
    // compared.
    Profile expected = profile(b.id, "");
    EXPECT_EQ(b, expected);
}

TEST(ProfileTest, RealLabelUpdatingKeyAndLookUp) {
    EXPECT_EQ(ProfileExtension::realLabel(profile(42, "  ")), "42");
    EXPECT_EQ(ProfileExtension::realLabel(profile(42, "")), "42");
    EXPECT_EQ(ProfileExtension::realLabel(profile(42, " Work ")), "Work");
    EXPECT_EQ(ProfileExtension::updatingKey(profile(1234567890123456789, "")),
              "profile_1234567890123456789");

    // Two profiles share id 2 to show that the first match is returned.
    const QList<Profile> list = {profile(1, "a"), profile(2, "b"), profile(2, "c")};
    EXPECT_EQ(ProfilesExt::getProfile(list, 2), list[1]);
    EXPECT_EQ(ProfilesExt::getProfile(list, 3), std::nullopt);
    EXPECT_EQ(ProfilesExt::getProfile(list, std::nullopt), std::nullopt);
}

// A taken label gets a number in brackets, and one that already ends in such a number is counted
// up: Work(1) becomes Work(2), not Work(1)(1). The comparison leaves out the entry with the same
// id, so saving a profile again does not rename it.
TEST(ProfileTest, OptimizeLabelFindsTheFirstFreeVariant) {
    struct Case {
        const char* name;
        QList<Profile> others;
        Profile added;
        QString label;
    };
    const QList<Case> cases = {
        {"free", {profile(1, "Home")}, profile(2, "Work"), "Work"},
        {"second", {profile(1, "Work")}, profile(2, "Work"), "Work(1)"},
        {"third", {profile(1, "Work"), profile(2, "Work(1)")}, profile(3, "Work"), "Work(2)"},
        {"numbered", {profile(1, "Work(1)")}, profile(2, "Work(1)"), "Work(2)"},
        // A clash is judged on the trimmed label; the variant is made from it.
        {"blanks", {profile(1, "Work")}, profile(2, " Work "), "Work(1)"},
        // Its own earlier version does not count.
        {"same profile", {profile(1, "Home"), profile(2, "Work")}, profile(2, "Work"), "Work"},
        {"empty stays", {profile(1, "")}, profile(2, ""), ""},
        // An empty label shows as the id; another profile labelled so takes that name.
        {"empty like id", {profile(1, "2")}, profile(2, ""), "2(1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Profile result = ProfilesExt::optimizeLabel(c.others, c.added);
        EXPECT_EQ(result.label, c.label);
        Profile rest = result;
        // Putting the old label back and comparing the whole record proves that nothing except the
        // label was changed.
        rest.label = c.added.label;
        EXPECT_EQ(rest, c.added);
    }
}

TEST(SubscriptionInfoTest, ParsesTheUserinfoHeader) {
    struct Case {
        std::optional<QString> header;
        SubscriptionInfo expected;
    };
    // Keys match in any letter case and the last of a repeated key counts. Fractions are cut
    // toward zero, so -2.9 gives -2, and numbers too large for 64 bits, such as 1e30, give 0 and
    // not the largest value.
    const QList<Case> cases = {
        {"upload=455727941; download=6174315083; total=1073741824000; expire=1671815872",
         {455727941, 6174315083, 1073741824000, 1671815872}},
        {std::nullopt, {}},
        {"", {}},
        {"upload=5;download=6", {5, 6, 0, 0}},
        {"Upload=5;TOTAL=9", {5, 0, 9, 0}},
        // A blank before "=" stays in the key; one after it does no harm.
        {"upload =5; download= 6 ;total=7", {0, 6, 7, 0}},
        {"upload=5;upload=8", {8, 0, 0, 0}},
        // Unreadable figures give 0, also over an earlier readable one.
        {"upload=5;upload=x;expire=", {0, 0, 0, 0}},
        // Decimals and exponents, as servers write them, are read as whole numbers.
        {"upload=0; download=2.3E+9; total=1.0738518196224E+14; expire=1744061141.79",
         {0, 2300000000, 107385181962240, 1744061141}},
        {"upload=-2.9;download=.5;total=1.5e12", {-2, 0, 1500000000000, 0}},
        {"upload=1e30;download=inf;total=nan;expire=1e", {0, 0, 0, 0}},
        {"upload=1=2;download;total=99999999999999999999", {0, 0, 0, 0}},
        {"upload=-3;;expire=0x10", {-3, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header.value_or("<none>").toStdString());
        EXPECT_EQ(SubscriptionInfo::formHString(c.header), c.expected);
    }
}

// The result is the total less upload and download, held between 0 and the total: 10 - 12 gives 0,
// and 10 + 5 from a negative upload gives 10. A negative total gives 0.
TEST(SubscriptionInfoTest, RemainingStaysWithinTotal) {
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    struct Case {
        SubscriptionInfo info;
        qint64 remaining;
    };
    // The rows with max and min would overflow in a plain 64-bit sum, which is undefined for
    // signed integers, so the limits have to hold there too.
    const QList<Case> cases = {
        {{6, 6, 10, 0}, 0},   {{1, 2, 10, 0}, 7},      {{0, 0, 0, 0}, 0},
        {{-5, 0, 10, 0}, 10}, {{max, max, max, 0}, 0}, {{min, min, max, 0}, max},
        {{0, 0, -4, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.info).toStdString());
        EXPECT_EQ(SubscriptionInfoExt::remaining(c.info), c.remaining);
    }
}

TEST(SubscriptionInfoTest, ReadsMissingFiguresAsZero) {
    EXPECT_EQ(SubscriptionInfo::fromJson(Json::parse(R"({"upload": 2.7, "total": null})")),
              (SubscriptionInfo{2, 0, 0, 0}));
    // Unlike the header parser, which turns an unreadable figure into 0, the JSON reader refuses a
    // text.
    EXPECT_THROW(SubscriptionInfo::fromJson(Json::parse(R"({"expire": "soon"})")), JsonReadError);
}

TEST(ProfileRuleLinkTest, KeyJoinsThePresentParts) {
    struct Case {
        ProfileRuleLink link;
        const char* key;
    };
    // The parts are joined by "_" in a fixed order and a missing one leaves no separator behind: 7
    // with a scene gives 7_disabled. The fourth value never enters the key, as "a0" shows.
    const QList<Case> cases = {
        {{12, 34, RuleScene::added, std::nullopt}, "12_34_added"},
        {{std::nullopt, 34, std::nullopt, "a0"}, "34"},
        {{12, 34, std::nullopt, std::nullopt}, "12_34"},
        {{std::nullopt, 7, RuleScene::disabled, std::nullopt}, "7_disabled"},
        {{1234567890123456789, 1, RuleScene::custom, std::nullopt}, "1234567890123456789_1_custom"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProfileRuleLinkExt::key(c.link), c.key);
}

}  // namespace
}  // namespace ostrune
