// The in-app log list as the log writer fills it: lines written while the container builds or
// announces wait for it to be idle, in order; lines after the list is gone are dropped; a task
// nobody awaits leaves its failure there.
#include "providers/log_list.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>
#include <stdexcept>

#include "common/async.h"
#include "providers/runtime.h"
#include "providers_test_support.h"
#include "virtual_scheduler.h"

using namespace ostrune;

namespace {

class LogListTest : public ::testing::Test {
protected:
    test::VirtualScheduler clock;
    QStringList console;
    std::unique_ptr<rx::Container> container;

    void SetUp() override {
        commonPrint().setConsole([this](const QString& line) { console << line; });
        container = std::make_unique<rx::Container>(
            buildAppStateOverrides(AppState::startUp(14, Brightness::dark)));
        commonPrint().attach(logListSink(*container));
    }
    void TearDown() override {
        commonPrint().attach({});
        commonPrint().setConsole({});
    }

    QStringList lines() {
        QStringList out;
        for (const Log& log : container->read(logsProvider).list())
            out << log.payload;
        return out;
    }
};

TEST_F(LogListTest, LinesWrittenDuringBuildsAndAnnouncementsFollowInOrder) {
    // What the list held while the build ran, to show the line was not appended inside it.
    auto seenDuringBuild = std::make_shared<QList<qsizetype>>();
    rx::Provider<qint64> noisy("noisyProvider", [seenDuringBuild](rx::Ref& ref) {
        commonPrint().log("building");
        seenDuringBuild->append(ref.read(logsProvider).size());
        return ref.watch(sortNumProvider) * 2;
    });
    // Each list the log view would be shown, as it is announced.
    QList<qsizetype> shown;
    auto view =
        container->listen(logsProvider, [&](const FixedList<Log>& logs) { shown << logs.size(); });
    commonPrint().log("before");
    std::optional<rx::Subscription<qint64>> sub;
    EXPECT_NO_THROW(sub = container->listen(noisy, [](qint64 value) {
        commonPrint().log(QStringLiteral("noisy is %1").arg(value));
    }));
    EXPECT_EQ(shown, QList<qsizetype>({1, 2}));  // the build's line, as soon as it is over
    EXPECT_NO_THROW(container->read(sortNumProvider.notifier())->add());
    commonPrint().log("after", LogLevel::warning);

    EXPECT_EQ(lines(), QStringList({"[APP] before", "[APP] building", "[APP] building",
                                    "[APP] noisy is 2", "[APP] after"}));
    EXPECT_EQ(*seenDuringBuild, QList<qsizetype>({1, 2}));
    EXPECT_EQ(shown, QList<qsizetype>({1, 2, 3, 4, 5}));
    const Log last = container->read(logsProvider).list().last();
    EXPECT_EQ(last.logLevel, LogLevel::warning);
    EXPECT_EQ(last.dateTime, "2026-01-15 10:00:00");
}

TEST_F(LogListTest, ALineAfterTheListIsGoneIsDropped) {
    const CommonPrint::Sink sink = logListSink(*container);
    container.reset();
    EXPECT_NO_THROW(sink(LogLevel::info, "[APP] late", clock.now()));
    EXPECT_NO_THROW(commonPrint().log("late"));
    EXPECT_EQ(console.last(), "[APP] late");
}

QCoro::Task<> failAfter(int ms, QString why) {
    if (ms > 0)
        co_await sleepFor(std::chrono::milliseconds(ms));
    throw std::runtime_error(why.toStdString());
}

QCoro::Task<> succeedAfter(int ms) {
    co_await sleepFor(std::chrono::milliseconds(ms));
}

TEST_F(LogListTest, ADetachedTaskLeavesOneWarningForItsFailure) {
    detach(failAfter(0, "at once"), "syncProviders");
    detach(failAfter(50, "core gone"), "savePreferences");
    detach(succeedAfter(50), "quiet");
    EXPECT_EQ(lines(), QStringList({"[APP] exception: at once stack: syncProviders"}));
    clock.advance(std::chrono::milliseconds(50));
    EXPECT_EQ(lines(), QStringList({"[APP] exception: at once stack: syncProviders",
                                    "[APP] exception: core gone stack: savePreferences"}));
    for (const Log& log : container->read(logsProvider).list())
        EXPECT_EQ(log.logLevel, LogLevel::warning);
}

}  // namespace
