// The entry's first phase and the deferred start-up on a real home folder, the HTTP proxy choice
// they keep in step, and the exit.
#include <gtest/gtest.h>
#include <signal.h>

#include <sys/wait.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QProcess>

#include "actions/store_action.h"
#include "actions/system_action.h"
#include "common/utils.h"
#include "core/core_process.h"
#include "database/database.h"
#include "l10n/app_localizations.h"
#include "loopback_http_server.h"
#include "models/json_value.h"
#include "net/request.h"
#include "old_settings_fixture.h"
#include "platform/single_instance_lock.h"
#include "platform/tray.h"
#include "print.h"
#include "providers/color_scheme.h"
#include "providers/database_lists.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "start_up_fixture.h"
#include "storage/migration.h"
#include "test_paths.h"

namespace ostrune::test {
namespace {

using namespace std::chrono_literals;

// Drives the start-up against a home folder that each test prepares, then compares the stored
// files, the provider state, and the recorded dialogs and window calls. Table cases share one
// body: prepare, script the answers, start(), and attach() when the first phase neither failed nor
// ended the process. The remaining fixture tests store their own settings first and move a virtual
// clock by hand, while the last test times a real child process. The declaration stands ahead
// because StartCase holds callbacks on the fixture, which in turn takes StartCase as its
// parameter.
class StartUpTableTest;

// Members a case leaves out are still expectations: without dialogTitles no dialog may appear, and
// without endCodes nothing may ask the process to end. Designated initialisers must follow the
// order of declaration, so a moved member means reordering the cases too.
struct StartCase {
    const char* name;
    // Runs before start(), while the home folder can still be filled. An empty function is
    // skipped.
    std::function<void(StartUpTableTest&)> prepare;
    // Answers of the disclaimer and of message dialogs, in order.
    std::deque<std::optional<int>> dialogAnswers;
    // An inner nullopt stands for a dialog closed without an answer, which is different from
    // false, the cancel button.
    std::deque<std::optional<bool>> messageAnswers;
    // The failure page's text, when the first phase fails.
    std::optional<QString> failure;
    // The first phase told the process to end (another copy runs).
    bool ended = false;
    // Compared as a whole list, so an extra, a missing or a reordered dialog fails the case.
    QStringList dialogTitles;
    QStringList messageTitles;
    // The window's last show or hide of the deferred start-up.
    QString windowShown;
    // The codes with which the process was asked to end, in order. It is compared for every
    // outcome, also after a failed first phase, where it must be empty.
    QList<int> endCodes;
    // The value initProvider must have after attach(). It stays false when the disclaimer is
    // declined, even though the window was shown.
    bool startUpFinished = false;
    std::function<void(StartUpTableTest&)> check;
};

class StartUpTableTest : public StartUpFixture, public ::testing::WithParamInterface<StartCase> {
public:
    // The forked child's id, or -1 without one. The check for a positive value in TearDown()
    // matters, since kill() with -1 would signal every process the user may signal.
    pid_t lockHolder = -1;

    void TearDown() override {
        // The child sleeps for ever, so SIGKILL has to end it, and waitpid() then reaps it. Both
        // come before the base class tears down, so that no other process still holds the lock at
        // that point.
        if (lockHolder > 0) {
            ::kill(lockHolder, SIGKILL);
            ::waitpid(lockHolder, nullptr, 0);
        }
        StartUpFixture::TearDown();
    }

    // Another process takes the home folder's lock and keeps it until it is killed.
    void holdLockElsewhere() {
        // The pipe is a handshake: the parent blocks on it until the child has tried the lock.
        // Without it start() could run first and take the lock itself.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const QString path = AppPath(context().dirs).lockFilePath();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            SingleInstanceLock lock(path);
            // The result is sent either way, so that a refused lock shows up as '0' and differs
            // from a child that died.
            const char ok = lock.acquire() == SingleInstanceLock::Result::acquired ? '1' : '0';
            (void)!::write(ready[1], &ok, 1);
            // Staying in this loop keeps the lock object in scope and keeps the child from
            // returning into the test runner, where it would run the remaining tests a second
            // time.
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char ok = 0;
        // The parent has closed its own write end, so a child that dies before writing makes
        // read() return 0 instead of blocking for ever.
        ASSERT_EQ(::read(ready[0], &ok, 1), 1);
        ::close(ready[0]);
        // Recorded before the answer is checked, because a failed assertion leaves the function
        // and TearDown() must still find the child.
        lockHolder = pid;
        ASSERT_EQ(ok, '1');
    }

