// The run wrappers, the messages and the user agent of GlobalState, against the recording
// interface services in virtual time.
#include <gtest/gtest.h>

#include <stdexcept>

#include "actions/global_state.h"
#include "actions_test_support.h"
#include "common/state_error.h"
#include "core/core_controller.h"
#include "log_capture.h"
#include "print.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "run_task.h"
#include "virtual_scheduler.h"

namespace ostrune::test {
namespace {

using namespace std::chrono_literals;

class GlobalStateTest : public ::testing::Test {
protected:
    // Declared before the harness, so virtual time is there before anything can start a timer and
    // outlasts whatever the harness still has waiting.
    VirtualScheduler clock;
    LogCapture log;
    ActionsHarness harness;
    // Refers into the harness, which therefore has to be declared above it.
    FakeUiServices& ui = harness.ui;
    rx::Container& container() { return *harness.container; }
};

// A failing run: what it throws (or what its onStart throws), its title, and what the log line
// and the toast must say.
struct FailureCase {
    const char* name;
    std::function<void()> fail;
    // Chooses where fail is thrown: from onStart when true, from the task's body otherwise.
    bool failInStart;
    std::optional<QString> title;
    QString logStart;
    QString logPart;
    QString toast;
};

TEST_F(GlobalStateTest, AFailedRunLogsShowsAToastCallsOnEndOnceAndGivesNone) {
    // What is thrown need not be a std::exception: the first case throws a bare QString. A missing
    // title is logged as "null". A state failure keeps its "Bad state: " in log and toast, while a
    // core refusal names its operation in the log only and shows the user just "no".
    const std::vector<FailureCase> cases = {
        {"plain text without a title", [] { throw QStringLiteral("boom"); }, false, std::nullopt,
         "null ===> boom, at ", "global_state_test.cpp:", "boom"},
        {"state failure with a title", [] { throw StateError(QStringLiteral("请先选择有效配置")); },
         false, QStringLiteral("apply"), "apply ===> Bad state: 请先选择有效配置, at ",
         "global_state_test.cpp:", "Bad state: 请先选择有效配置"},
        {"core refusal names the operation",
         [] { throw CoreOperationError(QStringLiteral("changeProxy"), QStringLiteral("no")); },
         false, std::nullopt, "null ===> no, core operation changeProxy at ", "", "no"},
        {"onStart failing counts as the task's", [] { throw std::runtime_error("cannot start"); },
         true, std::nullopt, "null ===> cannot start, at ", "", "cannot start"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so lines and toasts of the case before would spoil the
        // counts of one below.
        log.lines.clear();
        ui.toasts.clear();
        int ends = 0;
        bool ran = false;
        RunOptions options{.title = c.title, .onEnd = [&] { ++ends; }};
        if (c.failInStart)
            options.onStart = c.fail;
        // When onStart is to fail the body gets a function that does nothing, so the failure can
        // have come from onStart alone.
        const auto fail = c.failInStart ? std::function<void()>([] {}) : c.fail;
        auto run = globalState().safeRun(
            [&ran, fail]() -> QCoro::Task<int> {
                ran = true;
                fail();
                co_return 1;
            },
            options);
        EXPECT_EQ(runTask(std::move(run), &clock), std::nullopt);
        EXPECT_EQ(ends, 1);
        // A failing onStart must keep the body from running at all, yet onEnd is still called
        // once.
        EXPECT_EQ(ran, !c.failInStart);
        const QStringList warnings = log.at(LogLevel::warning);
        // An assertion, not an expectation, since the next lines index the list.
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].startsWith(c.logStart)) << warnings[0].toStdString();
        EXPECT_TRUE(warnings[0].contains(c.logPart)) << warnings[0].toStdString();
        ASSERT_EQ(ui.toasts.size(), 1);
        EXPECT_EQ(ui.toasts[0].text, c.toast);
        EXPECT_TRUE(ui.messages.isEmpty());
    }
}

TEST_F(GlobalStateTest, ASucceedingRunGivesItsValueAndShowsNothing) {
    int ends = 0;
    auto task = globalState().safeRun([]() -> QCoro::Task<int> { co_return 7; },
                                      {.onEnd = [&] { ++ends; }});
    EXPECT_EQ(runTask(std::move(task), &clock), 7);
    // safeRun takes plain functions as well as coroutines, and the result is a task either way.
    auto plain = globalState().safeRun([] { return QStringLiteral("now"); });
    EXPECT_EQ(runTask(std::move(plain), &clock), QStringLiteral("now"));
    // A function that returns nothing gives Unit, so that success can still be told from the none
    // of a failed run.
    auto nothing = globalState().safeRun([] {});
    EXPECT_EQ(runTask(std::move(nothing), &clock), Unit{});
    // Only the first of the three runs was given an onEnd.
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(ui.toasts.isEmpty());
    EXPECT_TRUE(log.at(LogLevel::warning).isEmpty());
}

TEST_F(GlobalStateTest, WithoutSilenceTheFailureOpensATipDialogThatIsNotWaitedFor) {
    auto task = globalState().safeRun(
        []() -> QCoro::Task<int> {
            throw QStringLiteral("refused");
            // Never reached, but it makes the lambda a coroutine. Without it the throw would leave
            // the call itself instead of being carried by the task.
            co_return 0;
        },
        {.silence = false});
    EXPECT_EQ(runTask(std::move(task), &clock), std::nullopt);
    // The run is over while the dialog is still open.
    EXPECT_EQ(ui.openMessages(), 1);
    ASSERT_EQ(ui.messages.size(), 1);
    const MessageRequest& shown = ui.messages[0];
    EXPECT_EQ(shown.title, "tip");
    EXPECT_EQ(plainTextOf(shown.message), "refused");
    EXPECT_TRUE(shown.cancelable);
    EXPECT_EQ(shown.cancelText, "Cancel");
    EXPECT_EQ(shown.confirmText, "Confirm");
    EXPECT_TRUE(ui.toasts.isEmpty());
    // Ends the open dialog with a real answer here; left alone it would be completed with none
    // when the fake is destroyed.
    ui.answerMessage(true);
}

TEST_F(GlobalStateTest, AFailureToShowTheErrorStillCallsOnEndAndLeavesTheRun) {
    ui.failToasts = QStringLiteral("toast queue gone");
    int ends = 0;
    auto task = globalState().safeRun(
        []() -> QCoro::Task<int> {
            throw QStringLiteral("boom");
            co_return 0;
        },
        {.onEnd = [&] { ++ends; }});
    // Caught by hand because the text matters: the error that leaves the run must be the one from
    // the toast, not the "boom" that started it.
    try {
        runTask(std::move(task), &clock);
        ADD_FAILURE() << "the display failure did not leave the run";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "toast queue gone");
    }
    EXPECT_EQ(ends, 1);
    // The one warning is for "boom", logged although it could not be shown.
    EXPECT_EQ(log.at(LogLevel::warning).size(), 1);
}

