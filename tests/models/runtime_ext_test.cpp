/*
 * Checks the display texts, time stamps and script files of the records against a clock that moves
 * only when a test advances it. The script tests share a fixture that points the global
 * application path at temporary folders, then run their file tasks to completion through runTask
 * with that same clock. Results are compared both as returned records and as what is left on disk.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "common/app_path.h"
#include "common/file_ext.h"
#include "models/file_info.h"
#include "models/log.h"
#include "models/record_json.h"
#include "models/script.h"
#include "models/traffic.h"
#include "run_task.h"
#include "temp_home.h"
#include "virtual_scheduler.h"

using namespace ostrune;
using test::TempHome;
using test::VirtualScheduler;

namespace {

TEST(TrafficExtTest, SpeedAndTitleTexts) {
    // The trays round to whole units where the other texts keep one decimal: 1536 / 1024 is 1.5KB
    // but 2 KB/s, and 1.25 GB gives 1.3GB but 1 GB/s.
    const struct {
        Traffic traffic;
        QString speedText;
        QString desc;
        QString trayTitle;
    } cases[] = {
        {{1536, 0}, "↑ 1.5KB/s   ↓ 0B/s", "1.5KB ↑ 0B ↓", "2 KB/s \n 0 B/s"},
        {{2048, 512}, "↑ 2KB/s   ↓ 512B/s", "2KB ↑ 512B ↓", "2 KB/s \n 512 B/s"},
        {{0, 1.25 * 1024 * 1024 * 1024}, "↑ 0B/s   ↓ 1.3GB/s", "0B ↑ 1.3GB ↓", "0 B/s \n 1 GB/s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrafficExt::speedText(c.traffic), c.speedText);
        EXPECT_EQ(TrafficExt::desc(c.traffic), c.desc);
        EXPECT_EQ(TrafficExt::trayTitle(c.traffic), c.trayTitle);
    }
    EXPECT_EQ(TrafficExt::speed({2048, 512}), 2560);
}

TEST(FileInfoExtTest, DescribesSizeAndAge) {
    VirtualScheduler clock;
    // Echoes the count and the key, so the expected text shows which unit was picked.
    const auto text = [](const QString& key, qint64 count) {
        return QString::number(count) + " " + key;
    };
    // The extra five seconds show that the age is cut to whole hours.
    const FileInfo info{1536, clock.now().addSecs(-3 * 3600 - 5)};
    EXPECT_EQ(FileInfoExt::getDesc(info, text), QString::fromUtf8("1.5KB  \u00b7  3 hoursAgo"));
}

TEST(LogClockTest, LinesAreStampedByTheSchedulerClock) {
    VirtualScheduler clock(QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7)));
    EXPECT_EQ(Log::app("[APP] x").dateTime, "2025-03-04 05:06:07");
    clock.advance(std::chrono::seconds(61));
    // The stored dateTime is ignored: 05:06:07 plus 61 seconds gives 05:07:08.
    EXPECT_EQ(
        Log::fromJson(Json::parse(R"({"Payload":"x","dateTime":"2000-01-01 00:00:00"})")).dateTime,
        "2025-03-04 05:07:08");
}

// Declaration order matters: paths is built from home and temp. The destructor clears the global
// pointer before paths is destroyed, so it never dangles into the next test.
struct ScriptExtTest : ::testing::Test {
    TempHome home;
    TempHome temp;
    AppPath paths{AppDirs{home.path(), temp.path(), temp.path(), temp.path(), temp.path()}};
    VirtualScheduler clock;

    ScriptExtTest() { setAppPath(&paths); }
    ~ScriptExtTest() override { setAppPath(nullptr); }

    // Hidden and system entries are listed too, so a leftover temporary file cannot escape the
    // check.
    QStringList scriptsDir() const {
        return QDir(home.file("scripts")).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
};

TEST_F(ScriptExtTest, CreateGivesAFreshIdAndTheCurrentTime) {
    const Script a = Script::create("Rename");
    const Script b = Script::create("Rename");
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.label, "Rename");
    EXPECT_EQ(a.lastUpdateTime, clock.now());
    EXPECT_EQ(ScriptExt::path(a), home.file("scripts/" + QString::number(a.id) + ".js"));
}

TEST_F(ScriptExtTest, SaveCreatesTheFolderAndReplacesTheWholeText) {
    const Script script{42, "Rules", clock.now()};
    // A script never saved reads as nullopt, not as an error, and reading does not create the
    // folder.
    EXPECT_EQ(test::runTask(ScriptExt::content(script), &clock), std::nullopt);
    EXPECT_FALSE(QDir(home.file("scripts")).exists());

    clock.advance(std::chrono::minutes(5));
    const QString long_ = "const main = (config) => {\n  return config; // 节点\n};\n";
    const Script saved = test::runTask(ScriptExt::save(script, long_), &clock);
    EXPECT_EQ(saved.id, 42);
    EXPECT_EQ(saved.label, "Rules");
    EXPECT_EQ(saved.lastUpdateTime, clock.now());
    EXPECT_EQ(test::runTask(ScriptExt::content(saved), &clock), long_);

    // A shorter text leaves nothing of the longer one, and no temporary file stays behind.
    const Script again = test::runTask(ScriptExt::save(saved, "x"), &clock);
    EXPECT_EQ(test::runTask(ScriptExt::content(again), &clock), "x");
    EXPECT_EQ(scriptsDir(), QStringList{"42.js"});
}

TEST_F(ScriptExtTest, FileErrorsReachTheCaller) {
    const Script script{7, "Broken", clock.now()};
    ASSERT_TRUE(QDir().mkpath(ScriptExt::path(script)));  // a folder where the file should be
    // Unlike a missing file, a path that exists but cannot be read as a file throws through
    // runTask.
    EXPECT_THROW(test::runTask(ScriptExt::content(script), &clock), FileError);
    EXPECT_THROW(test::runTask(ScriptExt::save(script, "x"), &clock), FileError);
    EXPECT_TRUE(QDir(ScriptExt::path(script)).exists());
}

}  // namespace
