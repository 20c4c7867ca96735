// Opening files: a new file gets the exact schema, older files are upgraded to exactly the same
// schema in one transaction, later and damaged files are refused and left as they were.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "database/database.h"
#include "database/schema.h"
#include "db_test_support.h"
#include "run_task.h"
#include "temp_home.h"

using namespace ostrune;
using namespace ostrune::test;

namespace {

// The schema as SQLite stores it, written out by hand.
const std::vector<std::pair<std::string, std::string>> goldenTables = {
    {"profiles",
     R"(CREATE TABLE "profiles" ("id" INTEGER NOT NULL, "label" TEXT NOT NULL, "current_group_name" TEXT NULL, "url" TEXT NOT NULL, "last_update_date" INTEGER NULL, "overwrite_type" TEXT NOT NULL, "script_id" INTEGER NULL, "auto_update_duration_millis" INTEGER NOT NULL, "subscription_info" TEXT NULL, "auto_update" INTEGER NOT NULL CHECK ("auto_update" IN (0, 1)), "selected_map" TEXT NOT NULL, "unfold_set" TEXT NOT NULL, "order" INTEGER NULL, PRIMARY KEY ("id")))"},
    {"scripts",
     R"(CREATE TABLE "scripts" ("id" INTEGER NOT NULL, "label" TEXT NOT NULL, "last_update_time" INTEGER NOT NULL, PRIMARY KEY ("id")))"},
    {"rules",
     R"(CREATE TABLE "rules" ("id" INTEGER NOT NULL, "rule_action" TEXT NOT NULL, "content" TEXT NULL, "rule_target" TEXT NULL, "rule_provider" TEXT NULL, "sub_rule" TEXT NULL, "no_resolve" INTEGER NOT NULL DEFAULT 0 CHECK ("no_resolve" IN (0, 1)), "src" INTEGER NOT NULL DEFAULT 0 CHECK ("src" IN (0, 1)), PRIMARY KEY ("id")))"},
    {"profile_rule_mapping",
     R"(CREATE TABLE "profile_rule_mapping" ("id" TEXT NOT NULL, "profile_id" INTEGER NULL REFERENCES profiles (id) ON DELETE CASCADE, "rule_id" INTEGER NOT NULL REFERENCES rules (id) ON DELETE CASCADE, "scene" TEXT NULL, "order" TEXT NULL, PRIMARY KEY ("id")))"},
    {"proxy_groups",
     R"(CREATE TABLE "proxy_groups" ("id" INTEGER NOT NULL, "profile_id" INTEGER NULL REFERENCES profiles (id) ON DELETE CASCADE, "name" TEXT NOT NULL, "type" TEXT NOT NULL, "proxies" TEXT NULL, "use" TEXT NULL, "url" TEXT NULL, "interval" INTEGER NULL, "timeout" INTEGER NULL, "max_failed_times" INTEGER NULL, "lazy" INTEGER NULL CHECK ("lazy" IN (0, 1)), "disable_u_d_p" INTEGER NULL CHECK ("disable_u_d_p" IN (0, 1)), "filter" TEXT NULL, "exclude_filter" TEXT NULL, "exclude_type" TEXT NULL, "expected_status" TEXT NULL, "include_all" INTEGER NULL CHECK ("include_all" IN (0, 1)), "include_all_proxies" INTEGER NULL CHECK ("include_all_proxies" IN (0, 1)), "include_all_providers" INTEGER NULL CHECK ("include_all_providers" IN (0, 1)), "hidden" INTEGER NULL CHECK ("hidden" IN (0, 1)), "icon" TEXT NULL, "order" TEXT NULL, "extra" TEXT NULL, PRIMARY KEY ("id")))"},
    {"icon_records",
     R"(CREATE TABLE "icon_records" ("url" TEXT NOT NULL, "last_accessed" INTEGER NOT NULL, PRIMARY KEY ("url")))"},
    {"smart_proxy_probe_records",
     R"(CREATE TABLE "smart_proxy_probe_records" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "profile_id" TEXT NOT NULL, "group_name" TEXT NOT NULL, "proxy_name" TEXT NOT NULL, "country_code" TEXT NOT NULL, "provider_name" TEXT NULL, "event_type" TEXT NOT NULL, "test_url" TEXT NULL, "delay_ms" INTEGER NULL, "success" INTEGER NOT NULL CHECK ("success" IN (0, 1)), "failure_reason" TEXT NULL, "created_at" INTEGER NOT NULL))"},
};

// The position of an entry matters as well as its text. GeneratedStatementsAreTheGoldenOnes
// compares this list with schema::indexes slot by slot, and v1Schema() and v2Schema() pick entries
// by number: [1] is the index of version 1, and [0] to [2] are those of version 2. A new index
// therefore goes at the end, or those two functions must be renumbered.
const std::vector<MasterEntry> goldenIndexes = {
    {"index", "idx_rule_target", "rules", "CREATE INDEX idx_rule_target ON rules (rule_target)"},
    {"index", "idx_profile_scene_order", "profile_rule_mapping",
     R"(CREATE INDEX idx_profile_scene_order ON profile_rule_mapping (profile_id, scene, "order"))"},
    {"index", "idx_profile_name_order", "proxy_groups",
     R"(CREATE INDEX idx_profile_name_order ON proxy_groups (profile_id, name, "order"))"},
    {"index", "last_accessed_url", "icon_records",
     "CREATE INDEX last_accessed_url ON icon_records (last_accessed, url)"},
    {"index", "idx_probe_profile_country_time", "smart_proxy_probe_records",
     "CREATE INDEX idx_probe_profile_country_time ON smart_proxy_probe_records (profile_id, "
     "country_code, created_at)"},
    {"index", "idx_probe_profile_proxy_time", "smart_proxy_probe_records",
     "CREATE INDEX idx_probe_profile_proxy_time ON smart_proxy_probe_records (profile_id, "
     "group_name, proxy_name, created_at)"},
};

// Looks the table up by name and throws for an unknown one, so a misspelt name stops the test at
// once instead of adding an empty statement to a hand-built file.
std::string golden(const std::string& table) {
    for (const auto& [name, sql] : goldenTables)
        if (name == table)
            return sql;
    throw std::logic_error("no golden table " + table);
}

// A file of an older version as that version wrote it: tables kept unchanged into version 3
// are as above, the rules of version 1 are single texts.
const std::string v1RulesTable =
    R"(CREATE TABLE "rules" ("id" INTEGER NOT NULL, "value" TEXT NOT NULL, PRIMARY KEY ("id"));)";

// Builds the SQL of a version 1 file. With withRules false the rules table is left out, and the
// caller either leaves it missing or appends one of another shape. The link table may still be
// created then, because SQLite accepts a REFERENCES clause to a table that does not exist yet.
std::string v1Schema(bool withRules = true) {
    std::string sql =
        golden("profiles") + ";" + golden("scripts") + ";" + golden("profile_rule_mapping") + ";";
    if (withRules)
        sql += v1RulesTable;
    // Entry [1] indexes profile_rule_mapping, which the text above has already created. Version 1
    // has no other index, so an upgrade from here must add the remaining five.
    sql += goldenIndexes[1].sql + ";PRAGMA user_version = 1;";
    return sql;
}

// Builds the SQL of a version 2 file: all the golden tables except the probe table, and the first
// three indexes. The tables come first because CREATE INDEX needs its table to exist.
std::string v2Schema() {
    std::string sql;
    for (const auto& [name, ddl] : goldenTables)
        if (name != "smart_proxy_probe_records")
            sql += ddl + ";";
    // icon_records is created above but its index, entry [3], is not. An upgrade from version 2
    // must therefore add an index to a table that is already there, besides the probe table with
    // its own two.
    sql += goldenIndexes[0].sql + ";" + goldenIndexes[1].sql + ";" + goldenIndexes[2].sql + ";";
    return sql + "PRAGMA user_version = 2;";
}

// GoogleTest builds a new fixture for each test, so the tests share no files. The path is derived
// from home and must stay declared after it, since members are initialised in order of
// declaration. No file exists at the path until a test writes one or opens a Database there.
struct SchemaTest : ::testing::Test {
    TempHome home;
    QString path = home.file("database.sqlite");

