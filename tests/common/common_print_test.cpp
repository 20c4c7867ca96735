/*
 * Follows a log line to its two outlets, the console hook and the attached list. commonPrint is
 * shared by the whole process, so the fixture installs its hook before each test and removes both
 * afterwards. The list stays out of play until a test calls attach, which lets the state before
 * that be tested too.
 */
#include "common/common_print.h"

#include <gtest/gtest.h>

#include <QtConcurrent/QtConcurrentRun>

#include "virtual_scheduler.h"

using namespace ostrune;
using test::VirtualScheduler;

namespace {

struct Entry {
    LogLevel level;
    QString payload;
    QDateTime time;
};

struct CommonPrintTest : ::testing::Test {
    // Starts at 890 ms so that the expected 05:06:07 shows the time is cut to the second; rounding
    // would give 05:06:08.
    VirtualScheduler clock{QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 890))};
    QStringList console;
    QList<Entry> list;

    void SetUp() override {
        commonPrint().setConsole([this](const QString& line) { console << line; });
    }
    // Both callbacks capture this, and commonPrint outlives the fixture, so a callback left in
    // place would use a destroyed object.
    void TearDown() override {
        commonPrint().attach({});
        commonPrint().setConsole({});
    }
    void attach() {
        commonPrint().attach([this](LogLevel level, const QString& payload, const QDateTime& time) {
            list.append({level, payload, time});
        });
    }
};

TEST_F(CommonPrintTest, BeforeAttachOnlyTheConsoleGetsTheLine) {
    commonPrint().log("pause");
    EXPECT_EQ(console, QStringList({"[APP] pause"}));
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(CommonPrintTest, AfterAttachTheListGetsLevelPayloadAndTimeToTheSecond) {
    attach();
    commonPrint().log("pause");
    commonPrint().log("careful", LogLevel::warning);
    EXPECT_EQ(console, QStringList({"[APP] pause", "[APP] careful"}));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].level, LogLevel::info);
    EXPECT_EQ(list[0].payload, "[APP] pause");
    EXPECT_EQ(list[0].time, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    EXPECT_EQ(list[1].level, LogLevel::warning);
}

TEST_F(CommonPrintTest, LinesFromWorkersNeverReachTheList) {
    attach();
    auto future = QtConcurrent::run([] {
        for (int i = 0; i < 50; ++i)
            commonPrint().log(QStringLiteral("worker %1").arg(i));
    });
    // Without this wait the list could be empty merely because the worker had not run yet.
    future.waitForFinished();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(console.isEmpty()) << "worker lines go to standard output, not the UI console hook";
}

}  // namespace
