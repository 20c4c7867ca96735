/*
 * Tests the conversion of the oldest settings into records, links, files and a renamed settings
 * map. Most tests call _oldToNowTask directly with separate source and target directories and a
 * fixed time, so what it reads, what it writes and what it returns can be checked apart. The last
 * test goes through oldToNowTask, which takes its directories from the global application path and
 * its time from the scheduler. Repeatability matters throughout: equal input must give equal ids,
 * since the migration may run again after a failure.
 */
#include "storage/old_to_now.h"

#include <gtest/gtest.h>

#include <QDir>

#include "common/app_path.h"
#include "common/snowflake.h"
#include "models/config.h"
#include "models/record_json.h"
#include "old_settings_fixture.h"
#include "run_task.h"
#include "temp_home.h"

using namespace ostrune;
using test::readFile;
using test::TempHome;

namespace {

// Joins the converted map into one object that Config::fromJson can read. The result must hold a
// configMap, as it is dereferenced without a check.
Json settingsOf(const MigrationData& data) {
    Json object = Json::object();
    for (auto it = data.configMap->cbegin(); it != data.configMap->cend(); ++it)
        object[it.key().toStdString()] = it.value().json();
    return object;
}

// Every file below root, relative path to content.
QMap<QString, QByteArray> filesBelow(const QString& root) {
    // Relative paths as sorted keys let two snapshots be compared with ==, names and contents at
    // once.
    QMap<QString, QByteArray> files;
    const QDir dir(root);
    // A lambda cannot name itself, so it gets itself as an argument. The explicit void is
    // required: the recursive call comes before a return type could be deduced.
    const auto walk = [&](const auto& self, const QString& path) -> void {
        // Without NoDotAndDotDot the walk would enter "." again and again and never end.
        for (const QFileInfo& info :
             QDir(path).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (info.isDir())
                self(self, info.filePath());
            else
                files.insert(dir.relativeFilePath(info.filePath()), readFile(info.filePath()));
        }
    };
    walk(walk, root);
    return files;
}

struct OldToNowTest : ::testing::Test {
    // Two roots show that the conversion reads from one and writes only to the other.
    TempHome source;
    TempHome target;
    // A fixed time, so that script records from two conversions can be equal.
    const QDateTime now{QDate(2026, 1, 15), QTime(10, 0)};
    const Json old = Json::parse(test::oldSettingsText());

