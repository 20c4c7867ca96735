// The backup action on a temporary home with a real database file and the in-memory preferences
// and credential stores: what an archive holds, and what a restore changes and leaves.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "../backup/zip_builder.h"
#include "actions/backup_action.h"
#include "actions_test_support.h"
#include "backup/backup_archive_reader.h"
#include "common/app_path.h"
#include "database/database.h"
#include "database/database_backup.h"
#include "database/row_mapping.h"
#include "fake_stores.h"
#include "models/config.h"
#include "print.h"
#include "providers/services.h"
#include "providers/settings.h"
#include "run_task.h"
#include "temp_home.h"
#include "virtual_scheduler.h"
#include "wait_until.h"

namespace ostrune::test {
namespace {

// Runs backup, restore and saveDav against a database file in a temporary home and stores held in
// memory, then compares rows, files, settings and credentials with what was there before. SetUp
// registers the paths and preferences, opens the database and starts a container from settings
// that differ from the defaults, so that a lost or reset group is noticeable. Restore tests first
// build an archive at the path the action reads, run the restore, and look at both what changed
// and what had to stay. The helpers turn missing files and thrown errors into plain strings that
// can be compared.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Creates the parent folders first, since opening a file for writing does not. A failed
// ASSERT_TRUE returns only from this helper, so the calling test carries on with the failure
// recorded.
void writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The order equals the id, so a list sorted by either one comes out the same.
Profile labelled(qint64 id, const QString& label) {
    Profile p;
    p.id = id;
    p.label = label;
    p.order = id;
    return p;
}

// Settings that differ from the defaults in every group.
Config changedSettings() {
    Config c;
    // No test database contains profile 77 unless the test adds it, which lets the tests tell a
    // valid current id from a dangling one.
    c.currentProfileId = 77;
    c.overrideDns = true;
    HotKeyAction hotKey;
    hotKey.action = HotAction::view;
    hotKey.key = 4;
    c.hotKeyActions = {hotKey};
    c.appSettingProps.testUrl = QStringLiteral("http://before.test/204");
    // The password is an unusual text so that a search through the raw bytes of an archive can
    // prove its absence.
    c.davProps = DAVProps{"https://dav.before", "me", "pw-before", "before.zip"};
    c.networkProps.systemProxy = false;
    c.vpnProps.ipv6 = true;
    c.themeProps.pureBlack = true;
    c.proxiesStyleProps.type = ProxiesType::list;
    c.windowProps.width = 1000;
    c.patchClashConfig.mixedPort = 7999;
    c.beginnerHomeProps.onboardingDismissed = true;
    // This is the value a full restore has to keep although the archive brings its own list.
    c.excludeSSIDs = {QStringLiteral("home-wifi")};
    return c;
}

class BackupActionTest : public ::testing::Test {
protected:
    VirtualScheduler clock;
    TempHome home;
    // Built from home, so it has to be declared after it.
    AppPath paths{AppDirs{home.path(), home.file("tmp"), home.path(), home.path(), home.path()}};
    // Shared with Preferences, so the tests can look at the raw document and the credentials and
    // can make the credential store fail.
    std::shared_ptr<MemoryPreferencesBackend> backend =
        std::make_shared<MemoryPreferencesBackend>();
    std::shared_ptr<MemoryCredentialStore> credentials = std::make_shared<MemoryCredentialStore>();
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<Database> db;
    std::unique_ptr<ActionsHarness> harness;

    // The order matters: Preferences needs its two stores, and seed needs an open database because
    // it puts the raw pointer into the container.
    void SetUp() override {
        QDir().mkpath(home.file("tmp"));
        setAppPath(&paths);
        prefs = std::make_unique<Preferences>(backend, credentials);
        setPreferences(prefs.get());
        db = Database::atPath(paths.databasePath());
        seed(changedSettings());
    }
    // Takes things down in the reverse order. The container goes first because it holds a raw
    // pointer to the database, and the preferences are unregistered before they are destroyed.
    void TearDown() override {
        harness.reset();
        runTask(db->close());
        setPreferences(nullptr);
        prefs.reset();
        setAppPath(nullptr);
    }

