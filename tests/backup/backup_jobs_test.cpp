/*
 * Runs the backup and restore jobs on real files in a temporary home, with lambdas in place of the
 * database. A backup test hands backupTask a snapshot callback and then unpacks the archive that
 * comes back. A restore test puts an archive at backupFilePath() and gives restoreBackup a set of
 * steps that write what they saw into a Journal. The journal and the files on disk together show
 * the order: rows are committed, files are put in place, settings are applied. The paths are
 * process-wide, so the fixture sets them before each test and makeFresh() moves them to a second
 * home.
 */
#include "backup/backup_jobs.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "backup/backup_archive_reader.h"
#include "backup_install.h"
#include "common/app_path.h"
#include "common/file_ext.h"
#include "models/record_json.h"
#include "old_settings_fixture.h"
#include "run_task.h"
#include "temp_home.h"
#include "zip_builder.h"

using namespace ostrune;
using test::exists;
using test::Install;
using test::profile;
using test::runTask;
using test::script;
using test::TempHome;
using test::ZipBuilder;

using test::readAll;
using test::writeFile;

namespace {

// Hidden entries are listed too, so a dot-file left behind also fails the checks for an empty
// folder. Sorting by name gives the lists a fixed order to compare.
QStringList entriesOf(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// lstat looks at a link itself and not at its target. The mask drops the file type and keeps the
// permission bits. A missing path gives 0, which no test expects, so it fails the comparison.
mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Stands in for the database layer's consistent copy of the live database.
DatabaseSnapshot snapshotWriting(QByteArray content, QStringList* seen = nullptr) {
    // The captures live in the closure, not in the coroutine frame. A co_await added to this body
    // would need the closure kept alive until the task ends.
    return [content, seen](QString target) -> QCoro::Task<> {
        if (seen)
            seen->append(target);
        // These checks come before the write because writing changes the size they look at.
        EXPECT_TRUE(QFileInfo(target).isFile());
        EXPECT_EQ(QFileInfo(target).size(), 0) << "the copy goes into an empty file";
        EXPECT_EQ(modeOf(target), 0600u) << "the copy is private from the start";
        writeFile(target, content);
        co_return;
    };
}

// Gives each test a home of its own and makes its paths the process-wide ones. TearDown clears the
// pointer while the Install it points into still exists, since members are destroyed only after
// it.
struct BackupJobsTest : ::testing::Test {
    Install a;
    void SetUp() override { a.use(); }
    void TearDown() override { setAppPath(nullptr); }

    // From this call on the jobs work in the new home, so whatever has to happen in the first one
    // must be done before. The caller must hold on to the result while jobs run, because
    // setAppPath was given a pointer into it.
    std::unique_ptr<Install> makeFresh() {
        auto b = std::make_unique<Install>();
        b->use();
        return b;
    }
};

// The password must be missing from the archive and empty after a restore. The profile id and
// overrideDns are there to be recognised after the round trip.
Json settingsWithPassword() {
    return Json::parse(R"({"currentProfileId":1,"overrideDns":true,
        "davProps":{"uri":"https://dav.example/","user":"u","password":"hunter2","fileName":"b.zip"},
        "version":1})");
}

TEST_F(BackupJobsTest, BackupHoldsTheSnapshotSettingsAndListedFilesOnly) {
    // Each reason to leave a file out has its own example: 99.yaml and 6.js are not on the list
    // given to the job, the provider download lies in a subfolder, and 7.js is listed but is a
    // link.
    writeFile(a.home.file("profiles/1.yaml"), "proxies: [one]\n");
    writeFile(a.home.file("profiles/2.yaml"), "proxies: [two]\n");
    writeFile(a.home.file("profiles/99.yaml"), "leftover of a deleted profile");
    writeFile(a.home.file("profiles/providers/1/proxies/abc"), "downloaded provider");
    writeFile(a.home.file("scripts/5.js"), "const main = (c) => c;");
    writeFile(a.home.file("scripts/6.js"), "not listed");
    ::symlink("/etc/hostname", QFile::encodeName(a.home.file("scripts/7.js")).constData());

    QStringList snapshots;
    // The list holds bare file names. In the archive the .yaml ones appear under profiles/ and the
    // .js ones under scripts/.
    const QString path =
        runTask(backupTask(settingsWithPassword(), {"1.yaml", "2.yaml", "5.js", "7.js"},
                           snapshotWriting("SQLite snapshot", &snapshots)));
    EXPECT_TRUE(path.startsWith(a.home.file("tmp/temp")));
    EXPECT_EQ(modeOf(path), 0600u) << "the archive is private";
    EXPECT_EQ(entriesOf(a.home.file("tmp")), QStringList({QFileInfo(path).fileName()}))
        << "the database copy is removed";
    ASSERT_EQ(snapshots.size(), 1);
    // The database copy had a path of its own, so the one file left in tmp is the archive and not
    // that copy.
    EXPECT_NE(snapshots[0], path);

    const BackupArchive archive = decodeBackupZip(path);
    QStringList names;
    for (const BackupEntry& e : archive.entries) {
        names.append(e.name);
        EXPECT_EQ(e.compression, BackupLimits::methodDeflate) << e.name.toStdString();
    }
    // Comparing whole lists checks the order of the entries as well as their names.
    EXPECT_EQ(names, QStringList({"database.sqlite", "config.json", "profiles/1.yaml",
                                  "profiles/2.yaml", "scripts/5.js"}))
        << "no unlisted file, no provider download, no link";

    // Unpacking the archive again shows that the contents survive compression, not only the names.
    const QString out = a.home.file("out");
    extractBackupArchive(archive, out);
    EXPECT_EQ(readAll(out + "/database.sqlite"), "SQLite snapshot");
    EXPECT_EQ(readAll(out + "/profiles/2.yaml"), "proxies: [two]\n");
    EXPECT_EQ(readAll(out + "/scripts/5.js"), "const main = (c) => c;");
    const Json config = Json::parse(readAll(out + "/config.json").toStdString());
    EXPECT_EQ(config["version"], 1);
    EXPECT_EQ(config["davProps"]["user"], "u");
    EXPECT_FALSE(config["davProps"].contains("password")) << "no password in an archive";
    EXPECT_FALSE(readAll(path).contains("hunter2"));

    // No scripts folder at all: the archive still holds the database and the settings.
    QDir(a.home.file("scripts")).removeRecursively();
    // 1.yaml is still on the list but its file is now gone. The job leaves it out and does not
    // fail.
    QDir(a.home.file("profiles")).removeRecursively();
    const QString bare = runTask(backupTask(Json::object(), {"1.yaml"}, snapshotWriting("db")));
    QStringList bareNames;
    for (const BackupEntry& e : decodeBackupZip(bare).entries)
        bareNames.append(e.name);
    EXPECT_EQ(bareNames, QStringList({"database.sqlite", "config.json"}));
}

// The callback leaves a half-written file behind before it throws, so removing it is up to the
// job.
TEST_F(BackupJobsTest, FailedBackupLeavesNoTemporaryFile) {
    DatabaseSnapshot failing = [](QString target) -> QCoro::Task<> {
        writeFile(target, "half");
        throw std::runtime_error("database is locked");
        // Never reached, but without it the lambda would be no coroutine: the exception would
        // leave the call itself instead of being carried by the task.
        co_return;
    };
    try {
        runTask(backupTask(Json::object(), {}, failing));
        FAIL() << "the snapshot's failure is the job's";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "database is locked");
    }
    EXPECT_TRUE(entriesOf(a.home.file("tmp")).isEmpty());
}

