#include "platform/system.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <memory>

#include "common/common_print.h"
#include "core_layout.h"
#include "fake_process_runner.h"
#include "platform/linux/linux_system_platform.h"
#include "platform/macos/macos_system_platform.h"
#include "run_task.h"

using namespace ostrune;
using test::CoreLayout;
using test::FakeProcessRunner;
using test::runTask;

namespace {

const QString kOsascript = QStringLiteral("/usr/bin/osascript");
const QString kTip = QStringLiteral("Move Ostrune to the Applications folder.");

// Captures the console lines of the log writer.
struct ConsoleCapture {
    QStringList lines;
    // The sink holds this, so the capture must stay at one address while it is installed. The
    // destructor installs an empty sink rather than the previous one, so two captures cannot be
    // nested.
    ConsoleCapture() {
        commonPrint().setConsole([this](const QString& line) { lines.append(line); });
    }
    ~ConsoleCapture() { commonPrint().setConsole({}); }
};

// A macOS System over stand-in tools; osascript "installs" by laying the copy down.
struct MacosSystemTest : ::testing::Test {
    // Replaced by tests that need several layouts. The handler reaches it through this, so it
    // always answers from the current one.
    std::unique_ptr<CoreLayout> layout = std::make_unique<CoreLayout>();
    std::shared_ptr<FakeProcessRunner> runner = std::make_shared<FakeProcessRunner>();
    // Exit code 0 with empty outputs unless a test changes it. It is independent of
    // osascriptInstalls, which lets a test pair a failing exit with a good copy or the reverse.
    ProcessResult osascriptResult{0, {}, {}};
    bool osascriptInstalls = true;
    QStringList notices;
    ConsoleCapture console;
    // Declared last and therefore destroyed first, while the layout, runner, notices and console
    // that its hooks and platform use still exist.
    std::unique_ptr<System> system;

    MacosSystemTest() { build(layout->corePath()); }