    // A fresh container whose settings start as config.
    void seed(const Config& config) {
        // The database override is added to those for the settings, and the harness adds the
        // interface services, so the providers under test read the objects of this fixture.
        std::vector<rx::Override> overrides = buildConfigOverrides(config);
        overrides.push_back(databaseProvider.overrideWithValue(db.get()));
        harness = std::make_unique<ActionsHarness>(std::move(overrides));
    }
    rx::Container& container() { return *harness->container; }
    std::shared_ptr<BackupAction> action() {
        return container().read(backupActionProvider.notifier());
    }
    Config settings() { return container().read(configProvider); }
    // Changes the setting through its notifier, so that the action finds the strategy in the same
    // container it reads the other settings from.
    void setStrategy(RestoreStrategy strategy) {
        container().read(appSettingProvider.notifier())->update([strategy](AppSettingProps p) {
            p.restoreStrategy = strategy;
            return p;
        });
    }

    void putRows(const QList<Profile>& profiles) {
        for (const Profile& p : profiles)
            runTask(db->profiles.put(ProfilesCompanionExt::toCompanion(p)));
    }
    // Gives one "id:label" string for each row, such as "1:live", so that a single comparison
    // covers number, identity and order of the profiles.
    QStringList storedLabels() {
        QStringList out;
        for (const Profile& p : runTask(db->profilesDao.query().get()))
            out << QStringLiteral("%1:%2").arg(p.id).arg(p.label);
        return out;
    }

    // "<home>/backup.zip" with a database of these profiles, the settings text (none: no
    // "config.json") and more entries.
    void writeArchive(const QList<Profile>& profiles, const std::optional<QByteArray>& configText,
                      const QList<QPair<QByteArray, QByteArray>>& files = {}) {
        // The archived rows go through a separate database file, so the live one is not touched
        // while the archive is made.
        const QString source = home.file("archive-source.sqlite");
        {
            std::unique_ptr<Database> archived = Database::atPath(source);
            // Opens the file, also for no rows.
            runTask(archived->profiles.count().getSingle());
            for (const Profile& p : profiles)
                runTask(archived->profiles.put(ProfilesCompanionExt::toCompanion(p)));
            // Closed before the bytes are read, so that the rows are complete in the file and not
            // still held by an open connection.
            runTask(archived->close());
        }
        ZipBuilder zip;
        zip.file("database.sqlite", readAll(source), 8);
        // Without a text the entry is left out entirely, which is how the tests make an archive
        // that a restore must reject.
        if (configText)
            zip.file("config.json", *configText);
        for (const auto& [name, data] : files)
            zip.file(name, data);
        // The archive goes to the fixed path where restore looks for it; restore itself takes no
        // path.
        zip.write(paths.backupFilePath());
        QFile::remove(source);
    }

    // The settings as the preferences store holds them, the password filled in by nobody.
    Config storedSettings() const {
        // The document is parsed twice because its "config" member is a string that itself
        // contains JSON. If nothing has been saved yet, value() throws and the test fails.
        const nlohmann::json document = nlohmann::json::parse(backend->document.value().data());
        return Config::fromJson(
            nlohmann::ordered_json::parse(document["config"].get<std::string>()));
    }

    // Only DavPasswordError is turned into text. Any other exception passes through and fails the
    // test, so the kind of error is checked along with its message.
    QString saveDavFailure(std::optional<DAVProps> dav) {
        try {
            runTask(action()->saveDav(std::move(dav)));
        } catch (const DavPasswordError& error) {
            return QString::fromUtf8(error.what());
        }
        return QStringLiteral("<saved>");
    }