// What the database steps saw, in order.
struct Journal {
    // One text for each step that ran. Comparing the whole list shows the order, and also that no
    // step ran twice.
    QStringList events;
    // Stays empty until applySettings runs, which is how the tests tell that no setting was
    // touched.
    std::optional<Config> applied;
};

// The steps record and change nothing: readDatabase answers with the given rows and
// convertOldSettings with empty data. The lambdas refer to journal and target, so both must
// outlive the steps and the restore that runs them.
RestoreSteps recordingSteps(Journal& journal, const Install& target, MigrationData rows) {
    RestoreSteps steps;
    steps.readDatabase = [&journal, rows](QString path) -> QCoro::Task<MigrationData> {
        // The event holds the content of the file at that path, which proves that the database
        // from the archive was unpacked before this step.
        journal.events.append("read " + QString::fromUtf8(readAll(path)));
        co_return rows;
    };
    steps.convertOldSettings = [&journal](const Json&, const QString&,
                                          const QString&) -> MigrationData {
        journal.events.append("convert");
        return {};
    };
    steps.commitRows = [&journal, &target](MigrationData data) -> QCoro::Task<> {
        // The bool becomes 0 or 1 in the text. It only says whether profiles/1.yaml exists at this
        // moment, so a profile that was there before the restore gives 1 as well.
        journal.events.append(QStringLiteral("commit %1 profiles, files placed: %2")
                                  .arg(data.profiles.size())
                                  .arg(exists(target.home.file("profiles/1.yaml"))));
        co_return;
    };
    steps.applySettings = [&journal, &target](const Config& config) {
        journal.events.append(QStringLiteral("settings, files placed: %1")
                                  .arg(exists(target.home.file("profiles/1.yaml"))));
        journal.applied = config;
    };
    return steps;
}

