/*
 * Tests how settings, version and the WebDAV password are stored: the first two in one JSON
 * document, the password in the credential store. Most tests fill a memory backend, open a
 * Preferences on it and then look at both the answers and the backend, which the fixture shares
 * with it. They cover damaged documents, failed writes, the order of overlapping calls and when
 * the credential store is touched at all. The last two tests repeat the basics with a real file.
 */
#include "storage/preferences.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <functional>

#include "common/common_print.h"
#include "fake_stores.h"
#include "models/record_json.h"
#include "print.h"
#include "run_task.h"
#include "temp_home.h"

using namespace ostrune;
using namespace std::chrono_literals;
using test::MemoryCredentialStore;
using test::MemoryPreferencesBackend;
using test::runTask;
using test::VirtualScheduler;

namespace {

// Written out as a literal, so renaming the entry in Preferences fails here; passwords already
// stored would not be found under another name.
const QString davKey = QStringLiteral("davPassword");

// value() throws if nothing was ever saved, which fails the test.
Json storedDocument(const MemoryPreferencesBackend& backend) {
    return Json::parse(backend.document.value().toStdString());
}

Config davConfig(const QString& password) {
    Config config;
    config.davProps = DAVProps{"https://dav.example", "ann", password, "backup.zip"};
    return config;
}

struct PreferencesTest : ::testing::Test {
    VirtualScheduler clock;
    // Shared ownership lets the test inspect and change the backend while a Preferences is using
    // it, and reuse it for the next one.
    std::shared_ptr<MemoryPreferencesBackend> backend =
        std::make_shared<MemoryPreferencesBackend>();
    std::shared_ptr<MemoryCredentialStore> credentials = std::make_shared<MemoryCredentialStore>();