    // Opens the file through a Database (running one statement) and closes it; gives the
    // error message of the open, or "" when it succeeded.
    QString open(Trust trust = Trust::trusted) {
        // Creating the Database does not show whether the file can be opened: the open happens
        // with the first statement, and its error arrives there. The count below serves only to
        // force it.
        auto db = Database::atPath(path, trust);
        QString error;
        try {
            runTask(db->scripts.count().get());
        } catch (const DatabaseError& e) {
            error = e.message();
        }
        // The connection is closed before returning because callers go on to read the file's
        // bytes, run raw SQL on it or open it again.
        runTask(db->close());
        return error;
    }

    // Gives the schema entries of a file that Database has just created in a directory of its own.
    // Upgrade tests compare against this, so they check that an old file ends up like a new one,
    // while NewFileGetsTheWholeSchemaInOrderAtVersion3 ties the new file to the handwritten text.
    // Both sides must be read with the same second argument to masterOf.
    std::vector<MasterEntry> freshMaster() {
        TempHome other;
        const QString fresh = other.file("fresh.sqlite");
        auto db = Database::atPath(fresh);
        runTask(db->scripts.count().get());
        runTask(db->close());
        return masterOf(fresh, true);
    }
};

TEST_F(SchemaTest, GeneratedStatementsAreTheGoldenOnes) {
    // The sizes are asserted, not just expected, because the loop uses one index for both lists
    // and would otherwise read past the end of the shorter one.
    ASSERT_EQ(schema::tables.size(), goldenTables.size());
    for (std::size_t i = 0; i < schema::tables.size(); ++i) {
        const auto& [name, sql] = goldenTables[i];
        EXPECT_EQ(schema::tables[i]->name, name);
        // Created only where absent: the stored text drops "IF NOT EXISTS".
        std::string expected = sql;
        // Only the first 13 characters are replaced, so CREATE TABLE "rules" (... becomes CREATE
        // TABLE IF NOT EXISTS "rules" (... and the rest stays as SQLite stores it. The closing
        // semicolon is added in the comparison because the stored text has none.
        expected.replace(0, std::string("CREATE TABLE ").size(), "CREATE TABLE IF NOT EXISTS ");
        EXPECT_EQ(schema::createTableSql(*schema::tables[i]), expected + ";");
    }
    ASSERT_EQ(schema::indexes.size(), goldenIndexes.size());
    for (std::size_t i = 0; i < schema::indexes.size(); ++i)
        EXPECT_EQ(schema::indexes[i]->sql, goldenIndexes[i].sql);
}

TEST_F(SchemaTest, NewFileGetsTheWholeSchemaInOrderAtVersion3) {
    ASSERT_EQ(open(), "");
    std::vector<MasterEntry> expected;
    for (const auto& [name, sql] : goldenTables) {
        expected.push_back({"table", name, name, sql});
        // SQLite adds an automatic index for a primary key that is not the rowid. These two tables
        // have a TEXT key and get one; in the others an INTEGER key is the rowid itself, so there
        // is nothing to add. Such an index has no SQL text, which shows here as "NULL".
        if (name == "profile_rule_mapping" || name == "icon_records")
            expected.push_back({"index", "sqlite_autoindex_" + name + "_1", name, "NULL"});
        // AUTOINCREMENT makes SQLite create its own sqlite_sequence table along with the first
        // table that uses it, so the entry follows the probe table directly.
        if (name == "smart_proxy_probe_records")
            expected.push_back({"table", "sqlite_sequence", "sqlite_sequence",
                                "CREATE TABLE sqlite_sequence(name,seq)"});
    }
    expected.insert(expected.end(), goldenIndexes.begin(), goldenIndexes.end());
    EXPECT_EQ(masterOf(path), expected);
    EXPECT_EQ(userVersionOf(path), 3);

    // A row is added from outside, then the file is opened once more. The bytes must stay equal:
    // opening a file that is already at version 3 may not rewrite, renumber or recreate anything.
    execRaw(path, "INSERT INTO scripts VALUES (1, 'a', 5)");
    const QByteArray before = bytesOf(path);
    ASSERT_EQ(open(), "");
    EXPECT_EQ(bytesOf(path), before);
}

TEST_F(SchemaTest, Version2GainsTheProbeTableAndMissingIndexesOnly) {
    execRaw(path, v2Schema());
    // The rows cover what an upgrade could disturb: NULL columns, a flag set to 1 where the
    // default is 0, a link without a profile, and JSON text with quotes. Group 5 names profile 1,
    // which does not exist, so the upgrade must not depend on references being satisfied.
    execRaw(path,
            "INSERT INTO scripts VALUES (3, 'js', 100);"
            "INSERT INTO rules VALUES (4, 'DOMAIN', 'a.com', 'DIRECT', NULL, NULL, 0, 1);"
            "INSERT INTO profile_rule_mapping VALUES ('4', NULL, 4, NULL, 'a0');"
            "INSERT INTO proxy_groups (id, profile_id, name, type, proxies) "
            "VALUES (5, 1, 'G', 'select', '[\"HK\"]');");

    ASSERT_EQ(open(), "");
    EXPECT_EQ(masterOf(path, true), freshMaster());
    EXPECT_EQ(userVersionOf(path), 3);
    EXPECT_EQ(rowsOf(path, "SELECT * FROM rules"),
              std::vector<std::string>{"4|DOMAIN|a.com|DIRECT|NULL|NULL|0|1"});
    EXPECT_EQ(rowsOf(path, "SELECT * FROM profile_rule_mapping"),
              std::vector<std::string>{"4|NULL|4|NULL|a0"});
    EXPECT_EQ(rowsOf(path, "SELECT id, proxies FROM proxy_groups"),
              std::vector<std::string>{"5|[\"HK\"]"});
}

TEST_F(SchemaTest, Version1WithoutRulesGainsAnEmptyRulesTableWithItsIndex) {
    // The upgrade has to create rules before idx_rule_target, which is built on it. There are no
    // texts to convert, so the missing table must not count as an error either.
    execRaw(path, v1Schema(false));
    ASSERT_EQ(open(), "");
    EXPECT_EQ(masterOf(path, true), freshMaster());
    EXPECT_TRUE(rowsOf(path, "SELECT * FROM rules").empty());
}

TEST_F(SchemaTest, Version1WhoseRulesAreConvertedKeepsThem) {
    // The version number says 1, but rules already has the later columns and no "value" column.
    // The upgrade must go by the table's real shape, since reading "value" here would fail. The
    // row must come through untouched, with its content still NULL.
    execRaw(path, v1Schema(false) + golden("rules") + ";" +
                      "INSERT INTO rules VALUES (9, 'MATCH', NULL, 'DIRECT', NULL, NULL, 0, 0);");
    ASSERT_EQ(open(), "");
    EXPECT_EQ(rowsOf(path, "SELECT * FROM rules"),
              std::vector<std::string>{"9|MATCH|NULL|DIRECT|NULL|NULL|0|0"});
    EXPECT_EQ(masterOf(path, true), freshMaster());
}

TEST_F(SchemaTest, Version1LinksGetFreshKeysInReverseOrder) {
    // The old keys are a0, a1 and a2 for the added links, Zz for the global one and NULL for the
    // disabled one. Fresh keys are dealt out across all links in one run: 7 gets a0, 12_3_added
    // moves from a2 to a1, 12_2_added from a1 to a2, 12_1_added from a0 to a3, and 12_7_disabled
    // gets a4.
    execRaw(path, v1Schema(false) + golden("rules") + ";" +
                      "INSERT INTO profile_rule_mapping VALUES "
                      "('12_1_added', 12, 1, 'added', 'a0'), ('12_2_added', 12, 2, 'added', 'a1'),"
                      "('12_3_added', 12, 3, 'added', 'a2'), ('7', NULL, 7, NULL, 'Zz'),"
                      "('12_7_disabled', 12, 7, 'disabled', NULL);");
    ASSERT_EQ(open(), "");
    // Sorted by scene (NULL first), then old key descending: the global link, then the added
    // links from a2 down, then the disabled one.
    EXPECT_EQ(rowsOf(path, R"(SELECT id, "order" FROM profile_rule_mapping ORDER BY "order")"),
              (std::vector<std::string>{"7|a0", "12_3_added|a1", "12_2_added|a2", "12_1_added|a3",
                                        "12_7_disabled|a4"}));
    // Only the order key is rewritten. The link that had no key at all keeps its profile, rule and
    // scene.
    EXPECT_EQ(rowsOf(path,
                     "SELECT profile_id, rule_id, scene FROM profile_rule_mapping WHERE id = "
                     "'12_7_disabled'"),
              std::vector<std::string>{"12|7|disabled"});
}

TEST_F(SchemaTest, Version1RulesBecomeColumnsKeepingTheirIds) {
    // Each text takes a different path: a plain three-part rule, one with no-resolve, one with src
    // whose second part names a provider, one with commas inside parentheses, and MATCH, which has
    // only two parts.
    execRaw(path, v1Schema() +
                      "INSERT INTO rules VALUES (7, 'DOMAIN-KEYWORD,ads,REJECT'),"
                      "(8, 'IP-CIDR,10.0.0.0/8,DIRECT,no-resolve'), (9, 'RULE-SET,ads,REJECT,src'),"
                      "(10, 'AND,((DOMAIN,a.com),(NETWORK,UDP)),REJECT'), (11, 'MATCH,Proxy');"
                      "INSERT INTO profile_rule_mapping VALUES ('7', NULL, 7, NULL, 'a0');");
    ASSERT_EQ(open(), "");
    // Hyphens in the action become underscores. For rule 9 "ads" goes to rule_provider and content
    // stays NULL. For rule 10 the commas inside the parentheses do not split the text, so the
    // whole inner list is the content. For rule 11 the single part "Proxy" appears both as content
    // and as target.
    EXPECT_EQ(rowsOf(path, "SELECT * FROM rules ORDER BY id"),
              (std::vector<std::string>{
                  "7|DOMAIN_KEYWORD|ads|REJECT|NULL|NULL|0|0",
                  "8|IP_CIDR|10.0.0.0/8|DIRECT|NULL|NULL|1|0",
                  "9|RULE_SET|NULL|REJECT|ads|NULL|0|1",
                  "10|AND|((DOMAIN,a.com),(NETWORK,UDP))|REJECT|NULL|NULL|0|0",
                  "11|MATCH|Proxy|Proxy|NULL|NULL|0|0",
              }));
    // Exactly the schema of a new file: the column "value" is gone, the table reads as new.
    EXPECT_EQ(masterOf(path, true), freshMaster());
    // The link still finds its rule because the conversion keeps the ids: rule 7 is rule 7 in the
    // new table as well.
    EXPECT_EQ(rowsOf(path, "SELECT * FROM profile_rule_mapping"),
              std::vector<std::string>{"7|NULL|7|NULL|a0"});
}

TEST_F(SchemaTest, FailedUpgradeLeavesTheFileAsItWas) {
    // Each fails after earlier steps have created tables or rewritten rows: nothing of that may
    // remain, and the next open fails the same way.
    const std::vector<std::pair<std::string, QString>> cases = {
        {"INSERT INTO rules VALUES (7, 'DOMAIN-KEYWORD,ads,REJECT');"
         "INSERT INTO profile_rule_mapping VALUES ('12_7_added', 12, 7, 'Added', 'a0');",
         "RuleScene has no value named 'Added'"},
        {"INSERT INTO rules VALUES (7, 'DOMAIN-KEYWORD,ads,REJECT'), (8, 'GARBAGE');"
         "INSERT INTO profile_rule_mapping VALUES ('12_7_added', 12, 7, 'added', 'a0');",
         "Rule 8 cannot be converted"},
    };
    // The file is removed for every case because the CREATE TABLE statements of v1Schema() would
    // fail on the one left by the case before. The first case has a scene in the wrong letter
    // case, the second a rule text without any comma, placed after a rule that does convert.
    for (const auto& [rows, reason] : cases) {
        SCOPED_TRACE(rows);
        QFile::remove(path);
        execRaw(path, v1Schema() + rows);
        const QByteArray before = bytesOf(path);
        const auto masterBefore = masterOf(path);

        const QString error = open();
        EXPECT_TRUE(error.contains(reason)) << error.toStdString();
        EXPECT_EQ(masterOf(path), masterBefore);
        // The version must still read 1, because it decides what the next open does. A raised
        // number over an undone upgrade would make the file pass as current without the new
        // tables.
        EXPECT_EQ(userVersionOf(path), 1);
        EXPECT_EQ(bytesOf(path), before);
        EXPECT_TRUE(open().contains(reason));
        EXPECT_EQ(bytesOf(path), before);
    }
}

TEST_F(SchemaTest, LaterVersionIsRefusedAndKept) {
    execRaw(path, v2Schema() + "INSERT INTO scripts VALUES (1, 'x', 2); PRAGMA user_version = 4;");
    const QByteArray before = bytesOf(path);
    const QString error = open();
    EXPECT_TRUE(error.contains("newer version")) << error.toStdString();
    EXPECT_EQ(userVersionOf(path), 4);
    EXPECT_EQ(bytesOf(path), before);
}

TEST_F(SchemaTest, CreationFailureLeavesNoTables) {
    // A version-0 file that already holds one of our indexes: creating it again fails.
    execRaw(path, golden("rules") + ";" + goldenIndexes[0].sql + ";");
    const auto masterBefore = masterOf(path);
    // Only the presence of an error is checked, not its wording. The version then stays 0,
    // SQLite's value for a file that never set one, so the next open again treats the file as one
    // still to be created.
    EXPECT_FALSE(open().isEmpty());
    EXPECT_EQ(masterOf(path), masterBefore);
    EXPECT_EQ(userVersionOf(path), 0);
}

TEST_F(SchemaTest, FailedOpenIsTriedAgainByTheNextStatement) {
    // SQLite creates a missing file but not a missing directory, so the first statement fails. The
    // same Database object must then open the file once the directory exists, which means a failed
    // open may not be remembered as final.
    const QString dir = home.file("later");
    path = dir + "/database.sqlite";
    auto db = Database::atPath(path);
    EXPECT_THROW(runTask(db->scripts.count().get()), DatabaseError);
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_EQ(runTask(db->scripts.count().getSingle()), std::optional<qint64>(0));
    runTask(db->close());
    EXPECT_EQ(userVersionOf(path), 3);
}

// ---- Files from outside ----

TEST_F(SchemaTest, UntrustedFileWithForeignObjectsIsRefused) {
    // Each case adds one object to an otherwise correct file. The last one reuses the name of an
    // expected index but puts it on another table, so a check of names alone would let it through.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"trigger", "CREATE TRIGGER t AFTER INSERT ON scripts BEGIN DELETE FROM rules; END;"},
        {"view", "CREATE VIEW v AS SELECT * FROM scripts;"},
        {"table", "CREATE TABLE extra (x);"},
        {"index", "CREATE INDEX idx_extra ON scripts (label);"},
        {"index", "DROP INDEX idx_rule_target; CREATE INDEX idx_rule_target ON scripts (label);"},
    };
    for (const auto& [kind, sql] : cases) {
        SCOPED_TRACE(sql);
        QFile::remove(path);
        // A normal open first creates a complete version 3 file, which leaves the object added
        // next as the only reason to refuse it.
        ASSERT_EQ(open(), "");
        execRaw(path, sql);
        const QByteArray before = bytesOf(path);
        const QString error = open(Trust::untrusted);
        EXPECT_TRUE(error.contains(QStringLiteral("unexpected %1").arg(kind)))
            << error.toStdString();
        EXPECT_EQ(bytesOf(path), before);
    }
}