    // Makes a new System for the given core path and sets the handler again. The runner stays the
    // same object, so calls recorded before a rebuild still count afterwards unless a test clears
    // them.
    void build(const QString& corePath) {
        runner->setHandler([this](const FakeProcessRunner::Call& call) {
            // Tools other than osascript are answered from the layout. An osascript marked as
            // missing goes there too, which turns the call into a failure to start instead of a
            // result with an exit code.
            if (call.program != kOsascript || call.program == layout->missingProgram) {
                return layout->answer(call);
            }
            // The copy is laid down before the result is returned, so the checks that follow the
            // prompt already find it.
            if (osascriptInstalls)
                layout->installCopy();
            return osascriptResult;
        });
        System::Hooks hooks;
        hooks.showNotifier = [this](const QString& text) { notices.append(text); };
        hooks.appTranslocationTip = [] { return kTip; };
        system = std::make_unique<System>(
            std::make_unique<MacosSystemPlatform>(corePath, runner, layout->privilegedPath(),
                                                  QStringLiteral("ABCDE12345")),
            std::move(hooks));
    }
};

// The path is chosen afresh on each call. With no copy the regular core is used, with a matching
// copy the privileged one, and once the regular core holds "core v2" the copy no longer matches
// and the regular path comes back.
TEST_F(MacosSystemTest, CoreExecutableFollowsTheCopysChecks) {
    EXPECT_EQ(runTask(system->getCoreExecutablePath()), layout->corePath());
    layout->installCopy();
    EXPECT_EQ(runTask(system->getCoreExecutablePath()), layout->privilegedPath());
    // An update of the regular core leaves the old copy behind until the next installation.
    CoreLayout::writeFile(layout->corePath(), "core v2");
    EXPECT_EQ(runTask(system->getCoreExecutablePath()), layout->corePath());
}

TEST_F(MacosSystemTest, CheckIsAdminOverTheRegularCopysOwner) {
    // The rows need root as owner, admin as group and an "rws" triple for user or group.
    // "-rwxrwsr-x" passes through its group triple, while "-rwxr-sr-x" has setgid without group
    // write and fails. The first row also shows that a trailing newline is accepted.
    const std::vector<std::pair<QString, bool>> cases = {
        {"root:admin -rwsr-xr-x\n", true},
        {"root:admin -rwxr-sr-x", false},
        {"root:admin -rwxrwsr-x", true},
        {"root:admin -rwxr-xr-x", false},
        {"root:wheel -rwsr-xr-x", false},
        {"me:admin -rwsr-xr-x", false},
        {"", false},
    };
    for (const auto& [output, admin] : cases) {
        layout->statRegular.standardOutput = output;
        // The call list builds up over the rows, so it is emptied to let the size check below mean
        // one stat per row.
        runner->clear();
        EXPECT_EQ(runTask(system->checkIsAdmin()), admin) << output.toStdString();
        ASSERT_EQ(runner->calls().size(), 1);
        EXPECT_EQ(
            runner->calls()[0],
            (FakeProcessRunner::Call{"/usr/bin/stat", {"-f", "%Su:%Sg %Sp", layout->corePath()}}));
    }
    layout->installCopy();
    runner->clear();
    // The last row left the regular core with output that gives false, so true can come only from
    // the installed copy.
    EXPECT_TRUE(runTask(system->checkIsAdmin()));
    EXPECT_EQ(runner->count("/usr/bin/stat"), 2);  // the copy's checks only: dir and copy
    layout->missingProgram = "/usr/bin/stat";
    // The changed core makes the copy outdated. With stat unable to start, the error must reach
    // the caller instead of being turned into a plain false.
    CoreLayout::writeFile(layout->corePath(), "core v2");
    EXPECT_THROW(runTask(system->checkIsAdmin()), ProcessStartError);
}

// The copy is checked before a prompt is considered, so a matching one ends the call with none and
// osascript is not started.
TEST_F(MacosSystemTest, UsableCopyNeedsNothing) {
    layout->installCopy();
    EXPECT_EQ(runTask(system->authorizeCore()), AuthorizeCode::none);
    EXPECT_EQ(runner->count(kOsascript), 0);
}

TEST_F(MacosSystemTest, InstallsThroughOsascriptAndChecksAgain) {
    EXPECT_EQ(runTask(system->authorizeCore()), AuthorizeCode::success);
    ASSERT_EQ(runner->count(kOsascript), 1);
    // Five checks run after the installation, so osascript is the sixth call from the end: with n
    // calls it sits at index n - 6. Adding or removing a check of the copy shifts this index.
    const auto& call = runner->calls()[runner->calls().size() - 6];
    EXPECT_EQ(call.program, kOsascript);
    ASSERT_EQ(call.arguments.size(), 2);
    EXPECT_EQ(call.arguments[0], "-e");
    // The shell script is embedded in an AppleScript string. Its line breaks therefore appear as a
    // backslash and an n, and its double quotes as a backslash and a quote, which is why the
    // literals here are escaped twice.
    EXPECT_TRUE(call.arguments[1].startsWith("do shell script \"set -eu\\numask 077\\n"));
    EXPECT_TRUE(
        call.arguments[1].contains("/bin/cp '" + layout->corePath() + "' \\\"$tmp/core\\\""));
    EXPECT_TRUE(call.arguments[1].endsWith("\" with administrator privileges"));
    // The five checks of the copy follow the installation.
    EXPECT_EQ(runner->calls().last().program, "/usr/bin/cmp");
}

TEST_F(MacosSystemTest, CancelledPromptIsAnErrorWithTheOutputsLogged) {
    osascriptInstalls = false;
    osascriptResult = {1, "", "execution error: User canceled. (-128)"};
    EXPECT_EQ(runTask(system->authorizeCore()), AuthorizeCode::error);
    // On an empty list the index is -1, for which value() gives an empty string, so a missing log
    // line fails the comparison instead of reading out of bounds.
    EXPECT_EQ(console.lines.value(console.lines.size() - 1),
              "[APP] authorizeCore(macOS) 提权后回读校验未通过: exit=1, stdout=, "
              "stderr=execution error: User canceled. (-128)");
}

TEST_F(MacosSystemTest, InstallationJudgedByTheChecksNotTheExitCode) {
    // A copy that still fails its checks after a clean exit is an error...
    osascriptInstalls = false;
    // The result still holds exit code 0 here, but no copy was laid down, so the checks after the
    // prompt decide for error.
    EXPECT_EQ(runTask(system->authorizeCore()), AuthorizeCode::error);
    // ...and a copy that passes them is a success whatever osascript reported.
    osascriptInstalls = true;
    osascriptResult = {1, "%1", "%2"};
    EXPECT_EQ(runTask(system->authorizeCore()), AuthorizeCode::success);
}

TEST_F(MacosSystemTest, TranslocatedAppShowsTheTipAndPromptsNothing) {
    // The AppTranslocation folder in the path is what sets this core apart from the regular one.
    // The path lies below the layout's root, so the file can really be created.
    const QString translocated =
        layout->root() + "/private/var/folders/x/T/AppTranslocation/ABC/d/Ostrune.app/QuellixCore";
    // Writing a file does not create its parent folders, so they are made first.
    QDir().mkpath(QFileInfo(translocated).path());
    CoreLayout::writeFile(translocated, "core v1");
    // The fixture's System was built for the regular path, so it is replaced by one that uses the
    // translocated core.
    build(translocated);
    EXPECT_EQ(runTask(system->authorizeCore()), AuthorizeCode::error);
    EXPECT_EQ(notices, QStringList{kTip});
    EXPECT_EQ(runner->count(kOsascript), 0);
}

TEST_F(MacosSystemTest, LinksAndStrangePathsAreRefusedBeforeThePrompt) {
    struct Case {
        const char* name;
        // Runs on a fresh layout before build(), because the path it returns is the one the new
        // System is constructed with.
        std::function<QString(CoreLayout&)> arrange;  // gives the core path to use
    };
    const std::vector<Case> cases = {
        {"core is a link",
         [](CoreLayout& l) {
             CoreLayout::link(l.corePath(), l.root() + "/app/linked");
             return l.root() + "/app/linked";
         }},
        {"core folder is a link",
         [](CoreLayout& l) {
             // The core itself is a regular file here. Only its parent folder is reached through a
             // link, so looking at the last path component alone would not notice it.
             CoreLayout::link(l.root() + "/app", l.root() + "/applink");
             return l.root() + "/applink/QuellixCore";
         }},
        {"core missing", [](CoreLayout& l) { return l.root() + "/app/none"; }},
        {"copy is a link",
         [](CoreLayout& l) {
             QDir().mkpath(l.dir());
             CoreLayout::writeFile(l.root() + "/evil", "x");
             CoreLayout::link(l.root() + "/evil", l.privilegedPath());
             return l.corePath();
         }},
        {"copy is a dangling link",
         [](CoreLayout& l) {
             // The target does not exist, so a check that follows links, such as
             // QFileInfo::exists, would report the copy as absent although the link occupies its
             // place.
             QDir().mkpath(l.dir());
             CoreLayout::link(l.root() + "/nothing", l.privilegedPath());
             return l.corePath();
         }},
        {"copy directory is a link",
         [](CoreLayout& l) {
             QDir().mkpath(l.root() + "/elsewhere");
             CoreLayout::link(l.root() + "/elsewhere", l.dir());
             return l.corePath();
         }},
        {"copy is a directory",
         [](CoreLayout& l) {
             QDir().mkpath(l.privilegedPath());
             return l.corePath();
         }},
        {"copy directory is a file",
         [](CoreLayout& l) {
             CoreLayout::writeFile(l.dir(), "x");
             return l.corePath();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from its own layout, since links and folders left by an earlier row
        // would change which refusal is reached. The old System is replaced in build() just below.
        layout = std::make_unique<CoreLayout>();
        build(c.arrange(*layout));
        console.lines.clear();
        EXPECT_EQ(runTask(system->authorizeCore()), AuthorizeCode::error);
        // The runner is not cleared between rows, so this also confirms that no earlier row
        // prompted.
        EXPECT_EQ(runner->count(kOsascript), 0);
        EXPECT_TRUE(console.lines.value(0).startsWith("[APP] authorizeCore(macOS) refused: "))
            << console.lines.value(0).toStdString();
        EXPECT_TRUE(notices.isEmpty());
    }
}

TEST_F(MacosSystemTest, ConcurrentCallsShareOnePrompt) {
    // Keeps osascript unanswered until release(), which leaves the first call suspended in the
    // prompt while the second one arrives.
    runner->hold(kOsascript);
    // A QCoro task starts running when it is called, not when it is awaited, so both calls are
    // already under way when the count is read.
    auto first = system->authorizeCore();
    auto second = system->authorizeCore();
    EXPECT_EQ(runner->count(kOsascript), 1);
    runner->release(kOsascript);
    EXPECT_EQ(runTask(std::move(first)), AuthorizeCode::success);
    EXPECT_EQ(runTask(std::move(second)), AuthorizeCode::success);
    EXPECT_EQ(runner->count(kOsascript), 1);
    // Once it completed, a new call starts afresh and finds the copy in place.
    EXPECT_EQ(runTask(system->authorizeCore()), AuthorizeCode::none);
    EXPECT_EQ(runner->count(kOsascript), 1);
}

// Callers that share a run also share its error, but the outcome is not kept. The next call after
// completion prompts again, which brings the count from 1 to 2.
TEST_F(MacosSystemTest, CallAfterAFailedRunPromptsAgain) {
    osascriptInstalls = false;
    runner->hold(kOsascript);
    auto first = system->authorizeCore();
    auto second = system->authorizeCore();
    runner->release(kOsascript);
    EXPECT_EQ(runTask(std::move(first)), AuthorizeCode::error);
    EXPECT_EQ(runTask(std::move(second)), AuthorizeCode::error);
    EXPECT_EQ(runner->count(kOsascript), 1);
    osascriptInstalls = true;
    EXPECT_EQ(runTask(system->authorizeCore()), AuthorizeCode::success);
    EXPECT_EQ(runner->count(kOsascript), 2);
}

// A failure to start is an exception rather than a result, and it has to reach both waiting tasks.
// The last call shows that the failed run does not block later ones.
TEST_F(MacosSystemTest, OsascriptThatCannotStartFailsEveryWaiter) {
    layout->missingProgram = kOsascript;
    runner->hold(kOsascript);
    auto first = system->authorizeCore();
    auto second = system->authorizeCore();
    runner->release(kOsascript);
    EXPECT_THROW(runTask(std::move(first)), ProcessStartError);
    EXPECT_THROW(runTask(std::move(second)), ProcessStartError);
    layout->missingProgram.clear();
    EXPECT_EQ(runTask(system->authorizeCore()), AuthorizeCode::success);
}

// Without a privileged copy the given path is returned as it is, and authorization ends in error
// without starting a process. That is why the log line has exit=-1 and the reason in place of tool
// output.
TEST(LinuxSystem, NoPrivilegedCopy) {
    auto runner = std::make_shared<FakeProcessRunner>();
    ConsoleCapture console;
    System system(makeSystemPlatform("/opt/ostrune/QuellixCore", runner), {});
    EXPECT_EQ(system.version(), 0);
    EXPECT_EQ(runTask(system.getCoreExecutablePath()), "/opt/ostrune/QuellixCore");
    EXPECT_FALSE(runTask(system.checkIsAdmin()));
    EXPECT_EQ(runTask(system.authorizeCore()), AuthorizeCode::error);
    EXPECT_EQ(console.lines,
              QStringList{"[APP] authorizeCore(macOS) 提权后回读校验未通过: exit=-1, "
                          "stdout=, stderr=no privileged core copy on this platform"});
    EXPECT_TRUE(runner->calls().isEmpty());
}

TEST(SystemWindow, ExitClosesTheWindowFirstThenEndsWithZero) {
    // Stands for a window that takes time to close. The exit task stays suspended until the test
    // completes it, which makes the order of close and process end visible.
    Completer<Unit> closed;
    QStringList steps;
    System::Hooks hooks;
    hooks.hideWindow = [&]() -> QCoro::Task<> {
        steps.append("hide");
        co_return;
    };
    hooks.closeWindow = [&]() -> QCoro::Task<> {
        steps.append("close");
        co_await closed.future();
        steps.append("closed");
    };
    hooks.endProcess = [&](int code) { steps.append("end " + QString::number(code)); };
    // The hooks are passed without a move because they are changed and used again for the headless
    // System below. Their lambdas refer to local variables, which outlive both.
    System system(std::make_unique<LinuxSystemPlatform>("/core"), hooks);

    runTask(system.back());
    EXPECT_EQ(steps, QStringList{"hide"});
    steps.clear();
    // The call runs up to the pending close and returns, so "close" is recorded while "closed" and
    // "end 0" are still missing.
    auto exiting = system.exit();
    EXPECT_EQ(steps, QStringList{"close"});
    closed.complete(Unit{});
    runTask(std::move(exiting));
    EXPECT_EQ(steps, (QStringList{"close", "closed", "end 0"}));

    // Without a window the process ends at once.
    steps.clear();
    hooks.closeWindow = nullptr;
    System headless(std::make_unique<LinuxSystemPlatform>("/core"), hooks);
    runTask(headless.exit());
    EXPECT_EQ(steps, QStringList{"end 0"});
}

}  // namespace
