/*
 * Runs real system programs through the runner and compares what comes back: exit code, both
 * output streams, or a start error. Each call returns a task, which runTask drives to its result.
 * Programs are named by absolute path, since a bare name is refused.
 */
#include "platform/qprocess_runner.h"

#include <gtest/gtest.h>

#include "run_task.h"

using namespace ostrune;
using test::runTask;

namespace {

TEST(QProcessRunner, CollectsExitCodeAndBothOutputs) {
    QProcessRunner runner;
    // With -c, the shell takes the argument after the script as $0, so the last one has no effect
    // on the output.
    const ProcessResult result = runTask(
        runner.run("/bin/sh", {"-c", "printf 'out\\n'; printf 'err' >&2; exit 3", "ignored"}));
    EXPECT_EQ(result, (ProcessResult{3, "out\n", "err"}));
}

TEST(QProcessRunner, ArgumentsReachTheProgramUnchanged) {
    QProcessRunner runner;
    const QStringList args = {"$(id)", "a b", "'", "路径"};
    // printf repeats its format for each remaining argument, so every argument comes back followed
    // by a bar. A shell in between would have expanded $(id) and split "a b".
    const ProcessResult result = runTask(runner.run("/usr/bin/printf", QStringList{"%s|"} + args));
    EXPECT_EQ(result.standardOutput, args.join('|') + '|');
}

TEST(QProcessRunner, KilledProgramReportsMinusOne) {
    QProcessRunner runner;
    // The shell kills itself, so it has no exit code of its own to report.
    EXPECT_EQ(runTask(runner.run("/bin/sh", {"-c", "kill -9 $$"})).exitCode, -1);
}

TEST(QProcessRunner, ProgramsOutsideAnAbsolutePathAreNotStarted) {
    QProcessRunner runner;
    EXPECT_THROW(runTask(runner.run("sh", {"-c", "true"})), ProcessStartError);
    EXPECT_THROW(runTask(runner.run("", {})), ProcessStartError);
    EXPECT_THROW(runTask(runner.run("/nonexistent/tool", {})), ProcessStartError);
}

TEST(QProcessRunner, WaitsWithoutBlockingAndGivesNoInput) {
    QProcessRunner runner;
    // cat would wait forever on an open input.
    auto reading = runner.run("/bin/cat", {});
    auto sleeping = runner.run("/bin/sleep", {"0.3"});
    // The sleep lasts 0.3 seconds, so a task that is ready here would mean run() had waited for
    // the program.
    EXPECT_FALSE(sleeping.isReady());  // the call returned while the program runs
    EXPECT_EQ(runTask(std::move(reading)), (ProcessResult{0, "", ""}));
    EXPECT_EQ(runTask(std::move(sleeping)).exitCode, 0);
}

}  // namespace