// The stricter mode must still allow the upgrade itself: the version 2 file gains its missing
// table and indexes just as it would with Trust::trusted.
TEST_F(SchemaTest, UntrustedFileIsUpgradedUnderRestrictions) {
    execRaw(path, v2Schema() + "INSERT INTO scripts VALUES (1, 'x', 2);");
    ASSERT_EQ(open(Trust::untrusted), "");
    EXPECT_EQ(masterOf(path, true), freshMaster());

    // Defensive mode: the schema cannot be written behind SQLite's back, as a trusted
    // connection could.
    for (const Trust trust : {Trust::trusted, Trust::untrusted}) {
        auto db = Database::atPath(path, trust);
        runTask(db->customStatement("PRAGMA writable_schema = ON"));
        auto rewrite =
            db->customStatement("UPDATE sqlite_master SET sql = sql WHERE name = 'scripts'");
        // The update sets sql to itself, so the schema stays as it was, yet SQLite counts the one
        // matching row and returns 1. With Trust::untrusted the same statement must fail.
        if (trust == Trust::trusted)
            EXPECT_EQ(runTask(std::move(rewrite)), 1);
        else
            EXPECT_THROW(runTask(std::move(rewrite)), DatabaseError);
        runTask(db->close());
    }
}

TEST_F(SchemaTest, UntrustedMissingFileIsNotCreated) {
    // A file from outside has to exist already. With Trust::trusted the same call would create it,
    // as freshMaster() relies on.
    EXPECT_FALSE(open(Trust::untrusted).isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

// ---- A group's unmodelled keys ----

using GroupExtraKeysTest = SchemaTest;

// A version-3 file written before groups kept their other keys: the column comes, last and as
// a new file has it, the version stays 3 and old rows read it as empty.
TEST_F(GroupExtraKeysTest, AVersion3FileWithoutTheColumnGainsItAndStays3) {
    std::string sql;
    for (const auto& [name, ddl] : goldenTables) {
        std::string table = ddl;
        if (name == "proxy_groups") {
            const std::string column = R"(, "extra" TEXT NULL)";
            // If the golden text no longer held this column, find() would give npos and erase()
            // would throw, so the test cannot go on with a table that was never changed.
            table.erase(table.find(column), column.size());
        }
        sql += table + ";";
    }
    for (const auto& index : goldenIndexes)
        sql += index.sql + ";";
    // The version is already 3, so the number gives no hint that something is missing. The upgrade
    // has to look at the columns of proxy_groups themselves.
    execRaw(path, sql + "PRAGMA user_version = 3;");
    execRaw(path,
            "INSERT INTO proxy_groups (id, profile_id, name, type) VALUES (5, 1, 'G', "
            "'url-test');");

    ASSERT_EQ(open(), "");
    EXPECT_EQ(masterOf(path, true), freshMaster());
    EXPECT_EQ(userVersionOf(path), 3);
    EXPECT_EQ(rowsOf(path, "SELECT id, extra FROM proxy_groups"),
              std::vector<std::string>{"5|NULL"});
    // Adding a column that exists is an error in SQLite, so the second open must notice it and
    // skip the step.
    ASSERT_EQ(open(), "") << "a second open finds the column there";
    EXPECT_EQ(masterOf(path, true), freshMaster());
    EXPECT_EQ(userVersionOf(path), 3);
}

}  // namespace