TEST_F(GlobalStateTest, TheBusyFlagOfALoadingRunStaysOnForAtLeastASecond) {
    struct Case {
        std::chrono::milliseconds taskTime;
        qint64 offAtMs;
    };
    // A task of 200 ms is padded to 1000 ms. One of 3000 ms ends the flag at 3000 and not 4000, so
    // the minimum runs alongside the task and is not added to it.
    for (const Case& c : {Case{200ms, 1000}, Case{3000ms, 3000}}) {
        SCOPED_TRACE(c.taskTime.count());
        // A new container for each case, so the flag starts afresh and no earlier listener is
        // involved.
        harness.remake({});
        // The clock runs on from one case to the next, so the times are taken relative to this
        // point.
        const qint64 startMs = clock.elapsedMs();
        QList<std::pair<qint64, bool>> changes;
        auto watch = container().listen(loadingProvider(LoadingTag::proxies), [&](bool on) {
            changes.append({clock.elapsedMs() - startMs, on});
        });
        const auto taskTime = c.taskTime;
        auto task = globalState().loadingRun(
            [taskTime]() -> QCoro::Task<int> {
                co_await sleepFor(taskTime);
                co_return 3;
            },
            LoadingTag::proxies);
        EXPECT_EQ(runTask(std::move(task), &clock), 3);
        // Goes well past the last expected change, so a flag switched off after the run's result
        // is still recorded, and so is a change too many.
        clock.advance(2000ms);
        const QList<std::pair<qint64, bool>> expected = {{0, true}, {c.offAtMs, false}};
        EXPECT_EQ(changes, expected);
    }
}

