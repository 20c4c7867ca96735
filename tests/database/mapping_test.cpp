// Domain records through their rows and back.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "database/database.h"
#include "database/row_mapping.h"
#include "enum/enum_ext.h"
#include "models/record_json.h"
#include "store_fixture.h"

using namespace ostrune;
using namespace ostrune::test;

namespace {

// Sends domain records through companions into a real SQLite file in a temporary home and converts
// the selected rows back. Raw SQL on the same path serves two ends: it shows the exact text of the
// columns, and it plants values that the converters would not write themselves. The field-by-field
// test uses the shared store fixture instead, so that it can restore a whole data set and reopen
// the file.
struct MappingTest : ::testing::Test {
    TempHome home;
    // Members are built in declaration order: the path needs the home, and the database needs the
    // path.
    QString path = home.file("database.sqlite");
    std::unique_ptr<Database> db = Database::atPath(path);

    // Closes the database while the temporary home still exists, as members are destroyed only
    // after this body has run.
    ~MappingTest() override { runTask(db->close()); }

    // Puts the profile and selects it again by its id, so rows left by earlier calls do not
    // matter. With no row, value(0) gives a default row, so the size check reports the failure
    // instead of an index out of range. The order argument, when given, takes the place of the
    // profile's own.
    Profile roundTrip(const Profile& profile, std::optional<qint64> order = std::nullopt) {
        runTask(db->profiles.put(ProfilesCompanionExt::toCompanion(profile, order)));
        const auto rows = runTask(db->profiles.select(Expr::column("id").equals(profile.id)).get());
        EXPECT_EQ(rows.size(), 1);
        return RawProfileExt::toProfile(rows.value(0));
    }

