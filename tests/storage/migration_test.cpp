/*
 * Drives the start-up migration from stored settings to the current form, with preferences,
 * credentials and database kept in memory and files in a temporary home. Each test puts a document
 * into the backend and calls start(), which builds new Preferences and Migration objects, so only
 * the backend, the credentials, the database and the files carry over from one start to the next.
 * The tests then compare the returned Config with what was stored and merged, and check that a
 * failure at any tested stage leaves the stored document unchanged.
 */
#include "storage/migration.h"

#include <gtest/gtest.h>

#include "common/app_path.h"
#include "fake_stores.h"
#include "models/record_json.h"
#include "old_settings_fixture.h"
#include "run_task.h"
#include "storage/preferences.h"
#include "temp_home.h"

using namespace ostrune;
using test::MemoryCredentialStore;
using test::MemoryPreferencesBackend;
using test::VirtualScheduler;

namespace {

// The stores as the merge leaves them: every record upserted by its key, nothing deleted.
struct FakeDatabase {
    // Keyed by record id, so merging the same record twice overwrites it and the size stays the
    // same. QMap iterates in rising key order, which the lookup of the second profile by
    // keys().at(1) in StartStates relies on.
    QMap<qint64, Profile> profiles;
    QMap<qint64, Script> scripts;
    QMap<qint64, Rule> rules;
    // Keyed by the text ProfileRuleLinkExt::key makes from the link, because a link has no id of
    // its own in the fields used here.
    QMap<QString, ProfileRuleLink> links;
    int merges = 0;
    bool failing = false;

    Migration::Writer writer() {
        // The returned function holds a plain pointer, so this object must outlive it. merge is
        // static and takes that pointer as a parameter: parameters are kept in the coroutine
        // frame, whereas captures of a coroutine lambda would die with the lambda.
        return [this](MigrationData data) { return merge(this, std::move(data)); };
    }

    static QCoro::Task<void> merge(FakeDatabase* db, MigrationData data) {
        // Thrown before the counter and the maps are touched, so a failed merge leaves no partial
        // records and is not counted.
        if (db->failing)
            throw std::runtime_error("database is locked");
        ++db->merges;
        for (const Profile& profile : data.profiles)
            db->profiles.insert(profile.id, profile);
        for (const Script& script : data.scripts)
            db->scripts.insert(script.id, script);
        for (const Rule& rule : data.rules)
            db->rules.insert(rule.id, rule);
        for (const ProfileRuleLink& link : data.links)
            db->links.insert(ProfileRuleLinkExt::key(link), link);
        co_return;
    }
};

// Parses the fixture anew on each call, so a test may alter its copy.
Json oldSettings() {
    return Json::parse(test::oldSettingsText());
}

// The stored document holds the settings as a JSON text inside a string value, not as a nested
// object; this makes that inner text.
std::string text(const Json& value) {
    return value.dump();
}

// Members are built in declaration order: home must come before path, whose initializer reads
// home.path().
struct MigrationTest : ::testing::Test {
    VirtualScheduler clock;
    test::TempHome home;
    // All five directories are the same temporary home, so the old profile files and the converted
    // ones share one root.
    AppPath path{AppDirs{home.path(), home.path(), home.path(), home.path(), home.path()}};
    std::shared_ptr<MemoryPreferencesBackend> backend =
        std::make_shared<MemoryPreferencesBackend>();
    std::shared_ptr<MemoryCredentialStore> credentials = std::make_shared<MemoryCredentialStore>();
    FakeDatabase db;
    int handlerCalls = 0;

    MigrationTest() {
        // The application path is a global pointer to a member of this fixture. The destructor
        // body resets it before the members are destroyed, so it does not dangle between tests.
        setAppPath(&path);
        test::writeOldProfileFiles(home.path());
    }
    ~MigrationTest() override { setAppPath(nullptr); }

    // Sets the document directly instead of through save(), so the save counter stays as it was
    // and failSave has no effect here.
    void store(const Json& document) {
        backend->document = QByteArray::fromStdString(document.dump());
    }
    // value() throws when nothing is stored, which fails the test instead of parsing nothing.
    Json stored() const { return Json::parse(backend->document.value().toStdString()); }