    void store(const Json& document) {
        backend->document = QByteArray::fromStdString(document.dump());
    }
    // Each call gives an instance that remembers nothing of an earlier one; tests set up the
    // stored document first.
    std::unique_ptr<Preferences> open() {
        return std::make_unique<Preferences>(backend, credentials);
    }
    template <class T>
    auto run(QCoro::Task<T> task) {
        // Runs the task on the virtual clock, so delayed saves cost no real time.
        return runTask(std::move(task), &clock);
    }
};

// Nothing stored is a valid, open store with version 0. It differs from an empty file, which the
// next test counts as damaged.
TEST_F(PreferencesTest, NothingStoredOpensEmpty) {
    auto prefs = open();
    EXPECT_TRUE(run(prefs->isInit()));
    EXPECT_EQ(run(prefs->getVersion()), 0);
    EXPECT_TRUE(run(prefs->getConfigMap()).isNull());
    EXPECT_TRUE(run(prefs->getClashConfigMap()).isNull());
}

// A damaged store stays closed: reads give nothing, writes do nothing and leave the file as it is.
TEST_F(PreferencesTest, DamagedStoreStaysClosedAndUntouched) {
    const QList<QByteArray> damaged = {
        "{\"config\": ",             // cut short
        "[1, 2]",                    // not an object
        "{\"version\": \"1\"}",      // version of another type
        "{\"config\": {\"a\": 1}}",  // the settings text as an object
        "",                          // empty file
    };
    for (const QByteArray& bytes : damaged) {
        SCOPED_TRACE(bytes.toStdString());
        backend->document = bytes;
        // The backend is shared by all rows, so the counter starts again for each.
        backend->saves = 0;
        auto prefs = open();
        EXPECT_FALSE(run(prefs->isInit()));
        EXPECT_EQ(run(prefs->getVersion()), 0);
        EXPECT_TRUE(run(prefs->getConfigMap()).isNull());
        EXPECT_FALSE(run(prefs->saveConfig(Config{})));
        EXPECT_FALSE(run(prefs->setVersion()));
        // Returns no result, so only the save count and the unchanged bytes show that it did
        // nothing.
        run(prefs->clearPreferences());
        EXPECT_EQ(backend->saves, 0);
        EXPECT_EQ(backend->document, bytes);
    }
    backend->document.reset();
    backend->failLoad = true;
    // An exception from load() is turned into a closed store and does not reach the caller.
    EXPECT_FALSE(run(open()->isInit()));
}

// The outer document is valid in each row, so the store opens; only the inner text is bad. Such a
// text reads as null and the version stays readable, whereas a config entry that is not text at
// all closes the store.
TEST_F(PreferencesTest, StoredTextsDecodeOnlyToObjects) {
    const struct {
        const char* text;
        bool object;
    } cases[] = {
        {R"({"overrideDns": true})", true},
        {"[]", false},
        {"\"text\"", false},
        {"not json", false},
        {"null", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        store({{"config", c.text}, {"clash_config", c.text}, {"version", 1}});
        auto prefs = open();
        const JsonValue config = run(prefs->getConfigMap());
        const JsonValue clash = run(prefs->getClashConfigMap());
        EXPECT_EQ(!config.isNull(), c.object);
        // Both entries go through the same rules, so the same text must give the same result.
        EXPECT_EQ(config, clash);
        if (c.object) {
            EXPECT_EQ(config.json(), Json::parse(c.text));
        }
        EXPECT_EQ(run(prefs->getVersion()), 1);
    }
}

TEST_F(PreferencesTest, SaveConfigKeepsThePasswordOutOfTheTextAndLeavesTheCredentialStoreAlone) {
    store({{"version", 1}, {"other", "kept"}});
    // A marker value: a save that wrote the password or removed the entry would change it.
    credentials->entries.insert(davKey, "before");
    auto prefs = open();
    const Config config = davConfig("s3cret");
    ASSERT_TRUE(run(prefs->saveConfig(config)));
    // Settings without davProps might suggest that the password is no longer needed, but saving
    // them must not remove the entry either.
    ASSERT_TRUE(run(prefs->saveConfig(Config{})));
    // Saved last and with the password, so the document checked below is one where it could have
    // leaked.
    ASSERT_TRUE(run(prefs->saveMigratedConfig(config, true)));

    const Json document = storedDocument(*backend);
    // A save changes its own keys and carries unknown ones along.
    EXPECT_EQ(document["other"], "kept");
    EXPECT_EQ(document["version"], 1);
    const std::string text = document["config"].get<std::string>();
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    // The key itself must be absent, not just empty.
    EXPECT_FALSE(Json::parse(text)["davProps"].contains("password"));
    // Settings are saved after every change: none of those saves touches the store.
    EXPECT_TRUE(credentials->calls.isEmpty()) << credentials->calls.join(", ").toStdString();
    EXPECT_EQ(credentials->entries.value(davKey), "before");

    // The text reads back as the same settings once the saved password is filled in.
    run(prefs->saveDavPassword("s3cret"));
    const JsonValue map = run(prefs->getConfigMap());
    EXPECT_EQ(run(prefs->completeDavPassword(Config::fromJson(map.json()))), config);
}

// A Preferences remembers what it last knew of the entry, whether written, read or removed, and
// skips a call that would change nothing. For example, with "p1" stored, reading and then saving
// "p1" gives the single call "read davPassword"; saving "p1" without reading first would write it.
TEST_F(PreferencesTest, TheCredentialEntryIsWrittenOrRemovedOnlyWhenItDiffers) {
    using Step = std::function<void(Preferences&)>;
    const Step save1 = [this](Preferences& p) { run(p.saveDavPassword("p1")); };
    // The password is left empty because a given one would be kept without asking the store.
    const Step read = [this](Preferences& p) { run(p.completeDavPassword(davConfig(""))); };
    const Step remove = [this](Preferences& p) { run(p.removeDavPassword()); };
    const struct {
        const char* name;
        std::optional<QString> entry;
        QList<Step> steps;
        std::optional<QString> expectedEntry;
        QStringList expectedCalls;
    } cases[] = {
        {"a new password is written", std::nullopt, {save1}, "p1", {"write davPassword"}},
        {"a changed password is written", "p0", {save1}, "p1", {"write davPassword"}},
        {"a password just written is not written again",
         std::nullopt,
         {save1, save1},
         "p1",
         {"write davPassword"}},
        {"a password read is not written again", "p1", {read, save1}, "p1", {"read davPassword"}},
        {"an unknown entry is removed", "p0", {remove}, std::nullopt, {"remove davPassword"}},
        {"an entry just removed is not removed again",
         "p0",
         {remove, remove},
         std::nullopt,
         {"remove davPassword"}},
        {"a removed entry takes the password again",
         "p1",
         {remove, save1},
         "p1",
         {"remove davPassword", "write davPassword"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        credentials->entries.clear();
        credentials->calls.clear();
        if (c.entry)
            credentials->entries.insert(davKey, *c.entry);
        // A new instance per row: a remembered password from the row before would suppress calls
        // expected here.
        auto prefs = open();
        for (const Step& step : c.steps)
            step(*prefs);
        EXPECT_EQ(credentials->entries.contains(davKey), c.expectedEntry.has_value());
        if (c.expectedEntry) {
            EXPECT_EQ(credentials->entries.value(davKey), *c.expectedEntry);
        }
        // The exact list also rules out an extra read made just to compare values.
        EXPECT_EQ(credentials->calls, c.expectedCalls);
    }
}

// Three cases: an empty password is filled, a given one wins over the stored one, and settings
// without davProps do not gain any.
TEST_F(PreferencesTest, CompleteDavPasswordFillsOnlyAnEmptyPassword) {
    credentials->entries.insert(davKey, "stored");
    auto prefs = open();
    EXPECT_EQ(run(prefs->completeDavPassword(davConfig(""))), davConfig("stored"));
    EXPECT_EQ(run(prefs->completeDavPassword(davConfig("given"))), davConfig("given"));
    EXPECT_EQ(run(prefs->completeDavPassword(Config{})), Config{});
    // Emptied behind the back of prefs, which has already read "stored". The result must be empty,
    // so a remembered password is not used to fill settings; the store is asked again.
    credentials->entries.clear();
    EXPECT_EQ(run(prefs->completeDavPassword(davConfig(""))), davConfig(""));
}

TEST_F(PreferencesTest, AFailingCredentialStoreFailsOnlyThePasswordAndLogsNoSecret) {
    QStringList lines;
    // The hook refers to the local list, so it is taken off again below, before the list goes out
    // of scope.
    commonPrint().setConsole([&](const QString& line) { lines.append(line); });
    credentials->failing = true;
    auto prefs = open();
    EXPECT_TRUE(run(prefs->saveConfig(davConfig("s3cret"))));
    // Saving and removing report the failure to the caller, while completing below only leaves the
    // password empty, so settings can still be loaded with a locked keychain.
    EXPECT_THROW(run(prefs->saveDavPassword("s3cret")), CredentialStoreError);
    EXPECT_THROW(run(prefs->removeDavPassword()), CredentialStoreError);
    EXPECT_EQ(run(prefs->completeDavPassword(davConfig(""))), davConfig(""));
    commonPrint().setConsole({});
    // Without at least one logged line the search for the secret would prove nothing.
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains("s3cret")) << line.toStdString();
    // The save of the settings did not try the store.
    EXPECT_EQ(credentials->calls,
              QStringList({"write davPassword", "remove davPassword", "read davPassword"}));
}

// A change that could not be written must not stay visible in memory: the version still reads as 0
// and the old settings come back, so memory and disk agree.
TEST_F(PreferencesTest, FailedWriteReportsFalseAndKeepsTheStoredValues) {
    store({{"config", R"({"overrideDns": true})"}, {"clash_config", "{}"}});
    auto prefs = open();
    backend->failSave = true;
    EXPECT_FALSE(run(prefs->saveConfig(Config{})));
    EXPECT_FALSE(run(prefs->setVersion()));
    EXPECT_FALSE(run(prefs->saveMigratedConfig(Config{}, true)));
    // Gives no result of its own; the last check shows that the entry is still there.
    run(prefs->clearClashConfig());
    EXPECT_EQ(run(prefs->getVersion()), 0);
    EXPECT_EQ(run(prefs->getConfigMap()).json(), Json::parse(R"({"overrideDns": true})"));
    EXPECT_FALSE(run(prefs->getClashConfigMap()).isNull());
}

TEST_F(PreferencesTest, MigratedSaveWritesSettingsVersionAndRemovalAtOnce) {
    store({{"config", "{}"}, {"clash_config", R"({"mixed-port": 7000})"}});
    // The order matters: the first pass leaves clash_config in place, and the second needs it
    // there to show the removal.
    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear);
        backend->saves = 0;
        auto prefs = open();
        Config config;
        config.overrideDns = true;
        ASSERT_TRUE(run(prefs->saveMigratedConfig(config, clear)));
        // A single save carries settings, version and removal, so a crash cannot leave the new
        // version beside old settings.
        EXPECT_EQ(backend->saves, 1);
        const Json document = storedDocument(*backend);
        EXPECT_EQ(document["version"], 1);
        EXPECT_EQ(document.contains("clash_config"), !clear);
        EXPECT_EQ(Config::fromJson(Json::parse(document["config"].get<std::string>())), config);
    }
}

TEST_F(PreferencesTest, ClearRemovesOnlyTheSettingsKeys) {
    store({{"config", "{}"}, {"clash_config", "{}"}, {"version", 1}, {"other", 5}});
    auto prefs = open();
    run(prefs->clearPreferences());
    // Just the foreign key is left: config, clash_config and version are gone from the document
    // itself, not emptied.
    EXPECT_EQ(storedDocument(*backend), Json({{"other", 5}}));
    EXPECT_EQ(run(prefs->getVersion()), 0);
    EXPECT_TRUE(run(prefs->getConfigMap()).isNull());
}

// Saves issued back to back land in call order even when the first write is the slow one.
TEST_F(PreferencesTest, OperationsRunInCallOrder) {
    auto prefs = open();
    // Taken one per save: 300 ms for the first, none for the second.
    backend->saveDelays = {300ms, 0ms};
    Config first;
    first.overrideDns = true;
    // The three calls are made before any is awaited. If they were not queued, the second save
    // could finish at once and the first would overwrite it 300 ms later, leaving overrideDns set.
    auto a = prefs->saveConfig(first);
    auto b = prefs->saveConfig(Config{});
    auto version = prefs->getVersion();
    EXPECT_TRUE(run(std::move(a)));
    EXPECT_TRUE(run(std::move(b)));
    // Queued behind both saves, and still 0 because saveConfig does not set a version.
    EXPECT_EQ(run(std::move(version)), 0);
    EXPECT_EQ(Config::fromJson(run(prefs->getConfigMap()).json()), Config{});
    EXPECT_EQ(backend->saves, 2);
}

TEST(FilePreferencesBackendTest, RoundTripsThroughAPrivateFile) {
    test::TempHome home;
    const QString path = home.file("shared_preferences.json");
    auto credentials = std::make_shared<MemoryCredentialStore>();
    {
        // The file does not exist yet, which counts as an open, empty store. The scope ends this
        // instance, so the values read below can only come from the file.
        Preferences prefs(std::make_shared<FilePreferencesBackend>(path), credentials);
        Config config;
        config.excludeSSIDs = {"home"};
        ASSERT_TRUE(runTask(prefs.saveMigratedConfig(config, true)));
    }
    // Neither the group nor others may read the settings.
    EXPECT_EQ(QFileInfo(path).permissions() & 0x00FF, 0);
    Preferences reopened(std::make_shared<FilePreferencesBackend>(path), credentials);
    EXPECT_TRUE(runTask(reopened.isInit()));
    EXPECT_EQ(runTask(reopened.getVersion()), 1);
    EXPECT_EQ(Config::fromJson(runTask(reopened.getConfigMap()).json()).excludeSSIDs,
              QList<QString>{"home"});
}

TEST(FilePreferencesBackendTest, DamagedFileIsNotOpenedAndNotOverwritten) {
    test::TempHome home;
    const QString path = home.file("shared_preferences.json");
    {
        // The scope closes the file, so its bytes are written out before Preferences reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The config entry is complete, but the object is never closed. The store must not open on
        // the readable part, as the next save would drop whatever followed.
        file.write("{\"config\": \"{}\", ");
    }
    Preferences prefs(std::make_shared<FilePreferencesBackend>(path),
                      std::make_shared<MemoryCredentialStore>());
    EXPECT_FALSE(runTask(prefs.isInit()));
    EXPECT_FALSE(runTask(prefs.saveConfig(Config{})));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The refused save must leave the file byte for byte as it was.
    EXPECT_EQ(file.readAll(), "{\"config\": \"{}\", ");
}

}  // namespace