    // Catches every standard exception, since a failed restore may report an error of the action
    // or of the database. "<restored>" stands for success.
    QString restoreFailure(RestoreOption option) {
        try {
            runTask(action()->restore(option));
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        return QStringLiteral("<restored>");
    }
};

TEST_F(BackupActionTest, TheArchiveHoldsTheDatabaseEverySettingAndOnlyTheListedFiles) {
    runTask(prefs->setVersion());
    putRows({labelled(1, "one"), labelled(2, "two")});
    runTask(db->scripts.put(ScriptsCompanionExt::toCompanion(
        Script{5, "five", QDateTime::fromSecsSinceEpoch(1700000000)})));
    writeAll(paths.getProfilePath(1), "p1");
    writeAll(paths.getProfilePath(2), "p2");
    // A file without a row in the database, like the provider file below, must not get into the
    // archive.
    writeAll(paths.getProfilePath(99), "stray");
    writeAll(paths.getScriptPath(5), "s5");
    writeAll(paths.getProvidersDirPath(1) + "/sub.yaml", "provider");

    const QString archive = runTask(action()->backup());
    QStringList names;
    for (const BackupEntry& entry : decodeBackupZip(archive).entries)
        names << entry.name;
    // Sorted because the order of entries inside the archive is not part of what is tested.
    names.sort();
    EXPECT_EQ(names, QStringList({"config.json", "database.sqlite", "profiles/1.yaml",
                                  "profiles/2.yaml", "scripts/5.js"}));

    const QString out = home.file("unpacked");
    extractBackupArchive(decodeBackupZip(archive), out);
    const QByteArray configText = readAll(out + "/config.json");
    // Sorted keys on both sides.
    const nlohmann::json config = nlohmann::json::parse(configText.toStdString());
    // The settings are written out and parsed again as a plain nlohmann::json, which keeps its
    // keys sorted, so both key lists can be compared directly.
    nlohmann::json expectedKeys = nlohmann::json::parse(changedSettings().toJson().dump());
    std::vector<std::string> keys;
    for (const auto& item : config.items())
        keys.push_back(item.key());
    std::vector<std::string> expected;
    for (const auto& item : expectedKeys.items())
        expected.push_back(item.key());
    // The archive carries a version next to the settings groups. It is appended at the end, so the
    // list has to be sorted once more.
    expected.push_back("version");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(config["version"], 1);
    EXPECT_EQ(config["appSettingProps"]["testUrl"], "http://before.test/204");
    EXPECT_FALSE(configText.contains("pw-before"));
    EXPECT_EQ(readAll(out + "/profiles/2.yaml"), "p2");

    // Reading the rows back shows that the archived database is usable by itself, not merely
    // present.
    const MigrationData rows = runTask(readBackupDatabase(out + "/database.sqlite"));
    ASSERT_EQ(rows.profiles.size(), 2);
    EXPECT_EQ(rows.profiles[1].label, "two");
    ASSERT_EQ(rows.scripts.size(), 1);
    QFile::remove(archive);
}

TEST_F(BackupActionTest, TheStrategyDecidesWhetherAbsentProfilesStay) {
    const QByteArray config = R"({"version": 1})";
    struct Case {
        RestoreStrategy strategy;
        QStringList after;
    };
    // Live rows 1 and 3 meet archived rows 1 and 2. Both strategies replace 1 and add 2;
    // compatible keeps 3, while override removes it.
    const Case cases[] = {
        {RestoreStrategy::compatible, {"1:archived-one", "2:archived-two", "3:live-three"}},
        {RestoreStrategy::override, {"1:archived-one", "2:archived-two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.strategy));
        // Clears the rows of the previous round, so that each strategy starts from the same two
        // live profiles.
        runTask(db->profiles.remove(Expr::constant(true)));
        putRows({labelled(1, "live-one"), labelled(3, "live-three")});
        writeArchive({labelled(1, "archived-one"), labelled(2, "archived-two")}, config,
                     {{"profiles/2.yaml", "two"}});
        setStrategy(c.strategy);
        runTask(action()->restore(RestoreOption::onlyProfiles));
        EXPECT_EQ(storedLabels(), c.after);
        EXPECT_EQ(readAll(paths.getProfilePath(2)), "two");
        EXPECT_FALSE(QFileInfo::exists(paths.restoreDirPath()));
    }
}

TEST_F(BackupActionTest, RestoringTheProfilesOnlyChangesNoSetting) {
    // Profile 77 has to exist: without it the current id would fall back to another profile after
    // the restore, and the settings would differ for that reason alone.
    putRows({labelled(77, "current")});
    const Config before = settings();
    // The archive holds other values for several settings, so any group taken over by mistake
    // breaks the comparison with before.
    writeArchive({labelled(2, "archived")},
                 R"({"version": 1, "currentProfileId": 2, "overrideDns": false,
                     "excludeSSIDs": ["archived-wifi"], "appSettingProps": {"testUrl": "http://x/"}})");
    runTask(action()->restore(RestoreOption::onlyProfiles));
    EXPECT_EQ(storedLabels(), QStringList({"2:archived", "77:current"}));
    EXPECT_EQ(settings(), before);
}

// A restore can leave the current id naming no profile: it falls back to the first one.
TEST_F(BackupActionTest, AfterARestoreTheCurrentIdNamesAProfile) {
    ASSERT_EQ(settings().currentProfileId, 77);
    // The live database has no row 77 and the archive brings only 2, so after the restore the old
    // id points at nothing.
    writeArchive({labelled(2, "archived")}, R"({"version": 1})");
    runTask(action()->restore(RestoreOption::onlyProfiles));
    EXPECT_EQ(storedLabels(), QStringList({"2:archived"}));
    EXPECT_EQ(settings().currentProfileId, 2);
}

TEST_F(BackupActionTest, RestoringAllSetsTheTwelveGroupsInOrderAndKeepsTheExcludedNetworks) {
    // The archive below names a WebDAV account without a password, so the restored account has to
    // take this one from the credential store.
    credentials->entries.insert(Preferences::davPasswordKey, "stored-pw");
    // Most groups are absent here. As the live settings differ from the defaults, those groups
    // still change when the restore resets them.
    const QByteArray archived = R"({"version": 1, "currentProfileId": 2,
        "appSettingProps": {"testUrl": "http://after.test/204"},
        "davProps": {"uri": "https://dav.after", "user": "you"},
        "excludeSSIDs": ["archived-wifi"]})";
    writeArchive({labelled(2, "archived")}, archived);

