/*
 * Tests the start-up and shut-down of the process-wide services as one unit. A ProcessServices
 * built on a temporary home installs the services that the global accessors hand out; the tests
 * compare accessor and owner by address, then destroy the owner and expect the accessors to throw.
 * The fixture's startUp and shutDown frame these runs, and shutDown has to end the core service
 * before the owner goes. Console lines go to a sink set by the fixture and timers run on its
 * virtual clock, so a timer's error can be provoked and read back inside a test.
 */
#include "actions/process_services.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "common/common_print.h"
#include "common/script_runner.h"
#include "core/core_controller.h"
#include "core/core_event_manager.h"
#include "database/database.h"
#include "fake_stores.h"
#include "run_task.h"
#include "storage/migration.h"
#include "storage/preferences.h"
#include "temp_home.h"
#include "test_paths.h"
#include "vessix/vessix_lib.h"
#include "virtual_scheduler.h"

using namespace ostrune;
using test::runTask;

namespace {

// Every accessor of a process-wide service, and the address of what it gives.
const struct {
    const char* name;
    // Gives a plain address so that services of different types fit one table. The accessor runs
    // when get is called, so its throw lands inside the test's EXPECT_THROW and not while the
    // table is built.
    std::function<const void*()> get;
} kAccessors[] = {
    {"paths", [] { return static_cast<const void*>(&appPath()); }},
    {"system service", [] { return static_cast<const void*>(&systemService()); }},
    {"system proxy", [] { return static_cast<const void*>(&proxy()); }},
    {"DNS override", [] { return static_cast<const void*>(&macOS()); }},
    {"preferences", [] { return static_cast<const void*>(&preferences()); }},
    {"migration", [] { return static_cast<const void*>(&migration()); }},
    {"database", [] { return static_cast<const void*>(&database()); }},
    {"core event manager", [] { return static_cast<const void*>(&coreEventManager()); }},
    {"core service", [] { return static_cast<const void*>(&coreService()); }},
    {"core controller", [] { return static_cast<const void*>(&coreController()); }},
};

// Uses lstat, so a symbolic link that points to a socket does not count; a path that cannot be
// examined gives false as well.
bool isSocket(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

struct ProcessServicesTest : ::testing::Test {
    test::VirtualScheduler clock;
    test::TempHome home;
    QStringList console;

    // The library is one instance for the whole process and a suite that ran earlier may have set
    // it up, hence the check before init.
    static void SetUpTestSuite() {
        if (!VessixLib::instance().isInitialised())
            runTask(VessixLib::instance().init(ostrune::test::vessixLibrary()));
    }
    void SetUp() override {
        QDir().mkpath(home.file("tmp"));
        commonPrint().setConsole([this](const QString& line) { console << line; });
    }
    // The sink holds a pointer to this fixture, so it must be taken out before the fixture dies.
    void TearDown() override { commonPrint().setConsole({}); }

    std::unique_ptr<ProcessServices> startUp() {
        ProcessServicesSetup setup;
        setup.dirs = AppDirs{home.path(), home.file("tmp"), home.path(), home.path(), home.path()};
        setup.credentials = std::make_shared<test::MemoryCredentialStore>();
        return std::make_unique<ProcessServices>(std::move(setup));
    }

    // The order matters: the core service is ended and awaited while its owner still exists, then
    // the owner is destroyed. Objects handed to deleteLater would otherwise wait for an event
    // loop, so their deletion is delivered here.
    static void shutDown(std::unique_ptr<ProcessServices> services) {
        runTask(services->coreService().destroy());
        services.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The action is due at once but runs inside advance, where its exception has no caller of its
    // own to catch it.
    void throwFromATimer() {
        scheduler().schedule(Duration(0), [] { throw std::runtime_error("boom"); });
        clock.advance(Duration(1));
    }
};

TEST_F(ProcessServicesTest, AccessorsFailBeforeStartUpAndMakeNothing) {
    for (const auto& accessor : kAccessors) {
        SCOPED_TRACE(accessor.name);
        EXPECT_THROW(accessor.get(), std::logic_error);
    }
    // SetUp made the tmp directory, so it is the one entry expected; anything more would have come
    // from an accessor.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"tmp"}));
    EXPECT_TRUE(QDir(home.file("tmp")).isEmpty()) << "no socket directory, no socket";
}

TEST_F(ProcessServicesTest, StartUpMakesAndInstallsEveryServiceAndExitRemovesThem) {
    auto services = startUp();
    // Paired with kAccessors by index in the loop below: a service added to one list needs the
    // same position in the other.
    const void* owned[] = {&services->paths(),       &services->systemService(),
                           &services->systemProxy(), &services->dns(),
                           &services->preferences(), &services->migration(),
                           &services->database(),    &services->coreEvents(),
                           &services->coreService(), &services->coreController()};
    for (std::size_t i = 0; i < std::size(kAccessors); ++i) {
        SCOPED_TRACE(kAccessors[i].name);
        EXPECT_EQ(kAccessors[i].get(), owned[i]);
    }

    // The socket server started at start-up, in the private socket directory of the paths.
    runTask(coreService().serverStarted());
    EXPECT_EQ(coreService().socketPath(), appPath().unixSocketPath());
    EXPECT_TRUE(isSocket(appPath().unixSocketPath()));
    EXPECT_TRUE(runTask(preferences().isInit()));
    // A real statement runs before the file is looked for, so the check holds whether the database
    // opens its file at once or on first use.
    EXPECT_EQ(runTask(database().customStatement("CREATE TABLE probe (x)")), 0);
    EXPECT_TRUE(QFile::exists(home.file("database.sqlite")));

    // An error escaping a timer's action reaches the log writer once start-up connected it.
    console.clear();
    throwFromATimer();
    EXPECT_EQ(console.join(u'|').toStdString(), "[APP] Unhandled error: boom");

    shutDown(std::move(services));
    for (const auto& accessor : kAccessors) {
        SCOPED_TRACE(accessor.name);
        EXPECT_THROW(accessor.get(), std::logic_error);
    }
    console.clear();
    throwFromATimer();
    EXPECT_TRUE(console.isEmpty()) << "without start-up the error goes to standard output only";

    // A second start-up in the same process works as the first.
    auto again = startUp();
    runTask(coreService().serverStarted());
    EXPECT_TRUE(isSocket(appPath().unixSocketPath()));
    shutDown(std::move(again));
}

// Exit right after start-up, before the socket server said it is ready: the wait for it ends
// with the server closed, and no waiter is left behind to leak.
TEST_F(ProcessServicesTest, ExitBeforeTheServerIsReadyEndsTheWaitForIt) {
    auto services = startUp();
    // Asked for before the shut-down, because coreService() throws once the services are gone.
    auto started = coreService().serverStarted();
    shutDown(std::move(services));
    runTask(std::move(started));
}

// Start-up clears what a run that ended during a profile save left, and points the script
// runner at the helper beside the executable.
TEST_F(ProcessServicesTest, StartUpRemovesUnfinishedSavesAndFindsTheScriptHelper) {
    QDir().mkpath(home.file("profiles/.saving"));
    QFile leftover(home.file("profiles/.saving/7-1700000000000000abcdefgh.yaml"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("proxies: []\n");
    leftover.close();
    // A finished profile beside the unfinished save: the clearing must take the .saving directory
    // and leave this file.
    QFile stored(home.file("profiles/7.yaml"));
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    stored.close();

    auto services = startUp();
    EXPECT_FALSE(QFileInfo::exists(home.file("profiles/.saving")));
    EXPECT_TRUE(QFileInfo::exists(home.file("profiles/7.yaml")));

    // No helper lies beside this test's "executable": the runner says it could not start it.
    nlohmann::ordered_json config = nlohmann::ordered_json::object();
    try {
        runTask(handleEvaluate(QStringLiteral("const main = (c) => c;"), config));
        ADD_FAILURE() << "the script ran";
    } catch (const ScriptError& error) {
        EXPECT_TRUE(
            QString(error.what()).startsWith("ERROR: The script engine could not be started"))
            << error.what();
    }
    // Comes after the evaluation, which needs the helper path that start-up set.
    shutDown(std::move(services));
}

}  // namespace
