// The backup jobs over the real database layer: the snapshot comes from the live connection,
// the archive's copy is read as an untrusted database.

#include "database/database_backup.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <memory>
#include <optional>

#include "../backup/backup_install.h"
#include "backup/backup_jobs.h"
#include "common/app_path.h"
#include "database/database.h"
#include "database/row_mapping.h"
#include "models/record_json.h"
#include "run_task.h"
#include "temp_home.h"
#include "test_files.h"

using namespace ostrune;
using test::exists;
using test::Install;
using test::profile;
using test::readAll;
using test::runTask;
using test::script;
using test::TempHome;
using test::writeFile;

namespace {

struct RealDatabaseTest : ::testing::Test {
    Install a;
    std::unique_ptr<Database> live = Database::atPath(a.paths.databasePath());
    void SetUp() override { a.use(); }
    void TearDown() override {
        runTask(live->close());
        setAppPath(nullptr);
    }

    std::unique_ptr<Install> makeFresh() {
        auto b = std::make_unique<Install>();
        b->use();
        return b;
    }

    // Backs up A with a write queued right behind the snapshot, and restores into a fresh home.
    std::pair<MigrationData, std::unique_ptr<Install>> roundTrip(QStringList fileNames) {
        std::optional<QCoro::Task<qint64>> lateWrite;
        DatabaseSnapshot snapshot = [&](QString target) {
            auto copy = snapshotOf(live->connection())(std::move(target));
            lateWrite.emplace(live->scripts.put(ScriptsCompanionExt::toCompanion(script(66))));
            return copy;
        };
        const QString archive =
            runTask(backupTask(Json::parse(R"({"version":1})"), fileNames, snapshot));
        runTask(std::move(*lateWrite));

        auto b = makeFresh();
        EXPECT_TRUE(QFile::copy(archive, b->paths.backupFilePath()));
        MigrationData committed;
        RestoreSteps steps;
        steps.readDatabase = readBackupDatabase;
        steps.commitRows = [&committed](MigrationData data) -> QCoro::Task<> {
            committed = std::move(data);
            co_return;
        };
        runTask(restoreBackup(steps));
        return {committed, std::move(b)};
    }
};

TEST_F(RealDatabaseTest, RoundTripOfEveryTable) {
    const auto put = [&](auto task) { runTask(std::move(task)); };
    put(live->profiles.put(ProfilesCompanionExt::toCompanion(profile(1), 1)));
    put(live->profiles.put(ProfilesCompanionExt::toCompanion(profile(2), 0)));
    put(live->profiles.put(ProfilesCompanionExt::toCompanion(profile(3))));
    const Script s5{5, "Add rules", QDateTime(QDate(2026, 2, 1), QTime(8, 30, 15))};
    put(live->scripts.put(ScriptsCompanionExt::toCompanion(s5)));
    const Rule rule = Rule::parse("DOMAIN-SUFFIX,example.com,DIRECT", 7);
    put(live->rules.put(RulesCompanionExt::toCompanion(rule)));
    const ProfileRuleLink link{1, 7, RuleScene::added, "a0"};
    put(live->profileRuleLinks.put(ProfileRuleLinksCompanionExt::toCompanion(link)));
    ProxyGroup group;
    group.id = 4;
    group.profileId = 1;
    group.name = "Auto";
    group.type = GroupType::URLTest;
    group.proxies = QList<QString>{"HK", "JP"};
    group.order = "a0";
    group.extra = JsonValue(Json::parse(R"({"tolerance":50,"strategy":"round-robin"})"));
    put(live->proxyGroups.put(ProxyGroupsCompanionExt::toCompanion(group)));
    writeFile(a.home.file("profiles/1.yaml"), "one");
    writeFile(a.home.file("profiles/2.yaml"), "two");
    writeFile(a.home.file("scripts/5.js"), "five");

    const auto [restored, b] = roundTrip({"1.yaml", "2.yaml", "3.yaml", "5.js"});
    QList<qint64> ids;
    for (const Profile& p : restored.profiles)
        ids.append(p.id);
    EXPECT_EQ(ids, QList<qint64>({2, 1, 3})) << "in list order, unplaced last";
    EXPECT_EQ(restored.profiles[1].label, "P1");
    EXPECT_EQ(restored.scripts, QList<Script>{s5}) << "a write after the snapshot is not in it";
    EXPECT_EQ(restored.rules, QList<Rule>{rule});
    EXPECT_EQ(restored.links, QList<ProfileRuleLink>{link});
    EXPECT_EQ(restored.proxyGroups, QList<ProxyGroup>{group});
    EXPECT_EQ(readAll(b->home.file("profiles/1.yaml")), "one");
    EXPECT_EQ(readAll(b->home.file("profiles/2.yaml")), "two");
    EXPECT_FALSE(exists(b->home.file("profiles/3.yaml")));
    EXPECT_EQ(readAll(b->home.file("scripts/5.js")), "five");
    EXPECT_EQ(runTask(live->scripts.count().getSingle()), std::optional<qint64>(2))
        << "the live database took the late write";
}

TEST_F(RealDatabaseTest, ArchiveDatabaseIsOpenedAsUntrusted) {
    runTask(live->profiles.put(ProfilesCompanionExt::toCompanion(profile(1), 0)));
    runTask(live->customStatement("CREATE VIEW sneaky AS SELECT * FROM profiles"));
    writeFile(a.home.file("profiles/1.yaml"), "one");
    try {
        roundTrip({"1.yaml"});
        ADD_FAILURE() << "a view in the archive's database is refused";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("unexpected view"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(exists(a.paths.restoreDirPath()));
}

}  // namespace