    // Gives the last row only, with its columns joined by "|", or an empty string when there is
    // none. With several rows in the table the caller must narrow them, which it can do by putting
    // a WHERE after the table name.
    std::string stored(const std::string& columns, const std::string& table) {
        const auto rows = rowsOf(path, "SELECT " + columns + " FROM " + table);
        return rows.empty() ? "" : rows.back();
    }
};

// The update time is on a whole second because the column keeps no more; with milliseconds the
// plain round trip would not compare equal. The order is left unset, so it is stored as NULL.
Profile sampleProfile() {
    Profile profile = Profile::normal(QStringLiteral("Work"), QStringLiteral("https://x/sub"));
    profile.id = 42;
    profile.lastUpdateDate = QDateTime(QDate(2026, 1, 15), QTime(10, 0, 0));
    profile.subscriptionInfo = SubscriptionInfo{1, 2, 3, 4};
    profile.selectedMap = {{"Proxy", "HK"}, {"\u81ea\u52a8", "JP"}};
    profile.unfoldSet = {"b", "a"};
    profile.overwriteType = OverwriteType::script;
    profile.scriptId = 9;
    profile.currentGroupName = QStringLiteral("Proxy");
    return profile;
}

TEST_F(MappingTest, ProfileComesBackAsWritten) {
    const Profile profile = sampleProfile();
    EXPECT_EQ(roundTrip(profile), profile);
    // The duration is in milliseconds: 86400000 is one day, which the sample takes from
    // Profile::normal. The unfold set was given as b, a and is written sorted, so equal sets give
    // equal text.
    EXPECT_EQ(
        stored("overwrite_type, auto_update_duration_millis, subscription_info, selected_map, "
               "unfold_set, \"order\"",
               "profiles"),
        "script|86400000|{\"upload\":1,\"download\":2,\"total\":3,\"expire\":4}|"
        "{\"Proxy\":\"HK\",\"\u81ea\u52a8\":\"JP\"}|[\"a\",\"b\"]|NULL");

    Profile empty = Profile::normal();
    empty.id = 43;
    EXPECT_EQ(roundTrip(empty), empty);
    // Absent values become NULL while empty collections become {} and []. Row 42 is still in the
    // table, hence the WHERE.
    EXPECT_EQ(stored("subscription_info, selected_map, unfold_set, current_group_name, label",
                     "profiles WHERE id = 43"),
              "NULL|{}|[]|NULL|");
}

// Every field of the sample differs from its default, so a field that is not stored cannot
// come back equal; a new field fails here until the sample sets it.
template <class R>
void expectEveryFieldSet(const R& sample, std::initializer_list<std::string_view> notAsSuch = {}) {
    const R defaults{};
    forEachField<R>([&](const auto& field) {
        // Exemptions go by the field's name as forEachField reports it. A name that matches no
        // field is passed over silently, so a renamed field has to be renamed in the callers'
        // lists too.
        if (std::find(notAsSuch.begin(), notAsSuch.end(), field.name) != notAsSuch.end())
            return;
        // Compares through the member pointer, so one loop serves fields of every type that has
        // ==.
        EXPECT_FALSE(sample.*(field.member) == defaults.*(field.member))
            << R::recordName << "." << field.name << " is left at its default";
    });
}

using StoredFieldsTest = StoreTest;

TEST_F(StoredFieldsTest, EveryFieldOfEveryStoredRecordSurvivesTheFile) {
    Profile profile;
    profile.id = 42;
    profile.label = QStringLiteral("Work");
    profile.currentGroupName = QStringLiteral("Proxy");
    profile.url = QStringLiteral("https://example.com/sub");
    profile.lastUpdateDate = QDateTime(QDate(2026, 1, 15), QTime(10, 0, 1));
    profile.autoUpdateDuration = std::chrono::minutes(90);
    profile.subscriptionInfo = SubscriptionInfo{1, 2, 3, 4};
    // False is the telling value here: the check below demands a difference from the default.
    profile.autoUpdate = false;
    profile.selectedMap = {{"Proxy", "HK"}};
    profile.unfoldSet = {"Proxy"};
    profile.overwriteType = OverwriteType::script;
    profile.scriptId = 8;
    profile.order = 3;

    const Script script{8, "Add rules", QDateTime(QDate(2026, 2, 1), QTime(8, 30, 15))};

    Rule rule;
    rule.id = 5;
    rule.ruleAction = RuleAction::RULE_SET;
    rule.content = QStringLiteral("content");
    rule.ruleTarget = QStringLiteral("Proxy");
    rule.ruleProvider = QStringLiteral("ads");
    rule.subRule = QStringLiteral("sub");
    rule.noResolve = true;
    rule.src = true;
    rule.order = QStringLiteral("a3");

    // Ties rule 5 to profile 42. The rule row has no order column, so the link must carry the same
    // "a3" as the rule for the rule to come back equal, and the custom scene is what the query for
    // custom rules reads.
    const ProfileRuleLink link{42, 5, RuleScene::custom, "a3"};

    ProxyGroup group;
    group.profileId = 42;
    group.id = 7;
    group.name = QStringLiteral("Auto");
    group.type = GroupType::URLTest;
    group.proxies = QList<QString>{"HK", "JP"};
    group.use = QList<QString>{"provider"};
    group.interval = 300;
    // As with autoUpdate, false differs from the default here, and so it does for includeAll and
    // includeAllProviders below.
    group.lazy = false;
    group.disableUDP = true;
    group.url = QStringLiteral("https://example.com/generate_204");
    group.timeout = 5000;
    group.maxFailedTimes = 4;
    group.filter = QStringLiteral("HK|JP");
    group.excludeFilter = QStringLiteral("test");
    group.excludeType = QStringLiteral("direct");
    group.expectedStatus = QStringLiteral("204");
    group.includeAll = false;
    group.includeAllProxies = true;
    group.includeAllProviders = false;
    group.hidden = true;
    group.icon = QStringLiteral("https://example.com/icon.png");
    group.order = QStringLiteral("a1");
    group.extra = JsonValue(Json::parse(R"({"tolerance":50,"strategy":"round-robin"})"));

    // These checks come before the write: a field left at its default could be lost in storage and
    // still compare equal afterwards.
    expectEveryFieldSet(profile);
    expectEveryFieldSet(script);
    // Stored as the line they give, not as fields (RuleParametersAreStoredAsTheLineTheyGive).
    expectEveryFieldSet(rule, {"unknownAction", "params"});
    expectEveryFieldSet(link);
    expectEveryFieldSet(group);

    runTask(db->restore({profile}, {script}, {rule}, {link}, {group}, false));
    // Reading through a newly opened database shows that the values reached the file.
    reopen();

    EXPECT_EQ(get(db->profilesDao.query()), QList<Profile>{profile});
    EXPECT_EQ(get(db->scriptsDao.query()), QList<Script>{script});
    EXPECT_EQ(get(db->rulesDao.queryProfileCustomRules(42)), QList<Rule>{rule});
    EXPECT_EQ(RawProfileRuleLinkExt::toLink(runTask(db->profileRuleLinks.select().getSingle())),
              link);
    EXPECT_EQ(get(db->proxyGroupsDao.query(42)), QList<ProxyGroup>{group});
}

TEST_F(MappingTest, ProfileLosesWhatItsColumnsCannotHold) {
    Profile profile = sampleProfile();
    // The 750 ms do not fit a column of whole seconds, and the 1500 microseconds below become 1 ms
    // in a column of whole milliseconds.
    profile.lastUpdateDate = QDateTime(QDate(2026, 1, 15), QTime(10, 0, 0, 750));
    profile.autoUpdateDuration = std::chrono::microseconds(1500);
    const Profile back = roundTrip(profile);
    EXPECT_NE(back, profile);
    EXPECT_EQ(back.lastUpdateDate, QDateTime(QDate(2026, 1, 15), QTime(10, 0, 0)));
    // Compared in microseconds, so a remainder would show: 1500 is not equal to 1000.
    EXPECT_EQ(std::chrono::microseconds(back.autoUpdateDuration), std::chrono::milliseconds(1));
    // asStored must predict the loss without a database. A change to the precision of a column has
    // to be made there as well, or this comparison fails.
    EXPECT_EQ(ProfilesCompanionExt::asStored(profile), back);
}

TEST_F(MappingTest, ProfileOrderIsThePassedOneElseItsOwn) {
    Profile profile = sampleProfile();
    profile.order = 7;
    // The profile's own order is 7, but the argument 3 wins; the next line falls back to 7 when no
    // argument is given.
    EXPECT_EQ(ProfilesCompanionExt::toCompanion(profile, 3).order, Value<qint64>(3));
    EXPECT_EQ(ProfilesCompanionExt::toCompanion(profile).order, Value<qint64>(7));
    // With neither an argument nor an own order the column is NULL, which reads back as unset and
    // not as position 0.
    profile.order.reset();
    EXPECT_EQ(roundTrip(profile).order, std::nullopt);
    EXPECT_EQ(stored("\"order\"", "profiles"), "NULL");
}

TEST_F(MappingTest, SubscriptionFiguresReadTolerantly) {
    roundTrip(sampleProfile());
    // Only total is present; the missing figures read as 0.
    execRaw(path, R"(UPDATE profiles SET subscription_info = '{"total":10}')");
    auto rows = runTask(db->profiles.select().get());
    EXPECT_EQ(rows[0].subscriptionInfo, (SubscriptionInfo{0, 0, 10, 0}));
    // Valid JSON of the wrong shape is an error, unlike an object with missing keys. It is raised
    // by the select itself, before any conversion to a Profile.
    execRaw(path, R"(UPDATE profiles SET subscription_info = '[1]')");
    EXPECT_THROW(runTask(db->profiles.select().get()), DataReadError);
}

TEST_F(MappingTest, ProfileWriteCheck) {
    auto companion = ProfilesCompanionExt::toCompanion(sampleProfile());
    // An explicit null is accepted for a nullable column, and put returns the row id 42. The same
    // companion with a null label is then refused.
    companion.currentGroupName = Value<QString>::null();
    EXPECT_EQ(runTask(db->profiles.put(companion)), 42);
    companion.label = Value<QString>::null();
    try {
        runTask(db->profiles.put(companion));
        // Reached only when put did not throw. An exception of another type is not caught here and
        // fails the test as well.
        ADD_FAILURE() << "written";
    } catch (const InvalidDataError& error) {
        // Only the end is compared, which names the column and the reason; the text before it is
        // left open.
        EXPECT_TRUE(error.message().endsWith(
            "\u2022 label: This column is not nullable and doesn't have a default value. Null "
            "fields thus can't be inserted.\n"));
    }
}

TEST_F(MappingTest, ScriptKeepsWholeSeconds) {
    const Script script{8, "Add rules", QDateTime(QDate(2026, 2, 1), QTime(8, 30, 15, 400))};
    runTask(db->scripts.put(ScriptsCompanionExt::toCompanion(script)));
    // The column holds seconds since the epoch, so the 400 ms are gone already in the stored text
    // and not first on reading.
    EXPECT_EQ(stored("id, label, last_update_time", "scripts"),
              "8|Add rules|" + std::to_string(script.lastUpdateTime.toSecsSinceEpoch()));
    const Script back = RawScriptExt::toScript(runTask(db->scripts.select().getSingle()));
    EXPECT_EQ(back, (Script{8, "Add rules", QDateTime(QDate(2026, 2, 1), QTime(8, 30, 15))}));
}

TEST_F(MappingTest, RuleTakesTheOrderOfItsLink) {
    Rule rule = Rule::parse("IP-CIDR,10.0.0.0/8,DIRECT,no-resolve", 5);
    rule.order = QStringLiteral("a3");
    runTask(db->rules.put(RulesCompanionExt::toCompanion(rule)));
    // The last two columns are the flags: no-resolve gives 1 and src stays 0. No column holds
    // "a3", so toRule has to be handed the order, and without it the rule comes back unordered.
    EXPECT_EQ(stored("*", "rules"), "5|IP_CIDR|10.0.0.0/8|DIRECT|NULL|NULL|1|0");
    const RawRule row = runTask(db->rules.select().getSingle());
    EXPECT_EQ(RawRuleExt::toRule(row, QStringLiteral("a3")), rule);
    EXPECT_EQ(RawRuleExt::toRule(row).order, std::nullopt);
}

// Rows have no column for parameters beyond the flags: they go into the content as rows have
// always held such lines, so the rule read back gives the same line to the core.
TEST_F(MappingTest, RuleParametersAreStoredAsTheLineTheyGive) {
    struct Case {
        const char* line;
        const char* row;
    };
    // With extra parameters the last part of the line lands in the target column, and what stands
    // between the type and that part goes into the content, or into the provider for RULE-SET. So
    // "DOMAIN,a.com,DIRECT,x,y" gives the content "a.com,DIRECT,x" and the target "y". A
    // no-resolve caught up in this is plain text and its flag stays 0. MATCH differs: its target
    // keeps the whole rest, "Final,extra".
    const Case cases[] = {
        {"IP-CIDR,10.0.0.0/8,DIRECT,extra,no-resolve",
         "1|IP_CIDR|10.0.0.0/8,DIRECT,extra|no-resolve|NULL|NULL|0|0"},
        {"DOMAIN,a.com,DIRECT,x,y", "2|DOMAIN|a.com,DIRECT,x|y|NULL|NULL|0|0"},
        {"RULE-SET,ads,REJECT,no-resolve,extra",
         "3|RULE_SET|NULL|extra|ads,REJECT,no-resolve|NULL|0|0"},
        {"MATCH,Final,extra", "4|MATCH|Final|Final,extra|NULL|NULL|0|0"},
        // Flags alone are the row's own columns.
        {"GEOIP,CN,DIRECT,no-resolve", "5|GEOIP|CN|DIRECT|NULL|NULL|1|0"},
    };
    qint64 id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The ids count up from 1 and are the first figure of each expected row, so a case
        // inserted in the middle shifts the numbers after it.
        const Rule rule = Rule::parse(QString::fromUtf8(c.line), ++id);
        runTask(db->rules.put(RulesCompanionExt::toCompanion(rule)));
        EXPECT_EQ(stored("*", "rules WHERE id = " + std::to_string(id)), c.row);
        const Rule back = RawRuleExt::toRule(
            runTask(db->rules.select(Expr::column("id").equals(id)).getSingle()));
        // The line must survive unchanged even though its parts were spread over other columns;
        // the next check then asks that parsing puts them back into their proper fields.
        EXPECT_EQ(RuleExt::rawValue(back), QString::fromUtf8(c.line));
        // The fields read back as the line reads, not with the parameters inside them.
        EXPECT_EQ(back, rule);
    }
}