    QString lastShowOrHide() const {
        // Walks backwards past unrelated window calls to the latest show or hide: after "show",
        // "hide" the result is "hide". With neither in the list the result is an empty string.
        for (qsizetype i = windowControl.calls.size() - 1; i >= 0; --i) {
            const QString& call = windowControl.calls[i];
            if (call == QStringLiteral("show") || call == QStringLiteral("hide"))
                return call;
        }
        return {};
    }

    static QStringList titlesOf(const QList<DialogRequest>& dialogs) {
        QStringList titles;
        for (const DialogRequest& dialog : dialogs)
            titles << dialog.title;
        return titles;
    }
    static QStringList titlesOf(const QList<MessageRequest>& messages) {
        QStringList titles;
        for (const MessageRequest& message : messages)
            titles << message.title;
        return titles;
    }

public:
    // With the disclaimer accepted beforehand a start needs no scripted answer. The silent flag
    // decides whether the window's last call is "hide" or "show".
    void storeAccepted(bool silent) {
        Config config;
        config.appSettingProps.disclaimerAccepted = true;
        config.appSettingProps.silentLaunch = silent;
        storeConfig(config.toJson());
    }
};

Json defaultConfigJson() {
    return Config{}.toJson();
}

const StartCase kStartCases[] = {
    {.name = "FirstStart",
     .prepare = {},
     .dialogAnswers = {1},
     .dialogTitles = {"Disclaimer"},
     .windowShown = "show",
     .startUpFinished = true,
     .check =
         [](StartUpTableTest& t) {
             // Stored by the first phase, before anything else could change it.
             EXPECT_EQ(t.storedPreferences().value("version", 0), 1);
             EXPECT_FALSE(t.ui.dialogs[0].dismissible);
             // The scripted answer is an index into this list: 0 is Exit and 1 is Agree, which is
             // why the accepting cases answer 1 and the declining one 0.
             EXPECT_EQ(t.ui.dialogs[0].actions, QStringList({"Exit", "Agree"}));
             EXPECT_TRUE(t.container().read(profilesProvider).isEmpty());
             EXPECT_TRUE(t.container().read(appSettingProvider).disclaimerAccepted);
             // After the disclaimer the core is connected, initialised and given the profile.
             EXPECT_EQ(t.container().read(coreStatusProvider), CoreStatus::connected);
             EXPECT_TRUE(runTask(coreController().isInit()));
             EXPECT_TRUE(t.consoleHas(QStringLiteral("init status")));
             EXPECT_TRUE(t.ui.toasts.isEmpty());
         }},
    {.name = "DamagedSettingsOfTheCurrentVersion",
     .prepare =
         [](StartUpTableTest& t) {
             Json unreadable = defaultConfigJson();
             // One value that cannot be read, among settings that are otherwise the defaults, is
             // enough to fail the whole first phase. The text is stored without the version 0 that
             // the old-settings case passes, so no conversion is expected.
             unreadable["networkProps"]["routeMode"] = "direct";
             t.storeConfig(nlohmann::json::parse(unreadable.dump()));
         },
     .failure = QString::fromLatin1(Migration::damagedText)},
    {.name = "OldSettingsAreConvertedAndStoredFirst",
     .prepare =
         [](StartUpTableTest& t) {
             // Version 0 marks the text as old settings. The check below expects version 1
             // afterwards, so the converted result must have been written back.
             t.storeConfig(nlohmann::json::parse(oldSettingsText()), 0);
             writeOldProfileFiles(t.home.path());
         },
     .dialogAnswers = {1},
     .dialogTitles = {"Disclaimer"},
     .windowShown = "show",
     .startUpFinished = true,
     .check =
         [](StartUpTableTest& t) {
             QStringList labels;
             for (const Profile& profile : t.container().read(profilesProvider))
                 labels << profile.label;
             // Sorted so that the comparison rests on which profiles arrived and not on their
             // order.
             labels.sort();
             EXPECT_EQ(labels, QStringList({"Home", "Plain", "Work"}));
             EXPECT_EQ(t.storedPreferences().value("version", 0), 1);
             EXPECT_EQ(t.storedConfig()["appSettingProps"].value("autoLaunch", false), true);
             // The password left the settings text for the credential store.
             EXPECT_EQ(t.credentials->entries.value("davPassword"), "old-secret");
         }},
    {.name = "SilentLaunch",
     .prepare = [](StartUpTableTest& t) { t.storeAccepted(true); },
     .windowShown = "hide",
     .startUpFinished = true},
    {.name = "DisclaimerDeclined",
     .prepare = {},
     .dialogAnswers = {0},
     .dialogTitles = {"Disclaimer"},
     .windowShown = "show",
     .endCodes = {0},
     .check =
         [](StartUpTableTest& t) {
             EXPECT_FALSE(t.container().read(appSettingProvider).disclaimerAccepted);
             // The fallback is true on purpose: if the key were missing, value() would return true
             // and the check would fail. Only a stored false passes.
             EXPECT_EQ(t.storedConfig()["appSettingProps"].value("disclaimerAccepted", true),
                       false);
         }},
    {.name = "DisclaimerDismissedCountsAsDeclined",
     .prepare = {},
     .dialogAnswers = {std::nullopt},
     .dialogTitles = {"Disclaimer"},
     .windowShown = "show",
     .endCodes = {0}},
    {.name = "PreferencesStoreDidNotOpenConfirmed",
     .prepare =
         [](StartUpTableTest& t) {
             // Text that does not parse as JSON keeps the preferences store from opening. The
             // first phase still succeeds, and the question to the user comes in the deferred
             // part.
             t.writeFile(QStringLiteral("shared_preferences.json"), "{not json");
         },
     .messageAnswers = {true},
     .messageTitles = {"tip"},
     .windowShown = "show",
     .endCodes = {0},
     .check =
         [](StartUpTableTest& t) {
             EXPECT_EQ(plainTextOf(t.ui.messages[0].message),
                       "The cache is corrupt. Do you want to clear it?");
             EXPECT_FALSE(t.exists(QStringLiteral("shared_preferences.json")));
         }},
    {.name = "PreferencesStoreDidNotOpenCancelled",
     .prepare =
         [](StartUpTableTest& t) {
             t.writeFile(QStringLiteral("shared_preferences.json"), "{not json");
         },
     .messageAnswers = {false},
     .messageTitles = {"tip"},
     .windowShown = "show",
     .endCodes = {0},
     .check =
         [](StartUpTableTest& t) {
             // Cancelling ends the process with the same code as confirming, but the file keeps
             // its bytes, so nothing is deleted without consent.
             EXPECT_EQ(t.readFile(QStringLiteral("shared_preferences.json")), "{not json");
         }},
    {.name = "MissingCoreExecutable",
     .prepare =
         [](StartUpTableTest& t) {
             // Accepted and not silent: no dialog waits for an answer, and the expected window
             // call is "show".
             t.storeAccepted(false);
             t.coreProgram = t.home.file(QStringLiteral("no-such-core"));
         },
     .windowShown = "show",
     .startUpFinished = true,
     .check =
         [](StartUpTableTest& t) {
             EXPECT_FALSE(t.exists(QStringLiteral("config.yaml")));
             EXPECT_FALSE(coreController().isCompleted());
             // Start-up still finishes; the user is told and nothing is handed to a core.
             EXPECT_EQ(t.container().read(coreStatusProvider), CoreStatus::disconnected);
             // Exactly one toast: the missing core must be reported, but not once per step that
             // needed it.
             EXPECT_EQ(t.ui.toasts.size(), 1);
             EXPECT_FALSE(t.consoleHas(QStringLiteral("init status")));
         }},
    {.name = "LockHeldByAnotherProcess",
     .prepare = [](StartUpTableTest& t) { t.holdLockElsewhere(); },
     .ended = true,
     .endCodes = {0},
     .check =
         [](StartUpTableTest& t) {
             // The lock has to be taken before the settings, the database or the profiles folder
             // are touched. The preparation wrote none of the three, so any of them existing now
             // would come from the copy that should have ended.
             EXPECT_FALSE(t.exists(QStringLiteral("shared_preferences.json")));
             EXPECT_FALSE(t.exists(QStringLiteral("database.sqlite")));
             EXPECT_FALSE(t.exists(QStringLiteral("profiles")));
         }},
};

TEST_P(StartUpTableTest, RunsTheStartUp) {
    const StartCase& c = GetParam();
    if (c.prepare)
        c.prepare(*this);
    // An ASSERT inside a preparation leaves only that helper, not this body. Without this line the
    // case would go on with a half-prepared home folder.
    ASSERT_FALSE(HasFatalFailure());
    ui.scriptedDialogAnswers = c.dialogAnswers;
    ui.scriptedMessageAnswers = c.messageAnswers;

    const StartUpResult result = start();
    EXPECT_EQ(result.ended, c.ended);
    // Compared as optional texts, so success is nullopt on both sides and an unexpected failure
    // prints its message.
    EXPECT_EQ(result.failure ? std::optional(result.failure->text) : std::nullopt, c.failure);
    if (!result.failure && !result.ended) {
        ASSERT_TRUE(app);
        // The first phase stores what the migration produced before the container exists.
        EXPECT_TRUE(storedConfig().is_object() || c.messageTitles.contains("tip"));
        // Runs the deferred part. The dialogs, the messages, the window call and initProvider are
        // compared after it, because they belong to that part and not to start().
        attach();
        EXPECT_EQ(titlesOf(ui.dialogs), c.dialogTitles);
        EXPECT_EQ(titlesOf(ui.messages), c.messageTitles);
        EXPECT_EQ(lastShowOrHide(), c.windowShown);
        EXPECT_EQ(container().read(initProvider), c.startUpFinished);
    } else {
        // A first phase that failed or ended the process must leave no application behind. The
        // checks of such cases may therefore read files, but not the container.
        EXPECT_FALSE(app);
    }
    EXPECT_EQ(endCodes, c.endCodes);
    if (c.check)
        c.check(*this);
}

// GoogleTest finds this function by argument-dependent lookup. Without it a failing case would be
// printed as the raw bytes of the structure.
void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, StartUpTableTest, ::testing::ValuesIn(kStartCases),
                         [](const ::testing::TestParamInfo<StartCase>& info) {
                             // GoogleTest wants these names unique and made of letters, digits and
                             // underscores, so a new case may not have a space or a hyphen in its
                             // name.
                             return std::string(info.param.name);
                         });

class StartUpTest : public StartUpFixture {
protected:
    // Brings the application through both phases without a dialog: the accepted disclaimer is
    // stored before start(), so the tests need no scripted answers.
    void startAccepted() {
        Config config;
        config.appSettingProps.disclaimerAccepted = true;
        storeConfig(config.toJson());
        ASSERT_TRUE(start().app || app);
        attach();
    }
};

TEST_F(StartUpTest, TheFirstStartSavesTheDefaultSettings) {
    ASSERT_TRUE(start().app || app);
    // The settings are a JSON text inside the JSON document of the preferences, so they have to be
    // parsed a second time. attach() has not run, which shows that the first phase alone stored
    // them.
    const Json stored = Json::parse(storedPreferences()["config"].get<std::string>());
    EXPECT_EQ(Config::fromJson(stored), Config{});
    EXPECT_EQ(globalState().accentColor(), 0xFFD8C0C3u);
}

TEST_F(StartUpTest, TheAccentColourOfThePlatformSeedsTheScheme) {
    // Set before start(), because the first phase reads the accent. Both places below hold it
    // without any call of attach().
    colours.accent = 0xFF112233u;
    ASSERT_TRUE(start().app || app);
    EXPECT_EQ(globalState().accentColor(), 0xFF112233u);
    EXPECT_EQ(container().read(platformColorsProvider).accentColor, 0xFF112233u);
}

TEST_F(StartUpTest, TheStoredLocaleElseTheSystemsIsLoaded) {
    const struct {
        std::optional<QString> stored;
        QString expected;
    } cases[] = {
        {std::nullopt, QStringLiteral("Отказ от ответственности")},
        {QStringLiteral("ja"), QStringLiteral("免責事項")},
        // Not a locale name: the system's.
        {QStringLiteral("a_b_c_d"), QStringLiteral("Отказ от ответственности")},
        // A locale without a catalogue shows the English texts.
        {QStringLiteral("xx"), QStringLiteral("Disclaimer")},
    };
    // A Russian system locale keeps the two fallbacks apart: falling back to the system gives the
    // Russian text, while a missing catalogue gives the English one.
    systemLocale = Locale(QStringLiteral("ru"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("none").toStdString());
        Config config;
        config.appSettingProps.locale = c.stored;
        storeConfig(config.toJson());
        ASSERT_TRUE(start().app || app);
        EXPECT_EQ(AppLocalizations().disclaimer(), c.expected);
        // Each round needs a fresh start to read the settings it has just stored, so the running
        // application goes first.
        stop();
    }
    // The loaded catalogue is shared by the whole process, and other tests compare English titles.
    // Leaving another language loaded would make them depend on the order of the tests.
    AppLocalizations::load(Locale(QStringLiteral("en"), QStringLiteral("US")));
}

TEST_F(StartUpTest, HttpRequestsGoThroughTheCoreOnlyWhileStartedAndNotSuspended) {
    startAccepted();
    // Three servers with different bodies, so that the reply itself tells which way a request
    // went.
    LoopbackHttpServer origin;
    LoopbackHttpServer proxyA;
    LoopbackHttpServer proxyB;
    origin.answer(CannedReply{200, {}, "origin"});
    proxyA.answer(CannedReply{200, {}, "proxy A"});
    proxyB.answer(CannedReply{200, {}, "proxy B"});
    // Qt asks for a proxy for this address, which still reaches the origin directly.
    const QString elsewhere = QStringLiteral("http://0.0.0.0:%1/x").arg(origin.port());
    const auto fetch = [&] { return runTask(request().getTextResponseForUrl(elsewhere)); };
    const auto setPort = [&](quint16 port) {
        // The port is changed through the provider while the application runs, so the proxy choice
        // has to follow without a restart.
        container().read(patchClashConfigProvider.notifier())->update([port](PatchClashConfig c) {
            c.mixedPort = port;
            return c;
        });
    };
    const auto setSsid = [&](std::optional<QString> ssid) {
        container().read(currentSSIDProvider.notifier())->set(std::move(ssid));
    };
    container().read(excludeSSIDsProvider.notifier())->set({QStringLiteral("office")});

    setPort(proxyA.port());
    EXPECT_EQ(fetch(), "origin") << "not started";
    // Any value here means started, and nullopt, set further down, means stopped.
    container().read(runTimeProvider.notifier())->set(1);
    EXPECT_EQ(fetch(), "proxy A");
    // The run time stays set, so only the match with the excluded list can send this request to
    // the origin.
    setSsid(QStringLiteral("office"));
    EXPECT_EQ(fetch(), "origin") << "suspended on an excluded network";
    setSsid(QStringLiteral("home"));
    EXPECT_EQ(fetch(), "proxy A");
    setPort(proxyB.port());
    EXPECT_EQ(fetch(), "proxy B");
    container().read(runTimeProvider.notifier())->set(std::nullopt);
    EXPECT_EQ(fetch(), "origin");
    // Six fetches were made, and 2 + 1 + 3 requests arrived: none was repeated or sent to two
    // servers.
    EXPECT_EQ(proxyA.requests().size(), 2);
    EXPECT_EQ(proxyB.requests().size(), 1);
    EXPECT_EQ(origin.requests().size(), 3);
}

TEST_F(StartUpTest, ExitRunsItsStepsInOrderAndEndsWithCodeZero) {
    startAccepted();
    ASSERT_EQ(runTask(coreController().preload()), std::nullopt);
    // Read before the exit, since process() is null afterwards and the id would be lost.
    const qint64 corePid = coreService().process()->pid();
    effects.clear();

    runTask(container().read(systemActionProvider.notifier())->handleExit());

    ASSERT_GE(effects.size(), 3);
    // The three clean-ups may finish in any order among themselves, so they are sorted. That all
    // three come before the window closes is still checked, by the exact list of what follows
    // them.
    QStringList cleanUps = effects.mid(0, 3);
    cleanUps.sort();
    EXPECT_EQ(cleanUps, QStringList({"dns", "proxy", "tray"})) << effects.join(", ").toStdString();
    // The window closes, the core is released, "exit" is logged, and System.exit closes the
    // window (if still there) before ending the process.
    EXPECT_EQ(effects.mid(3), QStringList({"window close", "log exit", "window close", "end 0"}));
    EXPECT_EQ(coreService().process(), nullptr);
    // Signal 0 only asks whether the process exists. A zombie would still count as existing, so
    // this also shows that the core was reaped.
    EXPECT_NE(::kill(static_cast<pid_t>(corePid), 0), 0) << "the core is gone";
}

TEST_F(StartUpTest, AHangingStepEndsTheProcessThreeSecondsAfterTheExitBegan) {
    hangProxyStop = true;
    startAccepted();
    effects.clear();
    // Detached, because waiting for the exit here would block on the step that hangs.
    detach(container().read(systemActionProvider.notifier())->handleExit(), QStringLiteral("exit"));
    // The exit must have reached the hanging step before the clock moves, so that the three
    // seconds are counted from an exit already under way.
    ASSERT_TRUE(waitUntil([&] { return effects.contains("proxy"); }));
    // 2999 ms must not end the process and one more must, which pins the limit at exactly 3000 ms.
    clock.advance(2999ms);
    EXPECT_TRUE(endCodes.isEmpty());
    clock.advance(1ms);
    EXPECT_EQ(endCodes, QList<int>({0}));
    EXPECT_FALSE(effects.contains("window close"));
    // Where ending the process does not end it, the exit goes on once the step returns.
    proxy->release();
    // The first code came from the time limit and the second from the exit's own last step. In the
    // test ending is only recorded, so both can be seen.
    ASSERT_TRUE(waitUntil([&] { return endCodes.size() == 2; }));
}

// A desktop without a secret service: every call of the credential store fails. Without a
// WebDAV account nothing of a start, of the saves after changes or of the exit calls it.
TEST_F(StartUpTest, StartSavesAndExitLeaveAFailingCredentialStoreAlone) {
    credentials->failing = true;
    startAccepted();
    const auto change = [this](const char* url) {
        container().read(appSettingProvider.notifier())->update([url](AppSettingProps props) {
            props.testUrl = QString::fromLatin1(url);
            return props;
        });
        container().read(storeActionProvider.notifier())->savePreferencesDebounce();
    };
    change("https://probe.example/first");
    // Long enough for the save's 600 ms delay to run out. The write itself finishes later on the
    // event loop, hence the wait after it.
    clock.advance(600ms);
    ASSERT_TRUE(waitUntil([&] {
        return storedConfig()["appSettingProps"].value("testUrl", "") ==
               "https://probe.example/first";
    }));
    // The clock is not moved after this change, so only the exit can write it.
    change("https://probe.example/at-exit");
    runTask(container().read(systemActionProvider.notifier())->handleExit());
    EXPECT_EQ(storedConfig()["appSettingProps"].value("testUrl", ""),
              "https://probe.example/at-exit");

    EXPECT_EQ(credentials->calls, QStringList());
    EXPECT_FALSE(consoleHas(QStringLiteral("WebDAV password")));
}

TEST_F(StartUpTest, AChangeJustBeforeTheExitIsSaved) {
    startAccepted();
    container().read(appSettingProvider.notifier())->update([](AppSettingProps props) {
        props.testUrl = QStringLiteral("https://probe.example/late");
        return props;
    });
    container().read(storeActionProvider.notifier())->savePreferencesDebounce();
    // 100 ms is short of the 600 ms delay, so the save is still pending when the exit begins and
    // has to be flushed by it.
    clock.advance(100ms);

    runTask(container().read(systemActionProvider.notifier())->handleExit());

    EXPECT_EQ(storedConfig()["appSettingProps"].value("testUrl", ""), "https://probe.example/late");
    EXPECT_FALSE(debouncer().isPending(FunctionTag::savePreferences));
    EXPECT_EQ(endCodes, QList<int>({0}));
}

TEST_F(StartUpTest, BackOrExitHidesAndSavesWithMinimiseOnExitAndDoesNothingWhileBlocked) {
    startAccepted();
    auto action = container().read(systemActionProvider.notifier());
    container().read(appSettingProvider.notifier())->update([](AppSettingProps props) {
        props.testUrl = QStringLiteral("https://probe.example/hidden");
        return props;
    });
    container().read(backBlockProvider.notifier())->backBlock();
    // Drops the calls made by the start, so that an empty list afterwards proves that the blocked
    // action did nothing to the window.
    windowControl.calls.clear();
    runTask(action->handleBackOrExit());
    EXPECT_TRUE(windowControl.calls.isEmpty());
    EXPECT_NE(storedConfig()["appSettingProps"].value("testUrl", ""),
              "https://probe.example/hidden");

    container().read(backBlockProvider.notifier())->unBackBlock();
    // This test requests no save and does not move the clock, so the stored address has to come
    // from this call itself.
    runTask(action->handleBackOrExit());
    EXPECT_EQ(storedConfig()["appSettingProps"].value("testUrl", ""),
              "https://probe.example/hidden");
    EXPECT_TRUE(windowControl.calls.contains("hide"));
    EXPECT_TRUE(endCodes.isEmpty());
}

TEST_F(StartUpTest, TheTrayShowsTheNewestTrafficSample) {
    startAccepted();
    auto action = container().read(systemActionProvider.notifier());
    runTask(action->updateTray());
    EXPECT_EQ(trayService.title, Tray::trayTitle(true, Traffic{})) << "no sample yet";
    auto traffics = container().read(trafficsProvider.notifier());
    traffics->addTraffic(Traffic{.up = 10, .down = 20});
    // Differs from the first sample in both directions, so a title built from the older one would
    // not match.
    traffics->addTraffic(Traffic{.up = 3 * 1024 * 1024, .down = 5 * 1024});
    runTask(action->updateTray());
    EXPECT_EQ(trayService.title,
              Tray::trayTitle(true, Traffic{.up = 3 * 1024 * 1024, .down = 5 * 1024}));
    ASSERT_TRUE(trayService.menu.has_value());
}

TEST_F(StartUpTest, TheLocalAddressReadsAsNoneWhileItIsLookedUp) {
    startAccepted();
    // A stale address is put in first to show that the lookup clears it at once instead of leaving
    // it until the result is there.
    container().read(localIpProvider.notifier())->set(QStringLiteral("10.0.0.9"));
    detach(container().read(systemActionProvider.notifier())->updateLocalIp(),
           QStringLiteral("updateLocalIp"));
    EXPECT_EQ(container().read(localIpProvider), std::nullopt);
    // The result is due after 300 ms: at 299 ms it must still be missing, and one more millisecond
    // brings it.
    clock.advance(299ms);
    EXPECT_EQ(container().read(localIpProvider), std::nullopt);
    clock.advance(1ms);
    EXPECT_EQ(container().read(localIpProvider), utils().getLocalIpAddress());
}

TEST_F(StartUpTest, VisibilityTogglesAndTheFlipsChangeOneFieldEach) {
    startAccepted();
    auto action = container().read(systemActionProvider.notifier());
    windowControl.visible = true;
    runTask(action->updateVisible());
    EXPECT_FALSE(windowControl.visible);
    runTask(action->updateVisible());
    EXPECT_TRUE(windowControl.visible);

    const Config before = container().read(configProvider);
    action->updateAutoLaunch();
    action->updateSystemProxy();
    action->updateTun();
    // A copy with just the three flipped fields. Comparing whole configurations also catches a
    // toggle that changes anything else.
    Config expected = before;
    expected.appSettingProps.autoLaunch = !before.appSettingProps.autoLaunch;
    expected.networkProps.systemProxy = !before.networkProps.systemProxy;
    expected.patchClashConfig.tun.enable = !before.patchClashConfig.tun.enable;
    EXPECT_EQ(container().read(configProvider), expected);
}

// A real process whose exit hangs in the DNS restore, with a core that ignores SIGTERM: the
// fallback ends it about 3 s after the exit began, with code 0, and the core goes first.
TEST(ExitFallbackTest, ARealProcessEndsOnTimeWithoutItsCore) {
    TempHome home;
    FakeCoreFiles core{home.path()};
    // The core must not leave by itself within the 10 s and 2 s waits below, or its disappearance
    // would prove nothing about the application ending it.
    core.setScript({{"ignoreSigterm", true}, {"lingerMs", 30000}});
    QProcess victim;
    victim.setProcessEnvironment(core.environment());
    victim.start(ostrune::test::exitVictim(),
                 {home.file("app"), FakeCoreFiles::program(), ostrune::test::vessixLibrary()});
    // The log shares standard output; the line of the core's id comes just before the exit.
    QString line;
    const bool started = waitUntil(
        [&] {
            while (victim.canReadLine()) {
                line = QString::fromUtf8(victim.readLine()).trimmed();
                if (line.startsWith("core "))
                    return true;
            }
            // A child that died early also ends the wait, so a true result does not yet mean that
            // the line was found. That is why the line is tested again below.
            return victim.state() == QProcess::NotRunning;
        },
        20s);
    // Starts once the line has been read, slightly after the child wrote it, so the measured time
    // can come out a little short of three seconds.
    QElapsedTimer sinceExit;
    sinceExit.start();
    if (!started || !line.startsWith("core ")) {
        victim.kill();
        victim.waitForFinished();
        FAIL() << victim.readAllStandardError().toStdString();
    }
    // Skips the five characters of "core ": from "core 1234" it takes 1234.
    const pid_t corePid = static_cast<pid_t>(line.mid(5).toLongLong());

    ASSERT_TRUE(waitUntil([&] { return victim.state() == QProcess::NotRunning; }, 10s));
    const qint64 took = sinceExit.elapsed();
    EXPECT_EQ(victim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(victim.exitCode(), 0) << victim.readAllStandardError().toStdString();
    // The bounds lie around the nominal 3000 ms: 500 ms below for the late start of the timer and
    // 1500 ms above for a busy machine.
    EXPECT_GE(took, 2500);
    EXPECT_LE(took, 4500);
    // Killed and reaped (a zombie waiting for its reaper counts as gone).
    const auto coreGone = [corePid] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(corePid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray text = stat.readAll();
        // The state letter follows the process name, which stands in parentheses and may contain
        // one itself, so the search is for the last one. In "1234 (core) Z 1" the two characters
        // ") " are skipped and "Z" remains.
        return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
    };
    const bool gone = waitUntil(coreGone, 2s);
    EXPECT_TRUE(gone) << "the core outlived the application";
    // A core that survived is killed here, so that a failed test leaves no process running.
    if (!gone)
        ::kill(corePid, SIGKILL);
    RecordProperty("exitMs", static_cast<int>(took));
}

}  // namespace
}  // namespace ostrune::test