TEST_F(BackupJobsTest, RoundTripIntoAFreshHome) {
    writeFile(a.home.file("profiles/1.yaml"), "proxies: [one]\n");
    writeFile(a.home.file("profiles/2.yaml"), "proxies: [two]\n");
    writeFile(a.home.file("scripts/5.js"), "const main = (c) => c;");
    const QString archive = runTask(backupTask(settingsWithPassword(), {"1.yaml", "2.yaml", "5.js"},
                                               snapshotWriting("rows of A")));

    auto b = makeFresh();
    // makeFresh() has already switched the process-wide paths, so restoreBackup looks for the
    // archive in the home of b. The copy is what carries it over.
    ASSERT_TRUE(QFile::copy(archive, b->paths.backupFilePath()));
    MigrationData rows;
    rows.profiles = {profile(1), profile(2), profile(3)};  // 3 has no file in the archive
    rows.scripts = {script(5)};
    Journal journal;
    const MigrationData restored = runTask(restoreBackup(recordingSteps(journal, *b, rows)));

    // With a fresh home the flag is telling: 0 at the commit means that no file had been placed
    // yet, 1 at the settings that the files had followed.
    EXPECT_EQ(journal.events, QStringList({"read rows of A", "commit 3 profiles, files placed: 0",
                                           "settings, files placed: 1"}))
        << "rows first, then files, then settings";
    EXPECT_EQ(readAll(b->home.file("profiles/1.yaml")), "proxies: [one]\n");
    EXPECT_EQ(readAll(b->home.file("profiles/2.yaml")), "proxies: [two]\n");
    // A row without a file in the archive is still committed. The restore neither fails nor makes
    // up a file for it.
    EXPECT_FALSE(exists(b->home.file("profiles/3.yaml")));
    EXPECT_EQ(readAll(b->home.file("scripts/5.js")), "const main = (c) => c;");
    EXPECT_FALSE(exists(b->paths.restoreDirPath())) << "the restore folder is removed";
    EXPECT_TRUE(exists(b->paths.backupFilePath())) << "the archive stays";

    ASSERT_TRUE(journal.applied);
    EXPECT_EQ(journal.applied->currentProfileId, std::optional<qint64>(1));
    EXPECT_TRUE(journal.applied->overrideDns);
    ASSERT_TRUE(journal.applied->davProps);
    EXPECT_EQ(journal.applied->davProps->password, "") << "the archive carried no password";
    ASSERT_TRUE(restored.configMap);
    // The settings come back in two forms: as the typed Config handed to applySettings, and as the
    // map in the returned data, which keeps keys such as version.
    EXPECT_EQ(restored.configMap->value("version").json(), 1);
    EXPECT_EQ(restored.profiles.size(), 3);
}

