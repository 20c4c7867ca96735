// Stored forms of values, the column converters, the write check and reading rows back.

#include <gtest/gtest.h>

#include <QTimeZone>

#include "database/converters.h"
#include "database/database.h"
#include "db_test_support.h"
#include "models/record_json.h"
#include "run_task.h"
#include "temp_home.h"

using namespace ostrune;
using namespace ostrune::test;

namespace {

// Gives each test a database file of its own in a temporary home. The members depend on their
// order: path is built from home, and db from path. Tests write through db and look at the file
// through path, or the other way round, so that the stored form and the read form are checked
// apart.
struct RowsTest : ::testing::Test {
    TempHome home;
    QString path = home.file("database.sqlite");
    std::unique_ptr<Database> db = Database::atPath(path);

    // The body runs before the members are destroyed, so the connection is closed while the
    // Database object and the temporary home still exist.
    ~RowsTest() override { runTask(db->close()); }

    // Lets a test pass a query's task directly and get its plain result, with T deduced from the
    // task.
    template <class T>
    auto run(QCoro::Task<T> task) {
        return runTask(std::move(task));
    }
    // Returns the message of a refused write, or an empty text if the write went through, so a
    // comparison with the expected message fails in that case too. Exceptions of other types are
    // not caught and fail the test by themselves.
    QString invalidMessage(QCoro::Task<qint64> task) {
        try {
            runTask(std::move(task));
        } catch (const InvalidDataError& error) {
            return error.message();
        }
        return {};
    }
};

TEST(ConvertersTest, WriteCompactJsonAndReadItBack) {
    // The second entry has a key outside ASCII and a value with a quote, a backslash and a line
    // break. QMap sorts by key, so Proxy comes first in the text whatever the order here.
    const QMap<QString, QString> map{{"Proxy", "HK 01"}, {"\u5168\u7403", "\"q\"\\\n"}};
    EXPECT_EQ(StringMapConverter::toSql({}), "{}");
    // Quote, backslash and line break are escaped, while the non-ASCII key is written as it is and
    // no space follows a colon or comma.
    EXPECT_EQ(StringMapConverter::toSql(map),
              "{\"Proxy\":\"HK 01\",\"\u5168\u7403\":\"\\\"q\\\"\\\\\\n\"}");
    EXPECT_EQ(StringMapConverter::fromSql(StringMapConverter::toSql(map)), map);

    // The items are out of alphabetical order to show that the list is not sorted. The control
    // character must be escaped, the accented letter must not.
    const QList<QString> list{"b", "a", "\u00e9\u0001"};
    EXPECT_EQ(StringListConverter::toSql({}), "[]");
    EXPECT_EQ(StringListConverter::toSql(list), "[\"b\",\"a\",\"\u00e9\\u0001\"]");
    EXPECT_EQ(StringListConverter::fromSql(StringListConverter::toSql(list)), list);
}

TEST(ConvertersTest, UnreadableJsonFails) {
    // Each pair holds a phrase the error message must contain and the text that causes it. The
    // second and third are valid JSON of the wrong shape.
    const std::vector<std::pair<const char*, QString>> maps = {
        {"not JSON", "{"}, {"not an object", "[]"}, {"a value that is not a text", "{\"a\":1}"}};
    for (const auto& [reason, text] : maps) {
        try {
            StringMapConverter::fromSql(text);
            // Reached only if the conversion did not throw.
            ADD_FAILURE() << "read " << text.toStdString();
        } catch (const DataReadError& error) {
            EXPECT_TRUE(error.message().contains(reason)) << error.message().toStdString();
        }
    }
    EXPECT_THROW(StringListConverter::fromSql("{}"), DataReadError);
    // A null among the items is refused and not skipped or turned into an empty text.
    EXPECT_THROW(StringListConverter::fromSql("[\"a\",null]"), DataReadError);
}

// The stored form is a count of seconds, so the fraction is lost on writing. Rounding goes down
// and not toward zero: -1500 ms is -1.5 s and is stored as -2, where cutting off the fraction
// would give -1.
TEST(StoredFormsTest, DateTimesKeepWholeSecondsTowardTheEarlierOne) {
    const QDateTime local(QDate(2026, 1, 15), QTime(10, 0, 0, 750));
    const SqlValue stored = SqlAdapter<QDateTime>::toSql(local);
    EXPECT_EQ(stored, SqlValue(local.toSecsSinceEpoch()));
    const QDateTime back = SqlAdapter<QDateTime>::fromSql(stored);
    EXPECT_EQ(back, QDateTime(QDate(2026, 1, 15), QTime(10, 0, 0)));
    // The number alone carries no time zone, and reading it yields local time.
    EXPECT_EQ(back.timeSpec(), Qt::LocalTime);
    // The 750 ms are gone, so a record with a fraction does not equal itself after a round trip.
    EXPECT_NE(back, local);
    // Before the epoch the earlier second is the more negative one.
    EXPECT_EQ(SqlAdapter<QDateTime>::toSql(QDateTime::fromMSecsSinceEpoch(-1500, QTimeZone::utc())),
              SqlValue(qint64(-2)));
}

TEST(StoredFormsTest, EnumerationsGoByExactDeclaredName) {
    EXPECT_EQ(SqlAdapter<RuleAction>::toSql(RuleAction::DOMAIN_SUFFIX),
              SqlValue(QStringLiteral("DOMAIN_SUFFIX")));
    EXPECT_EQ(SqlAdapter<RuleAction>::fromSql(QStringLiteral("IP_CIDR6")), RuleAction::IP_CIDR6);
    // A hyphen in place of the underscore, lower case and a number as text are all refused: no
    // normalising takes place.
    for (const char* text : {"DOMAIN-SUFFIX", "domain_suffix", "1"})
        EXPECT_THROW(SqlAdapter<RuleAction>::fromSql(QString(text)), DataReadError) << text;
    // An integer does not count as an enumeration's index, and a 2 is not taken as true for a
    // bool.
    EXPECT_THROW(SqlAdapter<RuleAction>::fromSql(qint64(1)), DataReadError);
    EXPECT_THROW(SqlAdapter<bool>::fromSql(qint64(2)), DataReadError);
}

// A slot has three states: a value, an explicit null, or absent. The three fields show one each,
// and the text must keep null and absent apart.
TEST(CompanionTest, TextFormShowsEverySlotWithItsPresence) {
    ScriptsCompanion companion;
    companion.label = QStringLiteral("js");
    companion.id = Value<qint64>::null();
    EXPECT_EQ(
        toString(companion),
        "ScriptsCompanion(id: Value(null), label: Value(js), lastUpdateTime: Value.absent())");
}

TEST_F(RowsTest, WriteCheckNamesEveryFailingColumn) {
    // Only id is set. Of the absent slots the message names ruleId alone, so profileId, scene,
    // order and rowid may be left out.
    auto link = ProfileRuleLinksCompanion{};
    link.id = QStringLiteral("5");
    EXPECT_EQ(invalidMessage(db->profileRuleLinks.put(link)),
              "Sorry, ProfileRuleLinksCompanion(id: Value(5), profileId: Value.absent(), ruleId: "
              "Value.absent(), scene: Value.absent(), order: Value.absent(), rowid: "
              "Value.absent()) cannot be used for that because: \n"
              "\u2022 ruleId: This value was required, but isn't present\n");

    // Starts from a complete companion and then breaks two columns in different ways, a null and a
    // missing value. Both must turn up in one message, so the check does not stop at the first.
    auto script = ScriptsCompanion::insert(QString(), QDateTime::currentDateTime());
    script.label = Value<QString>::null();
    script.lastUpdateTime = Value<QDateTime>::absent();
    const QString message = invalidMessage(db->scripts.put(script));
    EXPECT_TRUE(message.endsWith(
        "\u2022 label: This column is not nullable and doesn't have a default value. Null fields "
        "thus can't be inserted.\n"
        "\u2022 lastUpdateTime: This value was required, but isn't present\n"))
        << message.toStdString();

    // A NULL in a nullable column, and the converted columns, pass.
    auto group = ProxyGroupsCompanion::insert("G", "select");
    // The nulls here are explicit, unlike slots left absent. The write returns a positive number
    // once it has gone through.
    group.proxies = Value<QList<QString>>::null();
    group.url = Value<QString>::null();
    EXPECT_GT(run(db->proxyGroups.put(group)), 0);
    // Nothing of a failed check reached the file.
    EXPECT_EQ(rowsOf(path,
                     "SELECT COUNT(*) FROM scripts UNION ALL SELECT COUNT(*) FROM "
                     "profile_rule_mapping"),
              (std::vector<std::string>{"0", "0"}));
}

// For the converted column ruleAction the write check stays silent on null as well as on absent.
// Both writes reach SQLite, and the caller sees a DatabaseError where other columns give an
// InvalidDataError.
TEST_F(RowsTest, ConvertedColumnsAreLeftToSqliteConstraints) {
    auto rule = RulesCompanion::insert(RuleAction::DOMAIN);
    rule.ruleAction = Value<RuleAction>::null();
    EXPECT_THROW(run(db->rules.put(rule)), DatabaseError);
    rule.ruleAction = Value<RuleAction>::absent();
    EXPECT_THROW(run(db->rules.put(rule)), DatabaseError);
}

TEST_F(RowsTest, RowsReadBackAsWritten) {
    auto group = ProxyGroupsCompanion::insert("Auto", "url-test");
    group.id = 10;
    group.profileId = 5;
    // An empty list and a null are different values: the first is stored as [] and the second as
    // NULL.
    group.proxies = QList<QString>{};
    group.use = Value<QList<QString>>::null();
    group.lazy = true;
    group.disableUDP = false;
    group.order = QStringLiteral("a0");
    run(db->proxyGroups.put(group));
    // Reads the file with plain SQL to pin the stored form itself. A mistake made alike in writing
    // and reading would pass the comparison further down.
    EXPECT_EQ(rowsOf(path, "SELECT proxies, use, lazy, disable_u_d_p FROM proxy_groups"),
              std::vector<std::string>{"[]|NULL|1|0"});

    const auto rows = run(db->proxyGroups.select().get());
    ASSERT_EQ(rows.size(), 1);
    // The member use is left unset, which stands for the NULL written above.
    RawProxyGroup expected;
    expected.id = 10;
    expected.profileId = 5;
    expected.name = "Auto";
    expected.type = "url-test";
    expected.proxies = QList<QString>{};
    expected.lazy = true;
    expected.disableUDP = false;
    expected.order = "a0";
    EXPECT_EQ(rows[0], expected);
}

TEST_F(RowsTest, UnreadableRowsFailTheQuery) {
    run(db->scripts.count().get());  // creates the file
    // Each case pairs an insert SQLite accepts with the message the reader must give, which opens
    // with table and column. SQLite does not enforce column types here: a blob fits in a text
    // column, and 'yesterday' stays text in the integer one.
    const std::vector<std::pair<std::string, QString>> cases = {
        {"INSERT INTO rules VALUES (1, 'DOMAIN-SUFFIX', NULL, NULL, NULL, NULL, 0, 0)",
         "rules.rule_action: RuleAction has no value named 'DOMAIN-SUFFIX'"},
        {"INSERT INTO rules VALUES (1, 'DOMAIN', NULL, X'07', NULL, NULL, 0, 0)",
         "rules.rule_target: Expected a text, found a blob"},
        {"INSERT INTO proxy_groups (id, name, type, proxies) VALUES (1, 'G', 'select', '[1]')",
         "proxy_groups.proxies: The stored JSON array holds a value that is not a text"},
        {"INSERT INTO scripts VALUES (1, 'x', 'yesterday')",
         "scripts.last_update_time: Expected an integer of seconds, found 'yesterday'"},
    };
    for (const auto& [insert, message] : cases) {
        SCOPED_TRACE(insert);
        // Emptying the three tables first leaves the new row as the only one, so the failure must
        // come from this case and not from an earlier one.
        execRaw(path, "DELETE FROM rules; DELETE FROM proxy_groups; DELETE FROM scripts;" + insert);
        try {
            // The tables are read in turn for each case. Those without the bad row return nothing
            // and pass, and the select that meets it throws.
            run(db->rules.select().get());
            run(db->proxyGroups.select().get());
            run(db->scripts.select().get());
            ADD_FAILURE() << "read";
        } catch (const DataReadError& error) {
            EXPECT_EQ(error.message(), message);
        }
    }
}

TEST_F(RowsTest, NullInANotNullColumnFailsTheRead) {
    // A first query makes the schema exist, since the statements below edit the stored definition
    // of scripts.
    run(db->scripts.count().get());
    // Written behind the schema's back, as a damaged file may hold it.
    execRaw(path,
            "CREATE TABLE t (label TEXT); PRAGMA writable_schema = ON;"
            "UPDATE sqlite_master SET sql = replace(sql, '\"label\" TEXT NOT NULL', "
            "'\"label\" TEXT NULL') WHERE name = 'scripts';");
    // SQLite parses the schema when a connection first needs it, so the edited definition is
    // certain to apply only after reopening.
    run(db->close());
    db = Database::atPath(path);
    // Plain SQL goes around the write check, which would refuse a null label.
    run(db->customStatement("INSERT INTO scripts VALUES (1, NULL, 5)"));
    try {
        run(db->scripts.select().get());
        ADD_FAILURE() << "read";
    } catch (const DataReadError& error) {
        EXPECT_EQ(error.message(), "scripts.label holds NULL but may not be null");
    }
}

TEST(RowJsonTest, FieldNamesDateTimesAsMillisecondsEnumerationsByName) {
    RawRule rule{
        7, RuleAction::DOMAIN_SUFFIX, "a.com", "DIRECT", std::nullopt, std::nullopt, true, false};
    // Fields come out in declared order under their member names, and unset optional ones are
    // written as null, not left out.
    EXPECT_EQ(rule.toJson().dump(),
              R"({"id":7,"ruleAction":"DOMAIN_SUFFIX","content":"a.com","ruleTarget":"DIRECT",)"
              R"("ruleProvider":null,"subRule":null,"noResolve":true,"src":false})");
    EXPECT_EQ(RawRule::fromJson(rule.toJson()), rule);

    // JSON keeps the milliseconds, here 123, which the database form would drop. That is why this
    // record survives the round trip unchanged.
    const RawScript script{3, "js", QDateTime::fromMSecsSinceEpoch(1700000000123)};
    EXPECT_EQ(script.toJson().dump(), R"({"id":3,"label":"js","lastUpdateTime":1700000000123})");
    EXPECT_EQ(RawScript::fromJson(script.toJson()), script);

    const RawProfileRuleLink link{"12_7_added", 12, 7, RuleScene::added, "a0"};
    EXPECT_EQ(RawProfileRuleLink::fromJson(link.toJson()), link);
    // The text form puts the type name before the enumeration value, RuleScene.added.
    EXPECT_EQ(toString(link),
              "RawProfileRuleLink(id: 12_7_added, profileId: 12, ruleId: 7, scene: "
              "RuleScene.added, order: a0)");
}

}  // namespace