    // One start: opens the store, reads the settings and migrates them as the start-up does.
    Config start() {
        // A new instance per start remembers nothing from the last one, so a password has to come
        // from the credential store again.
        Preferences preferences(backend, credentials);
        Migration migration(preferences);
        const Migration::Handler inner = Migration::startupHandler(db.writer());
        // Counts before calling the real handler, so a conversion or merge that fails is counted
        // as a call too.
        const Migration::Handler counting = [this, inner](MigrationData data) {
            ++handlerCalls;
            return inner(std::move(data));
        };
        // The settings are read first and handed to the migration, which decides from them and the
        // stored version whether the handler is needed.
        const JsonValue configMap = test::runTask(preferences.getConfigMap(), &clock);
        return test::runTask(migration.migrationIfNeeded(configMap, counting), &clock);
    }
};

// One row per state a start can find. The handler column says whether the conversion must run;
// where it must not, the stored document has to stay exactly as it was.
TEST_F(MigrationTest, StartStates) {
    Config current;
    current.overrideDns = true;
    current.excludeSSIDs = {"office"};
    Json unreadable = current.toJson();
    unreadable["networkProps"]["routeMode"] = "direct";
    Json damagedGroup = current.toJson();
    // Text where a bool belongs. The row using it expects this group to fall back to its defaults
    // instead of failing the start, unlike the damaged networkProps in the next test.
    damagedGroup["appSettingProps"] = {{"autoLaunch", "yes"}};
    // The old key names under version 1: the version alone does not settle the question, and the
    // handler is expected to run for this document.
    Json oldUnderVersion1 = oldSettings();
    const Json clashConfig = {{"mixed-port", 7000}};

    const struct {
        const char* name;
        std::optional<Json> document;   // none: nothing stored
        std::optional<QByteArray> raw;  // stored bytes instead of a document
        bool handler;
        std::optional<int> versionAfter;  // none: absent
        bool clashConfigAfter;
        std::function<void(const Config&)> check;
    } cases[] = {
        {"fresh", std::nullopt, std::nullopt, true, 1, false,
         [](const Config& c) { EXPECT_EQ(c, Config{}); }},
        {"version 1 without settings", Json{{"version", 1}}, std::nullopt, false, 1, false,
         [](const Config& c) { EXPECT_EQ(c, Config{}); }},
        {"version 1 current settings", Json{{"version", 1}, {"config", text(current.toJson())}},
         std::nullopt, false, 1, false, [&](const Config& c) { EXPECT_EQ(c, current); }},
        {"version 1 damaged tolerant group", Json{{"version", 1}, {"config", text(damagedGroup)}},
         std::nullopt, false, 1, false,
         [&](const Config& c) {
             // Only the damaged group is reset; the excluded SSIDs beside it must survive.
             EXPECT_EQ(c.appSettingProps, AppSettingProps{});
             EXPECT_EQ(c.excludeSSIDs, current.excludeSSIDs);
         }},
        {"version 1 oldest form", Json{{"version", 1}, {"config", text(oldUnderVersion1)}},
         std::nullopt, true, 1, false,
         [&](const Config& c) { EXPECT_EQ(c.currentProfileId, db.profiles.keys().at(1)); }},
        {"version 0 with clash_config",
         Json{{"config", text(oldSettings())}, {"clash_config", text(clashConfig)}}, std::nullopt,
         true, 1, false, [](const Config& c) { EXPECT_EQ(c.patchClashConfig.mixedPort, 7000); }},
        {"version 0 without clash_config", Json{{"config", text(oldSettings())}}, std::nullopt,
         true, 1, false,
         [](const Config& c) {
             // The fixture names no port and there is no clash_config to supply one, so the value
             // is 7890, against 7000 in the row above.
             EXPECT_EQ(c.patchClashConfig.mixedPort, 7890);
             // The old text has this under appSetting as recoveryStrategy, so the check covers
             // both renames.
             EXPECT_EQ(c.appSettingProps.restoreStrategy, RestoreStrategy::override);
         }},
        {"clash_config without settings", Json{{"clash_config", text(clashConfig)}}, std::nullopt,
         true, 1, true, [](const Config& c) { EXPECT_EQ(c, Config{}); }},
        {"unknown version", Json{{"version", 2}, {"config", text(current.toJson())}}, std::nullopt,
         true, 1, false, [&](const Config& c) { EXPECT_EQ(c, current); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one fixture, so records, call count and document are reset; otherwise the
        // db.profiles lookup could see an earlier row's profiles.
        db = FakeDatabase{};
        handlerCalls = 0;
        backend->document.reset();
        if (c.document)
            store(*c.document);
        const std::optional<QByteArray> before = backend->document;

        const Config config = start();
        c.check(config);
        EXPECT_EQ(handlerCalls, c.handler ? 1 : 0);
        if (!c.handler) {
            // Compares the raw bytes, so even rewriting equal settings in another key order would
            // show.
            EXPECT_EQ(backend->document, before);
            continue;
        }
        const Json after = stored();
        // value() gives a null Json for an absent version, which is what an empty versionAfter is
        // compared with.
        EXPECT_EQ(after.value("version", Json()), c.versionAfter ? Json(*c.versionAfter) : Json());
        EXPECT_EQ(after.contains("clash_config"), c.clashConfigAfter);
        // The config entry is itself JSON text, hence the second parse. The returned Config
        // carries the WebDAV password but the stored text does not, so the expected copy has it
        // cleared: "old-secret" in memory compares as an empty password here.
        EXPECT_EQ(Config::fromJson(Json::parse(after["config"].get<std::string>())), [&] {
            Config withoutPassword = config;
            if (withoutPassword.davProps)
                withoutPassword.davProps->password.clear();
            return withoutPassword;
        }());
    }
}

// A bad value in networkProps is not replaced by a default. The start throws before the handler
// runs, so the user's data stays stored until a reset.
TEST_F(MigrationTest, UnreadableCurrentSettingsStopStartUpAndStayStored) {
    Json damaged = Config{}.toJson();
    damaged["networkProps"]["routeMode"] = "direct";
    store({{"version", 1}, {"config", text(damaged)}});
    const auto before = backend->document;
    try {
        start();
        ADD_FAILURE() << "damaged settings were accepted";
    } catch (const LocalDataDamagedError& error) {
        EXPECT_STREQ(error.what(), "Local data is damaged. A reset is required to fix this issue.");
    }
    EXPECT_EQ(handlerCalls, 0);
    EXPECT_EQ(backend->document, before);
}

// The cut-off text cannot be parsed, so the store stays closed and looks like one without
// settings: the handler still runs once and defaults come back. Nothing may be saved, since that
// would replace the damaged original.
TEST_F(MigrationTest, ClosedStoreGivesDefaultsAndWritesNothing) {
    backend->document = "{\"version\": ";
    EXPECT_EQ(start(), Config{});
    EXPECT_EQ(handlerCalls, 1);
    EXPECT_EQ(backend->saves, 0);
    EXPECT_EQ(backend->document, "{\"version\": ");
}

// The fixture's counts after conversion: three of four profiles, one of two scripts, and two
// global rules plus the added a1. The five links are two global ones, a1 added and r1 disabled for
// p1, and a1 disabled for p2; the unknown "zz" gives none.
TEST_F(MigrationTest, OldSettingsLandInTheStoresAndTheHome) {
    store({{"config", text(oldSettings())}});
    const Config config = start();
    EXPECT_EQ(db.merges, 1);
    EXPECT_EQ(db.profiles.size(), 3);
    EXPECT_EQ(db.scripts.size(), 1);
    EXPECT_EQ(db.rules.size(), 3);
    EXPECT_EQ(db.links.size(), 5);
    // readFile returns empty bytes for a file it cannot open, so this also proves that the file
    // exists.
    for (const Profile& profile : db.profiles)
        EXPECT_FALSE(test::readFile(path.getProfilePath(profile.id)).isEmpty());
    EXPECT_TRUE(QFile::exists(path.getScriptPath(db.scripts.firstKey())));
    // The old text id "p2" must have become the id of a profile that was really merged.
    EXPECT_EQ(config.currentProfileId,
              ProfilesExt::getProfile(db.profiles.values(), config.currentProfileId)->id);
}

// A failure of the conversion, of the merge or of the final write leaves the stored settings as
// they were, so the next start converts them again.
TEST_F(MigrationTest, FailuresLeaveTheStoredSettingsForTheNextStart) {
    const struct {
        const char* name;
        bool badSettings;
        bool failMerge;
        bool failWrite;
    } cases[] = {
        {"conversion", true, false, false},
        {"merge", false, true, false},
        {"write", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replacing the database also clears its failing flag, so the flag has to be set after
        // this.
        db = FakeDatabase{};
        db.failing = c.failMerge;
        Json settings = oldSettings();
        // A number where the list of rules belongs makes the conversion itself throw, before any
        // merge.
        if (c.badSettings)
            settings["rules"] = 5;
        store({{"config", text(settings)}, {"clash_config", "{\"mixed-port\": 7000}"}});
        const auto before = backend->document;
        backend->failSave = c.failWrite;
        // A failed save must reach the caller of start() as an exception too; going on would hide
        // that the migration was not recorded.
        EXPECT_ANY_THROW(start());
        backend->failSave = false;
        EXPECT_EQ(backend->document, before);
    }
}

// The stored settings survive a failed write after the merge (as after a crash there); the next
// start converts them to the same records, so the stores end as after one clean run.
TEST_F(MigrationTest, SecondRunAfterAFailedWriteChangesNothing) {
    store({{"config", text(oldSettings())}, {"clash_config", "{\"mixed-port\": 7000}"}});
    backend->failSave = true;
    EXPECT_ANY_THROW(start());
    // Proves the order: the merge was complete when the write failed, so the second start meets
    // records that are already there.
    ASSERT_EQ(db.merges, 1);
    const FakeDatabase afterFirst = db;

    backend->failSave = false;
    const Config config = start();
    EXPECT_EQ(db.merges, 2);
    EXPECT_EQ(db.profiles, afterFirst.profiles);
    EXPECT_EQ(db.rules, afterFirst.rules);
    EXPECT_EQ(db.links, afterFirst.links);
    // Scripts are compared by id only, because their lastUpdateTime is taken from the clock at
    // conversion.
    EXPECT_EQ(db.scripts.keys(), afterFirst.scripts.keys());
    EXPECT_EQ(config.patchClashConfig.mixedPort, 7000);
    EXPECT_EQ(stored()["version"], 1);

    // Later starts read the stored settings as they are.
    handlerCalls = 0;
    // Equal including the WebDAV password, which the stored text lacks and this new Preferences
    // must fetch from the credential store.
    EXPECT_EQ(start(), config);
    EXPECT_EQ(handlerCalls, 0);
    EXPECT_EQ(db.merges, 2);
}

// Covers both places an old password can be: davProps of the current form and dav of the oldest.
// After one start it must be in the returned Config and the credential store, and gone from the
// document.
TEST_F(MigrationTest, StoredWebDavPasswordMovesToTheCredentialStore) {
    Config withPassword;
    withPassword.davProps = DAVProps{"https://dav.example/", "ann", "p@ss", "backup.zip"};
    Json currentText = withPassword.toJson();
    currentText["davProps"]["password"] =
        "p@ss";  // as versions before the credential store wrote it
    const struct {
        const char* name;
        Json document;
        QString password;
    } cases[] = {
        {"current settings", {{"version", 1}, {"config", text(currentText)}}, "p@ss"},
        {"oldest settings", {{"config", text(oldSettings())}}, "old-secret"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the second row could find the first row's password there.
        credentials->entries.clear();
        store(c.document);
        const Config config = start();
        ASSERT_TRUE(config.davProps.has_value());
        EXPECT_EQ(config.davProps->password, c.password);
        EXPECT_EQ(credentials->entries.value(Preferences::davPasswordKey), c.password);
        // Searches the whole raw document, so a left-over old dav entry, which the conversion
        // keeps beside davProps, would be found as well.
        EXPECT_FALSE(QString::fromUtf8(*backend->document).contains(c.password));

        // The next start takes it from the credential store.
        EXPECT_EQ(start(), config);
    }
}

}  // namespace