TEST_F(GlobalStateTest, ALoadingRunWithoutATagTouchesNoFlagAndShowsADialog) {
    QList<bool> changes;
    auto watch = container().listen(loadingProvider(LoadingTag::proxies),
                                    [&](bool on) { changes.append(on); });
    auto task = globalState().loadingRun(
        []() -> QCoro::Task<> {
            throw QStringLiteral("download failed");
            co_return;
        },
        std::nullopt, {.title = QStringLiteral("Add Profile")});
    // Even for a task without a value a failure gives none, where success would give Unit.
    EXPECT_EQ(runTask(std::move(task), &clock), std::nullopt);
    EXPECT_TRUE(changes.isEmpty());
    // Only the proxies flag is watched. The failure goes to a dialog although no silence option is
    // given, unlike in safeRun, where the default is a toast.
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].title, "Add Profile");
    EXPECT_TRUE(ui.toasts.isEmpty());
}

TEST_F(GlobalStateTest, MessagesAnswerTrueFalseOrNoneAndNeedANavigator) {
    auto confirmed = globalState().showMessage(styledText(QStringLiteral("sure?")),
                                               {.confirmText = QStringLiteral("Go")});
    // The message is already open before the task is waited for: the call runs up to its first
    // wait at once. Otherwise the fake would throw here, having nothing to answer.
    ui.answerMessage(true);
    EXPECT_EQ(runTask(std::move(confirmed), &clock), true);
    EXPECT_EQ(ui.messages.last().confirmText, "Go");

    auto notCancelable =
        globalState().showMessage(styledText(QStringLiteral("x")), {.cancelable = false});
    // None remains a possible answer for a message that cannot be cancelled, so callers have to
    // expect it.
    ui.answerMessage(std::nullopt);
    EXPECT_EQ(runTask(std::move(notCancelable), &clock), std::nullopt);
    EXPECT_FALSE(ui.messages.last().cancelable);

    ui.navigator = false;
    auto noNavigator = globalState().showMessage(styledText(QStringLiteral("x")));
    // The call itself returns normally and the error comes out when the task is waited for, which
    // is why only that part is inside the check.
    EXPECT_THROW(runTask(std::move(noNavigator), &clock), StateError);
    auto noDialog = globalState().showCommonDialog(DialogRequest{});
    EXPECT_THROW(runTask(std::move(noDialog), &clock), StateError);
}

TEST_F(GlobalStateTest, ANotifierNeedsATextAndANavigator) {
    struct Case {
        QString text;
        bool navigator;
        bool shown;
    };
    // An empty text or a missing navigator drops the notifier quietly, where a message without a
    // navigator fails.
    for (const Case& c :
         {Case{"", true, false}, Case{"saved", false, false}, Case{"saved", true, true}}) {
        ui.toasts.clear();
        ui.navigator = c.navigator;
        globalState().showNotifier(c.text);
        EXPECT_EQ(ui.toasts.size(), c.shown ? 1 : 0) << c.text.toStdString() << c.navigator;
    }
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(GlobalStateTest, TheUserAgentIsTheUsersTrimmedOrTheProducts) {
    const QString product = QStringLiteral("Ostrune/v1.2.3 vivod-ivodo Platform/macos");
    struct Case {
        std::optional<QString> own;
        QString expected;
    };
    // A user agent of blanks only counts as unset. Spaces and tabs around a real one are cut, so "
    // my-agent/1.0 \t" becomes "my-agent/1.0".
    for (const Case& c :
         {Case{std::nullopt, product}, Case{QStringLiteral("   "), product},
          Case{QStringLiteral("  my-agent/1.0 \t"), QStringLiteral("my-agent/1.0")}}) {
        container().read(patchClashConfigProvider.notifier())->update([&](PatchClashConfig p) {
            p.globalUa = c.own;
            return p;
        });
        EXPECT_EQ(globalState().ua(), c.expected);
    }
}

TEST_F(GlobalStateTest, MembersReadBeforeStartUpSetThemFail) {
    // Taking the container away brings back the state before start-up. Each getter must then throw
    // rather than follow a null pointer.
    globalState().setContainer(nullptr);
    EXPECT_THROW(globalState().container(), std::logic_error);
    EXPECT_THROW(globalState().ua(), std::logic_error);
    EXPECT_THROW(globalState().accentColor(), std::logic_error);
}

}  // namespace
}  // namespace ostrune::test