// Each case stops the restore at one point, from reading config.json to committing the rows. The
// checks after it are the same for all: old profile untouched, no settings applied, no staged
// copy, no restore folder, nothing in tmp.
TEST_F(BackupJobsTest, FailuresBeforeTheCommitChangeNothing) {
    writeFile(a.home.file("profiles/1.yaml"), "old profile");
    MigrationData rows;
    rows.profiles = {profile(1)};
    const struct {
        const char* label;
        ZipBuilder archive;
        // Swaps one recording step for a failing one. It is empty where the archive alone is
        // enough to make the restore fail.
        std::function<void(RestoreSteps&)> change;
        // Only the start of the expected message, because the JSON parser goes on with details of
        // its own.
        std::string error;
    } cases[] = {
        {"no config.json", ZipBuilder().file("profiles/1.yaml", "new"), {}, "Invalid backup file"},
        {"config.json not an object",
         ZipBuilder().file("config.json", "[1]").file("profiles/1.yaml", "new"),
         {},
         "Invalid backup file"},
        {"config.json not JSON",
         ZipBuilder().file("config.json", "{version:").file("database.sqlite", "x"),
         {},
         "[json.exception.parse_error"},
        {"damaged settings",
         ZipBuilder()
             .file("config.json", R"({"version":1,"davProps":{"uri":7}})")
             .file("database.sqlite", "x")
             .file("profiles/1.yaml", "new"),
         {},
         "expected a text, found a number"},
        {"hostile archive",
         ZipBuilder().file("config.json", R"({"version":1})").file("../profiles/1.yaml", "new"),
         {},
         "Unsafe backup entry"},
        {"database read fails",
         ZipBuilder()
             .file("config.json", R"({"version":1})")
             .file("database.sqlite", "x")
             .file("profiles/1.yaml", "new"),
         [](RestoreSteps& s) {
             s.readDatabase = [](QString) -> QCoro::Task<MigrationData> {
                 throw std::runtime_error("file is not a database");
                 co_return {};
             };
         },
         "file is not a database"},
        {"commit fails",
         ZipBuilder()
             .file("config.json", R"({"version":1})")
             .file("database.sqlite", "x")
             .file("profiles/1.yaml", "new"),
         [](RestoreSteps& s) {
             s.commitRows = [](MigrationData) -> QCoro::Task<> {
                 throw std::runtime_error("constraint failed");
                 co_return;
             };
         },
         "constraint failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The archive is overwritten for each case, but the home is shared. Something left behind
        // by one case would therefore show up in the later ones too.
        c.archive.write(a.paths.backupFilePath());
        Journal journal;
        RestoreSteps steps = recordingSteps(journal, a, rows);
        if (c.change)
            c.change(steps);
        // This text stays when nothing is thrown, so the failed comparison says plainly that the
        // restore went through.
        std::string error = "<no error>";
        try {
            runTask(restoreBackup(steps));
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
        EXPECT_FALSE(journal.applied) << "no setting changes";
        EXPECT_FALSE(journal.events.join(u'|').contains("files placed: 1"));
        // A failing commit is the one case in which the restore gets as far as commitRows.
        if (std::string(c.label) != "commit fails") {
            EXPECT_FALSE(journal.events.join(u'|').contains("commit")) << "nothing is committed";
        }
        EXPECT_EQ(readAll(a.home.file("profiles/1.yaml")), "old profile");
        EXPECT_FALSE(exists(a.home.file("profiles/1.yaml.restoring"))) << "no staged copy is left";
        EXPECT_FALSE(exists(a.paths.restoreDirPath()));
        EXPECT_TRUE(entriesOf(a.home.file("tmp")).isEmpty());
    }

    // An archive without config.json again, this time through restoreTask. Here the type and the
    // kind of the error count and not its text, and FAIL() is reached when nothing is thrown.
    ZipBuilder().file("profiles/1.yaml", "new").write(a.paths.backupFilePath());
    try {
        runTask(restoreTask({}, {}));
        FAIL();
    } catch (const RestoreError& e) {
        EXPECT_EQ(e.kind(), RestoreError::Kind::invalidBackupFile);
    }
}

// The leftover folder holds an old config.json and a link named profiles that leads out of it.
// Clearing the folder must remove the link itself, so keep.txt behind it has to survive.
TEST_F(BackupJobsTest, LeftoverRestoreFolderDoesNotBlockARestore) {
    const QString outside = a.home.file("outside");
    writeFile(outside + "/keep.txt", "keep");
    writeFile(a.paths.restoreDirPath() + "/config.json", "{}");
    ::symlink(QFile::encodeName(outside).constData(),
              QFile::encodeName(a.paths.restoreDirPath() + "/profiles").constData());
    ZipBuilder().file("config.json", R"({"version":1})").write(a.paths.backupFilePath());

    Journal journal;
    const MigrationData restored = runTask(restoreBackup(recordingSteps(journal, a, {})));
    // The commit still runs when the archive has no database, with empty data. Only the reading
    // step is skipped.
    EXPECT_EQ(journal.events,
              QStringList({"commit 0 profiles, files placed: 0", "settings, files placed: 0"}))
        << "without a database nothing is read";
    EXPECT_TRUE(restored.profiles.isEmpty());
    EXPECT_EQ(entriesOf(outside), QStringList({"keep.txt"}));
    EXPECT_FALSE(exists(a.paths.restoreDirPath()));
}

// Settings with text ids and no version go to convertOldSettings instead of readDatabase. The
// archive also holds a database, to show that it stays unread.
TEST_F(BackupJobsTest, OldestSettingsGoThroughTheConverter) {
    writeFile(a.home.file("profiles/1.yaml"), "old profile");
    ZipBuilder()
        .file("config.json", R"({"profiles":[{"id":"abc"}],"currentProfileId":"abc"})")
        .file("profiles/abc.yaml", "old form profile")
        .file("database.sqlite", "never read")
        .write(a.paths.backupFilePath());

    Journal journal;
    RestoreSteps steps = recordingSteps(journal, a, {});
    QString staging;
    steps.convertOldSettings = [&](const Json& settings, const QString& source,
                                   const QString& target) -> MigrationData {
        EXPECT_EQ(settings["currentProfileId"], "abc");
        EXPECT_EQ(source, a.paths.restoreDirPath());
        EXPECT_TRUE(target.startsWith(a.home.file("tmp/temp")))
            << "converted files wait in the temporary folder";
        EXPECT_EQ(modeOf(target), 0700u);
        // Kept so that the folder can be looked for after the restore, when it must be gone.
        staging = target;
        // Does in small what a converter does: the profile with the old id abc gets the new id 1,
        // and its file is written under the new name into the target folder, not into the home.
        // Script 8 shows that a converter may also write files the archive never had.
        writeFile(target + "/profiles/1.yaml", readAll(source + "/profiles/abc.yaml"));
        writeFile(target + "/scripts/8.js", "converted script");
        MigrationData data;
        // The converted map replaces the archive's own settings, so the current profile "abc"
        // reaches applySettings as 1.
        data.configMap = QMap<QString, JsonValue>{{"currentProfileId", JsonValue(Json(1))}};
        data.profiles = {profile(1)};
        data.scripts = {script(8)};
        return data;
    };
    const MigrationData restored = runTask(restoreBackup(steps));
    // The 1 at the commit comes from the old profile written at the start of the test. The content
    // check below shows that the converted file replaced it afterwards.
    EXPECT_EQ(journal.events,
              QStringList({"commit 1 profiles, files placed: 1", "settings, files placed: 1"}))
        << "the archive's database is not read; the old file stays until the commit";
    EXPECT_EQ(readAll(a.home.file("profiles/1.yaml")), "old form profile");
    EXPECT_EQ(readAll(a.home.file("scripts/8.js")), "converted script");
    EXPECT_FALSE(staging.isEmpty());
    EXPECT_FALSE(exists(staging)) << "the staging folder is removed";
    ASSERT_TRUE(journal.applied);
    EXPECT_EQ(journal.applied->currentProfileId, std::optional<qint64>(1));

    // A converter that fails leaves neither staging folder nor files.
    steps.convertOldSettings = [&](const Json&, const QString&,
                                   const QString& target) -> MigrationData {
        staging = target;
        writeFile(target + "/scripts/9.js", "x");
        throw std::runtime_error("type error");
    };
    // The first restore left the archive in place, so this one reads it again and fails only in
    // the converter.
    EXPECT_THROW(runTask(restoreBackup(steps)), std::runtime_error);
    EXPECT_FALSE(exists(staging));
    EXPECT_FALSE(exists(a.home.file("scripts/9.js")));
    EXPECT_FALSE(exists(a.paths.restoreDirPath()));
}

TEST_F(BackupJobsTest, OldestSettingsWithTheRealConverter) {
    ZipBuilder zip;
    zip.file("config.json", test::oldSettingsText());
    // Each file carries its old id as a YAML comment, so it can still be recognised after it has
    // been stored under a new id.
    for (const char* id : {"p1", "p2", "p3"})
        zip.file("profiles/" + QByteArray(id) + ".yaml", "proxies: []  # " + QByteArray(id) + "\n");
    zip.write(a.paths.backupFilePath());

    Journal journal;
    RestoreSteps steps = recordingSteps(journal, a, {});
    // With no function set, restoreBackup falls back on its own converter.
    steps.convertOldSettings = {};
    MigrationData committed;
    // The rows are kept instead of recorded, because the new ids are known only from them and
    // every check below needs those ids.
    steps.commitRows = [&committed](MigrationData data) -> QCoro::Task<> {
        committed = std::move(data);
        co_return;
    };
    runTask(restoreBackup(steps));

    ASSERT_EQ(committed.profiles.size(), 3);
    ASSERT_EQ(committed.scripts.size(), 1);
    // Labels survive the conversion and ids do not, so the label links a new row to its old file.
    // The row labelled "Home", for example, must have a file that ends in "# p2".
    const QMap<QString, QByteArray> oldIdOf{{"Work", "p1"}, {"Home", "p2"}, {"Plain", "p3"}};
    for (const Profile& p : committed.profiles) {
        EXPECT_EQ(readAll(a.paths.getProfilePath(p.id)),
                  "proxies: []  # " + oldIdOf[p.label] + "\n")
            << p.label.toStdString() << ": its old file under its new id";
    }
    EXPECT_EQ(readAll(a.paths.getScriptPath(committed.scripts[0].id)),
              "function main(c) { return c; }");
    ASSERT_TRUE(journal.applied);
    // The setting must name the second profile by its new id, the same one that its row carries.
    EXPECT_EQ(journal.applied->currentProfileId, std::optional<qint64>(committed.profiles[1].id));
    EXPECT_EQ(entriesOf(a.home.file("tmp")), QStringList()) << "no staging folder is left";
    EXPECT_FALSE(exists(a.paths.restoreDirPath()));
}

TEST_F(BackupJobsTest, OnlyProfilesLeavesTheSettingsAlone) {
    ZipBuilder()
        .file("config.json", "null")
        .file("database.sqlite", "rows")
        .write(a.paths.backupFilePath());
    Journal journal;
    RestoreSteps steps = recordingSteps(journal, a, {});
    // A config.json of null is accepted, unlike the list "[1]" in the failure cases: the rows are
    // restored and the settings are left as they are.
    const MigrationData nullSettings = runTask(restoreBackup(steps));
    EXPECT_FALSE(nullSettings.configMap) << "a null config.json gives no settings";
    EXPECT_EQ(journal.events.first(), "read rows") << "and is not the oldest form";
    EXPECT_FALSE(journal.applied);

    ZipBuilder()
        .file("config.json", R"({"version":1,"overrideDns":true})")
        .write(a.paths.backupFilePath());
    // Without applySettings the settings are still read and returned in configMap, but nothing
    // applies them. The journal has had no settings so far, so it must still have none.
    steps.applySettings = {};
    const MigrationData onlyProfiles = runTask(restoreBackup(steps));
    EXPECT_TRUE(onlyProfiles.configMap);
    EXPECT_FALSE(journal.applied);
}

// Staging copies each file next to its target under the added suffix .restoring, and installing
// then puts the copies in place of the targets. Anything that can fail while copying thus fails
// before a target is changed.
TEST_F(BackupJobsTest, StagingIsAllOrNothingAndInstallingRenamesIntoPlace) {
    writeFile(a.home.file("src/1.yaml"), "one");
    writeFile(a.home.file("src/2.yaml"), "two");
    writeFile(a.home.file("profiles/1.yaml"), "old one");
    // A plain file with this name makes blocker/2.yaml impossible to create. The second move then
    // fails when the first has already been staged, which gives the cleanup something to remove.
    writeFile(a.home.file("blocker"), "a file where a folder should be");

    const QList<FileMove> blocked = {
        {a.home.file("src/1.yaml"), a.home.file("profiles/1.yaml")},
        {a.home.file("src/2.yaml"), a.home.file("blocker/2.yaml")},
    };
    EXPECT_THROW(runTask(stageRestoredFiles(blocked)), FileError);
    EXPECT_EQ(readAll(a.home.file("profiles/1.yaml")), "old one");
    EXPECT_FALSE(exists(a.home.file("profiles/1.yaml.restoring"))) << "earlier copies are removed";

    // src/3.yaml was never written. It stands in the middle so that staging has to carry on past
    // it to reach 2.yaml.
    const QList<FileMove> moves = {
        {a.home.file("src/1.yaml"), a.home.file("profiles/1.yaml")},
        {a.home.file("src/3.yaml"), a.home.file("profiles/3.yaml")},
        {a.home.file("src/2.yaml"), a.home.file("profiles/2.yaml")},
    };
    const QList<FileMove> staged = runTask(stageRestoredFiles(moves));
    ASSERT_EQ(staged.size(), 2) << "a missing source stages nothing";
    EXPECT_EQ(readAll(a.home.file("profiles/1.yaml")), "old one") << "staging leaves targets alone";
    runTask(installStagedFiles(staged));
    EXPECT_EQ(readAll(a.home.file("profiles/1.yaml")), "one");
    EXPECT_EQ(readAll(a.home.file("profiles/2.yaml")), "two");
    EXPECT_FALSE(exists(a.home.file("profiles/3.yaml")));
    EXPECT_FALSE(exists(a.home.file("profiles/1.yaml.restoring")));
}

}  // namespace