    QStringList order;
    // Keeps the subscriptions for the length of the test, so that the listeners are still there
    // when the restore runs.
    std::vector<rx::SubscriptionBase> watches;
    const auto record = [&](const auto& provider, const char* name) {
        watches.push_back(
            container().listen(provider, [&order, name](const auto&) { order << name; }));
    };
    record(patchClashConfigProvider, "overrides");
    record(appSettingProvider, "application");
    record(currentProfileIdProvider, "current profile");
    record(davSettingProvider, "webdav");
    record(themeSettingProvider, "theme");
    record(windowSettingProvider, "window");
    record(vpnSettingProvider, "vpn");
    record(proxiesStyleSettingProvider, "proxies style");
    record(beginnerHomeProvider, "beginner home");
    record(overrideDnsProvider, "dns override");
    record(networkSettingProvider, "network");
    record(hotKeyActionsProvider, "hotkeys");
    // Watched only to show that it stays quiet: thirteen providers are recorded, but twelve names
    // are expected.
    record(excludeSSIDsProvider, "excluded networks");

    runTask(action()->restore(RestoreOption::all));
    EXPECT_EQ(order, QStringList({"overrides", "application", "current profile", "webdav", "theme",
                                  "window", "vpn", "proxies style", "beginner home", "dns override",
                                  "network", "hotkeys"}));