TEST_F(MappingTest, RuleOfAnUnknownTypeIsRefusedRatherThanStoredAsAnother) {
    try {
        // Parsing accepts the unknown type; the conversion to a companion is what throws, so
        // nothing reaches the table.
        RulesCompanionExt::toCompanion(Rule::parse("NEW-TYPE,a.com,DIRECT", 1));
        ADD_FAILURE() << "stored";
    } catch (const InvalidDataError& error) {
        EXPECT_EQ(error.message(), "The rule type \"NEW-TYPE\" cannot be stored");
    }
    // Rule texts of older versions convert as they always did.
    const RulesCompanion old = parseStoredRule("NEW-TYPE,a.com,DIRECT", 2);
    // The path for stored rule texts falls back to DOMAIN for the same line that toCompanion
    // refuses, so the two conversions must not be merged.
    EXPECT_EQ(old.ruleAction, Value<RuleAction>(RuleAction::DOMAIN));
    EXPECT_EQ(old.content, Value<QString>("a.com"));
}

TEST_F(MappingTest, LinkIsKeyedByItsPartsAndDerivesTheKeyAgain) {
    // The key joins profile, rule and scene with "_" and leaves out absent parts: 12, 34 and added
    // give "12_34_added", a bare rule gives "34". All three links name rule 34 and still keep
    // separate rows.
    const std::vector<std::pair<ProfileRuleLink, QString>> cases = {
        {{12, 34, RuleScene::added, "a0"}, "12_34_added"},
        {{std::nullopt, 34, std::nullopt, "a1"}, "34"},
        {{12, 34, RuleScene::disabled, std::nullopt}, "12_34_disabled"},
    };
    for (const auto& [link, key] : cases) {
        const auto companion = ProfileRuleLinksCompanionExt::toCompanion(link);
        EXPECT_EQ(companion.id, Value<QString>(key));
        runTask(db->profileRuleLinks.put(companion));
    }
    // Reading by rowid gives the order of insertion, which the loop relies on to match rows[i]
    // with cases[i].
    const auto rows = runTask(db->profileRuleLinks.select(std::nullopt, "rowid").get());
    ASSERT_EQ(rows.size(), 3);
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(RawProfileRuleLinkExt::toLink(rows[i]), cases[i].first);
    // The order passed as an argument replaces the link's own "a0".
    EXPECT_EQ(ProfileRuleLinksCompanionExt::toCompanion(cases[0].first, "b5").order,
              Value<QString>("b5"));
}