    // Runs synchronously and lets exceptions through, so the tests can check their types.
    MigrationData convert(const Json& map) {
        return _oldToNowTask(map, source.path(), target.path(), now);
    }
};

TEST_F(OldToNowTest, TurnsTheOldListsIntoRecordsLinksAndFiles) {
    test::writeOldProfileFiles(source.path());
    const MigrationData data = convert(old);

    ASSERT_EQ(data.scripts.size(), 1);  // s2 has no label
    const Script script = data.scripts[0];
    EXPECT_EQ(script.label, "Rename");
    EXPECT_EQ(script.lastUpdateTime, now);
    // The script's text leaves the settings and becomes a file named by the new id.
    EXPECT_EQ(readFile(target.file(QStringLiteral("scripts/%1.js").arg(script.id))),
              "function main(c) { return c; }");

    ASSERT_EQ(data.rules.size(), 3);
    // Global rules come first, then the rules added by profiles, so a1 is found last although it
    // stands inside p1.
    const qint64 r1 = data.rules[0].id, r2 = data.rules[1].id, a1 = data.rules[2].id;
    EXPECT_EQ(data.rules[0], Rule::parse("DOMAIN,ads.example,REJECT", r1));
    EXPECT_EQ(data.rules[1], Rule::parse("MATCH,DIRECT", r2));
    EXPECT_EQ(data.rules[2], Rule::parse("DOMAIN-SUFFIX,corp.example,DIRECT", a1));

    ASSERT_EQ(data.profiles.size(), 3);  // profile 7 has no text id
    const Profile p1 = data.profiles[0], p2 = data.profiles[1], p3 = data.profiles[2];
    EXPECT_EQ(p1.label, "Work");
    EXPECT_EQ(p1.overwriteType, OverwriteType::script);
    EXPECT_EQ(p1.scriptId, script.id);
    EXPECT_EQ(p1.selectedMap, (QMap<QString, QString>{{"Proxy", "HK"}}));
    EXPECT_EQ(p2.overwriteType, OverwriteType::standard);
    EXPECT_EQ(p2.scriptId, std::nullopt);  // its script was dropped
    EXPECT_EQ(p3.label, "Plain");
    // p3 has no overwrite at all; standard is what a profile gets then.
    EXPECT_EQ(p3.overwriteType, OverwriteType::standard);
    EXPECT_EQ(p3.autoUpdateDuration, Microseconds{});

    // Global rules first, then per profile its added and its disabled rules; "zz" is unknown.
    const QList<ProfileRuleLink> links = {
        {std::nullopt, r1, std::nullopt, std::nullopt},
        {std::nullopt, r2, std::nullopt, std::nullopt},
        {p1.id, a1, RuleScene::added, std::nullopt},
        {p1.id, r1, RuleScene::disabled, std::nullopt},
        {p2.id, a1, RuleScene::disabled, std::nullopt},
    };
    // The comparison includes the order. One rule may have several links: r1 is global and also
    // disabled for p1, and a1 is added to p1 and disabled for p2, always through the same new id.
    EXPECT_EQ(data.links, links);
    EXPECT_TRUE(data.proxyGroups.isEmpty());

    // The profile files come from the source root and land under their new names in the target.
    for (const auto& [oldId, profile] : {std::pair{"p1", p1}, {"p2", p2}, {"p3", p3}}) {
        // Two missing files would compare as equal empty bytes; the file counts below rule that
        // out.
        EXPECT_EQ(readFile(target.file(QStringLiteral("profiles/%1.yaml").arg(profile.id))),
                  readFile(source.file(QStringLiteral("profiles/%1.yaml").arg(oldId))));
    }
    // Three profile files and the one script.
    EXPECT_EQ(filesBelow(target.path()).size(), 4);
    // The old files are copied, not moved, so a later run still finds them.
    EXPECT_EQ(filesBelow(source.path()).size(), 3);
}

// No old profile files are written here, so this also shows that the conversion goes through
// without them.
TEST_F(OldToNowTest, RenamesTheSettingsKeys) {
    const MigrationData data = convert(old);
    const Json settings = settingsOf(data);
    const Config config = Config::fromJson(settings);

    // "p2" is the second entry of the old list, hence index 1.
    EXPECT_EQ(config.currentProfileId, data.profiles[1].id);
    ASSERT_TRUE(config.davProps.has_value());
    EXPECT_EQ(*config.davProps, (DAVProps{"https://dav.example/", "ann", "old-secret", "old.zip"}));
    EXPECT_EQ(config.appSettingProps.restoreStrategy, RestoreStrategy::override);
    EXPECT_TRUE(config.appSettingProps.autoLaunch);
    EXPECT_EQ(config.proxiesStyleProps.type, ProxiesType::list);
    EXPECT_EQ(config.proxiesStyleProps.cardType, ProxyCardType::min);
    const AccessControlProps& access = config.vpnProps.accessControlProps;
    // The old switch isAccessControl stood at the top level beside accessControl; both end up
    // inside vpnProps, the switch as enable.
    EXPECT_TRUE(access.enable);
    EXPECT_EQ(access.mode, AccessControlMode::acceptSelected);
    EXPECT_EQ(access.acceptList, QList<QString>{"com.example.a"});
    // A value already in vpnProps must survive when the access control is put into it.
    EXPECT_FALSE(config.vpnProps.systemProxy);
    // Old keys stay beside the new ones; unknown keys pass through.
    EXPECT_EQ(settings["themeMode"], "dark");
    EXPECT_TRUE(settings.contains("dav"));
    // The list under the old key is replaced by the converted records, with the numeric id in
    // place of "p1".
    EXPECT_EQ(settings["profiles"][0]["id"], data.profiles[0].id);
}

TEST_F(OldToNowTest, CurrentProfileNamingNoConvertedProfileBecomesNull) {
    // "r1" is a known old id but of a rule, "missing" is no id at all, and "7" is the text form of
    // the number on the dropped profile. None may be taken for a profile.
    for (const Json& current : {Json("r1"), Json("missing"), Json("7")}) {
        SCOPED_TRACE(current.dump());
        Json map = old;
        map["currentProfileId"] = current;
        EXPECT_TRUE(settingsOf(convert(map))["currentProfileId"].is_null());
    }
}

// Converting the same settings again, after a crash before the version was stored or when an
// old backup is restored twice, gives the same records, so merging them overwrites instead of
// duplicating; the files are rewritten with the same names and contents.
TEST_F(OldToNowTest, SecondRunChangesNothing) {
    test::writeOldProfileFiles(source.path());
    const MigrationData first = convert(old);
    const auto filesAfterFirst = filesBelow(target.path());
    const MigrationData second = convert(old);
    // Compares ids, times and settings together; it holds only because the ids follow from the
    // input and now is fixed.
    EXPECT_EQ(second, first);
    EXPECT_EQ(filesBelow(target.path()), filesAfterFirst);

    // The settings saved from its result convert to themselves and to no further records.
    const Config saved = Config::fromJson(Config::fromJson(settingsOf(first)).toJson());
    const MigrationData again = convert(saved.toJson());
    // Settings in the new form have no old lists left, so a repeated conversion must not create
    // records.
    EXPECT_TRUE(again.scripts.isEmpty() && again.rules.isEmpty() && again.profiles.isEmpty() &&
                again.links.isEmpty());
    EXPECT_EQ(Config::fromJson(settingsOf(again)), saved);
}

TEST_F(OldToNowTest, IdsRiseInListOrderAndStayApartFromDrawnIds) {
    const MigrationData data = convert(old);
    // In the order the old ids are met: scripts, global rules, then each profile and its rules.
    const QList<qint64> ids = {data.scripts[0].id,  data.rules[0].id, data.rules[1].id,
                               data.profiles[0].id, data.rules[2].id, data.profiles[1].id,
                               data.profiles[2].id};
    // Strictly rising, so this proves that the ids are distinct as well.
    for (qsizetype i = 1; i < ids.size(); ++i)
        EXPECT_LT(ids[i - 1], ids[i]);
    for (const qint64 id : ids) {
        EXPECT_GT(id, 0);
        // Shifts the worker field to the bottom and keeps its ten bits, 0 to 1023. As the field
        // differs from the worker number of ids drawn while running, a converted id can never
        // equal a drawn one.
        EXPECT_NE((id >> Snowflake::workerIdShift) & 0x3FF, Snowflake::workerId);
    }

    // Other settings give other ids, so two old backups do not overwrite each other.
    Json other = old;
    // Only the first label changes, yet the loop expects new ids for p2 and p3 too: ids depend on
    // the settings as a whole, not on the single record.
    other["profiles"][0]["label"] = "Office";
    const MigrationData otherData = convert(other);
    for (const Profile& profile : otherData.profiles)
        EXPECT_FALSE(ids.contains(profile.id));
}

// The old id becomes part of a file name, so "../outside" would lead to outside.yaml above the
// profiles directory and "a/b" into a subdirectory. Both files exist, so the refusal must come
// from the id and not from a missing file.
TEST_F(OldToNowTest, ProfileIdsThatAreNoPlainNamesAreRefused) {
    test::writeFile(source.file("outside.yaml"), "secret: 1\n");
    test::writeFile(source.file("profiles/a/b.yaml"), "nested: 1\n");
    for (const char* id : {"../outside", "a/b", "..", ".", "", "a\\b"}) {
        SCOPED_TRACE(id);
        Json map = Json::object();
        // autoUpdateDuration is given because the profile reader demands it; without it the entry
        // could fail for that reason instead.
        map["profiles"] = Json::array({{{"id", id}, {"autoUpdateDuration", 0}}});
        EXPECT_THROW(convert(map), OldSettingsError);
    }
    // The refusal must come before anything is written.
    EXPECT_TRUE(filesBelow(target.path()).isEmpty());
}

TEST_F(OldToNowTest, ValuesOfAnotherTypeFailTheConversion) {
    const struct {
        const char* name;
        const char* patch;  // merged over the old settings
    } cases[] = {
        {"rules not a list", R"({"rules": {"id": "r1"}})"},
        {"rule id a number", R"({"rules": [{"id": 1, "value": "MATCH,DIRECT"}]})"},
        {"rule without id", R"({"rules": [{"value": "MATCH,DIRECT"}]})"},
        {"rule value a number", R"({"rules": [{"id": "r1", "value": 5}]})"},
        {"script content a number", R"({"scripts": [{"id": "s", "label": "l", "content": 1}]})"},
        {"overwrite not a map",
         R"({"profiles": [{"id": "p", "autoUpdateDuration": 0, "overwrite": "script"}]})"},
        {"added rules not a list",
         R"({"profiles": [{"id": "p", "autoUpdateDuration": 0,
             "overwrite": {"standardOverwrite": {"addedRules": {}}}}]})"},
        {"app setting not a map", R"({"appSetting": []})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json map = old;
        // A merge patch merges objects key by key but replaces lists whole: the patch for "rule
        // without id" leaves just that one rule, while scripts and profiles stay as in the
        // fixture.
        map.merge_patch(Json::parse(c.patch));
        EXPECT_THROW(convert(map), OldSettingsError);
    }
    // A profile entry the profile reader refuses fails with the reader's error and place.
    Json map = old;
    // The entry has a valid id but no autoUpdateDuration, so it passes the id check and fails in
    // the reader.
    map["profiles"] = Json::array({{{"id", "p"}}});
    try {
        convert(map);
        ADD_FAILURE() << "converted a profile without autoUpdateDuration";
    } catch (const JsonReadError& error) {
        // The path includes the position in the list, so a user's damaged entry can be found.
        EXPECT_EQ(error.path(), "profiles[0].autoUpdateDuration");
    }
}

// Source and target are the same home here, as at a real start: new files are written beside the
// old ones.
TEST(OldToNowTaskTest, ConvertsOnAWorkerWithinTheHomeDirectory) {
    test::VirtualScheduler clock;
    TempHome home;
    const AppPath path(AppDirs{home.path(), home.path(), home.path(), home.path(), home.path()});
    setAppPath(&path);
    test::writeOldProfileFiles(home.path());
    const MigrationData data =
        test::runTask(oldToNowTask(JsonValue(Json::parse(test::oldSettingsText()))), &clock);
    // Reset before the first ASSERT, which would leave the function early and keep the global
    // pointing at the local path.
    setAppPath(nullptr);
    ASSERT_EQ(data.profiles.size(), 3);
    // The time comes from the scheduler's virtual clock, not from the system.
    EXPECT_EQ(data.scripts[0].lastUpdateTime, clock.now());
    EXPECT_EQ(readFile(path.getProfilePath(data.profiles[0].id)),
              readFile(home.file("profiles/p1.yaml")));
    EXPECT_TRUE(QFile::exists(path.getScriptPath(data.scripts[0].id)));
}

}  // namespace