    // The expectation comes from the archive text itself, which fills absent groups with defaults.
    // Only two things then depart from it: the excluded networks and the password.
    Config expected = Config::fromJson(nlohmann::ordered_json::parse(archived.toStdString()));
    expected.excludeSSIDs = {QStringLiteral("home-wifi")};
    expected.davProps->password = QStringLiteral("stored-pw");
    EXPECT_EQ(settings(), expected);
    EXPECT_EQ(settings().vpnProps, VpnProps()) << "a missing group takes its defaults";
    EXPECT_EQ(storedLabels(), QStringList({"2:archived"}));
    EXPECT_FALSE(QFileInfo::exists(paths.restoreDirPath()));
    watches.clear();
}

TEST_F(BackupActionTest, FailedRestoresChangeNothing) {
    putRows({labelled(1, "live")});
    writeAll(paths.getProfilePath(1), "live file");
    const Config before = settings();

    // There is no "config.json", so the restore has to fail even though the database and the
    // profile file are present.
    writeArchive({labelled(1, "archived")}, std::nullopt, {{"profiles/1.yaml", "archived file"}});
    EXPECT_EQ(restoreFailure(RestoreOption::all), "Invalid backup file");
    EXPECT_FALSE(QFileInfo::exists(paths.restoreDirPath()));

    // The rows are refused while they are written.
    runTask(
        db->customStatement("CREATE TEMP TRIGGER refuse_profiles BEFORE INSERT ON profiles "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // A TEMP trigger belongs to the connection that created it, so the archive's own database
    // still accepts its rows and only the restore into the live one is refused.
    writeArchive({labelled(1, "archived")}, R"({"version": 1, "overrideDns": false})",
                 {{"profiles/1.yaml", "archived file"}});
    // The wording comes from the database, so only the fact of the failure is checked.
    EXPECT_NE(restoreFailure(RestoreOption::all), "<restored>");
    EXPECT_FALSE(QFileInfo::exists(paths.restoreDirPath()));

    // The archive turns overrideDns off while the live settings have it on, so a setting applied
    // before the rows failed would be seen here.
    EXPECT_EQ(settings(), before);
    EXPECT_EQ(storedLabels(), QStringList({"1:live"}));
    EXPECT_EQ(readAll(paths.getProfilePath(1)), "live file");
    // The listing also rules out stray files left next to the live one by the failed attempt.
    EXPECT_EQ(QDir(paths.profilesPath()).entryList(QDir::Files), QStringList({"1.yaml"}));
}

TEST_F(BackupActionTest, APasswordInAnOldArchiveGoesToTheCredentialStore) {
    writeArchive({}, R"({"version": 1,
        "davProps": {"uri": "https://dav.old", "user": "old", "password": "old-s3cret"}})");
    runTask(action()->restore(RestoreOption::all));
    EXPECT_EQ(settings().davProps->password, "old-s3cret");
    // The password may reach the credential store only after the restore has returned, so the
    // entry is awaited. The preferences document is inspected after that.
    ASSERT_TRUE(
        waitUntil([&] { return credentials->entries.contains(Preferences::davPasswordKey); }));
    EXPECT_EQ(credentials->entries.value(Preferences::davPasswordKey), "old-s3cret");
    ASSERT_TRUE(backend->document.has_value());
    EXPECT_TRUE(backend->document->contains("dav.old"));
    // The account is in the document but the password is not: it belongs only in the credential
    // store.
    EXPECT_FALSE(backend->document->contains("old-s3cret"));
}

TEST_F(BackupActionTest, SavingTheWebDavAccountTouchesTheCredentialStoreOnlyForAPasswordChange) {
    const DAVProps bound{"https://dav.new", "you", "new-pw", "backup.zip"};
    runTask(action()->saveDav(bound));
    EXPECT_EQ(settings().davProps, bound);
    EXPECT_EQ(storedSettings().davProps->uri, "https://dav.new");
    EXPECT_EQ(credentials->entries.value(Preferences::davPasswordKey), "new-pw");

    // Only the file name differs, so this save has to reach the preferences without writing the
    // password again.
    DAVProps renamed = bound;
    renamed.fileName = QStringLiteral("other.zip");
    runTask(action()->saveDav(renamed));
    EXPECT_EQ(storedSettings().davProps->fileName, "other.zip");

    runTask(action()->saveDav(std::nullopt));
    EXPECT_FALSE(settings().davProps.has_value());
    EXPECT_FALSE(storedSettings().davProps.has_value());
    EXPECT_FALSE(credentials->entries.contains(Preferences::davPasswordKey));
    // Three saves make two store calls: one write for the new password, none for the rename, and
    // one removal when the account is dropped.
    EXPECT_EQ(credentials->calls, QStringList({"write davPassword", "remove davPassword"}));
}

TEST_F(BackupActionTest, APasswordTheStoreCannotKeepFailsClearlyAndTheRestOfTheAccountIsSaved) {
    credentials->failing = true;
    const DAVProps bound{"https://dav.new", "you", "new-pw", "new.zip"};
    const QString failure = saveDavFailure(bound);
    EXPECT_EQ(failure,
              "The WebDAV password was not saved: keychain locked. The address and account are "
              "saved.");
    // In memory the account keeps its password although the store refused it; only the stored
    // settings below lack it.
    EXPECT_EQ(settings().davProps, bound);
    DAVProps withoutPassword = bound;
    withoutPassword.password.clear();
    EXPECT_EQ(storedSettings().davProps, withoutPassword);

    // Removal follows the same rule as saving: the settings change goes through, and the error
    // reports only the credential that could not be removed.
    EXPECT_EQ(saveDavFailure(std::nullopt),
              "The WebDAV password could not be removed: keychain locked. The account is removed "
              "from the settings.");
    EXPECT_FALSE(storedSettings().davProps.has_value());

    // Saved again once the store works, the password reaches it.
    credentials->failing = false;
    runTask(action()->saveDav(bound));
    EXPECT_EQ(credentials->entries.value(Preferences::davPasswordKey), "new-pw");
}

}  // namespace
}  // namespace ostrune::test