// A name that begins with U+FEFF is another name to the core; text and JSON columns keep it.
TEST_F(MappingTest, NamesKeepALeadingByteOrderMark) {
    const QString bom(QChar(0xFEFF));
    ProxyGroup group;
    group.id = 3;
    group.name = bom + "Auto";
    group.type = GroupType::Selector;
    // The two members differ only in the leading mark. If reading dropped it, they would become
    // the same name.
    group.proxies = QList<QString>{bom + "HK 01", "HK 01"};
    runTask(db->proxyGroups.put(ProxyGroupsCompanionExt::toCompanion(group, 5)));
    // The group had no profile of its own, so the companion took the 5 passed to it; the expected
    // value has to follow.
    group.profileId = 5;
    EXPECT_EQ(RawProxyGroupExt::toProxyGroup(runTask(db->proxyGroups.select().getSingle())), group);
}

TEST_F(MappingTest, GroupProfileIdAndTypeForms) {
    ProxyGroup group;
    group.id = 1;
    group.name = "Auto";
    group.type = GroupType::URLTest;
    group.proxies = QList<QString>{"HK", "JP"};
    group.disableUDP = true;
    group.order = "a0";
    EXPECT_EQ(ProxyGroupsCompanionExt::toCompanion(group, 5).profileId, Value<qint64>(5));
    group.profileId = 9;
    // The two arguments rank differently: the group's own profile 9 wins over the passed 5, while
    // the passed order "a7" wins over the group's own "a0".
    const auto companion = ProxyGroupsCompanionExt::toCompanion(group, 5, QStringLiteral("a7"));
    EXPECT_EQ(companion.profileId, Value<qint64>(9));
    EXPECT_EQ(companion.order, Value<QString>("a7"));
    runTask(db->proxyGroups.put(ProxyGroupsCompanionExt::toCompanion(group)));
    // The type is stored in the spelling "url-test", member lists as JSON, and an unset list as
    // NULL rather than [].
    EXPECT_EQ(stored("profile_id, type, proxies, use, disable_u_d_p", "proxy_groups"),
              "9|url-test|[\"HK\",\"JP\"]|NULL|1");
    EXPECT_EQ(RawProxyGroupExt::toProxyGroup(runTask(db->proxyGroups.select().getSingle())), group);

    // Older spellings read leniently and are written back in the core's spelling.
    const std::vector<std::pair<std::string, GroupType>> spellings = {
        {"Select", GroupType::Selector},
        {"urltest", GroupType::URLTest},
        {"LoadBalance", GroupType::LoadBalance}};
    // Each round plants one spelling with raw SQL, reads it and writes it back. "urltest", for
    // one, reads as URLTest and is stored as "url-test". The put replaces the same row by its id,
    // so getSingle still finds exactly one.
    for (const auto& [text, type] : spellings) {
        execRaw(path, "UPDATE proxy_groups SET type = '" + text + "'");
        const ProxyGroup read =
            RawProxyGroupExt::toProxyGroup(runTask(db->proxyGroups.select().getSingle()));
        EXPECT_EQ(read.type, type) << text;
        runTask(db->proxyGroups.put(ProxyGroupsCompanionExt::toCompanion(read)));
        EXPECT_EQ(stored("type", "proxy_groups"), value(type).toStdString());
    }
    // Leniency ends at names that match no type: they throw instead of falling back to some
    // default type.
    execRaw(path, "UPDATE proxy_groups SET type = 'chain'");
    EXPECT_THROW(RawProxyGroupExt::toProxyGroup(runTask(db->proxyGroups.select().getSingle())),
                 UnimplementedError);
}

}  // namespace
