// The entry and the interface root: start-up through to the first frame, the failure frame, the
// background tasks in virtual time, connectivity changes, deep links, language and theme.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTextEdit>
#include <QUrlQuery>

#include "actions/profiles_action.h"
#include "actions/setup_action.h"
#include "app_fixture.h"
#include "common/render.h"
#include "core/core_controller.h"
#include "l10n/app_localizations.h"
#include "loopback_http_server.h"
#include "manager/app_env_manager.h"
#include "manager/app_state_manager.h"
#include "manager/connectivity_manager.h"
#include "manager/hot_key_manager.h"
#include "manager/proxy_manager.h"
#include "manager/tray_manager.h"
#include "manager/window_manager.h"
#include "pages/error/init_error_screen.h"
#include "pages/home/app_sidebar_container.h"
#include "platform/window.h"
#include "providers/color_scheme.h"
#include "providers/database_lists.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "small_pools.h"
#include "storage/migration.h"
#include "test_paths.h"
#include "theme/app_theme.h"
#include "theme/theme_manager.h"
#include "widgets/dialog/styled_text_view.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/window/window_header_container.h"

namespace ostrune::test {
namespace {

using namespace std::chrono_literals;

// Starts the application through its real entry in a scripted home and checks what it leaves in
// the window, the root container and the recorded end codes. A test writes its settings first,
// then mounts, then lets events and virtual time run until a condition holds, because much of the
// start-up is deferred past the mount. The start cases form a table run by one parameterised test,
// and one test starts a separate process to see a real exit. The remaining tests share a fixture
// that accepts the agreement and records probe calls; deep links extend it with a loopback server.
// Clock, window, toasts and end codes come from the common base fixture.
class AppStartTest;

// Text for a failure message only: wifi and vpn give "wifi,vpn", and an empty list gives an empty
// string.
std::string connectivityKindsText(const QList<ConnectivityKind>& kinds) {
    QStringList names;
    for (ConnectivityKind kind : kinds)
        names << enumName(kind);
    return names.join(",").toStdString();
}

// One row of the start table. Prepare runs before the mount and may be empty; check runs after it
// and is required. Both take the fixture by reference, for which the forward declaration above is
// enough. The name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
struct AppStartCase {
    const char* name;
    std::function<void(AppStartTest&)> prepare;
    std::function<void(AppStartTest&)> check;
};

class AppStartTest : public AppFixture, public ::testing::WithParamInterface<AppStartCase> {
public:
    // Takes effect only when called before the mount, since the entry reads the stored settings
    // while it starts.
    void storeAccepted(bool silent) {
        Config config;
        config.appSettingProps.disclaimerAccepted = true;
        config.appSettingProps.silentLaunch = silent;
        storeConfig(config.toJson());
    }
    // Stays false as long as the agreement waits for its answer.
    bool startUpFinished() const { return rootContainer().read(initProvider); }
};

const AppStartCase kAppStartCases[] = {
    {.name = "FirstStartShowsTheWindowAndTheDisclaimerOnTheRootNavigator",
     .prepare = {},
     .check =
         [](AppStartTest& t) {
             // A fatal assertion leaves just this lambda, so it guards the lines below it and
             // nothing in the calling test.
             ASSERT_TRUE(t.application());
             EXPECT_FALSE(t.window->isVisible()) << "hidden until the deferred start-up";
             // Two routes are the start page and the agreement on top of it. The hidden window has
             // to be checked before this wait, as waiting lets the deferred start-up run.
             ASSERT_TRUE(t.settle([&] { return t.navigator()->routes().size() == 2; }));
             EXPECT_TRUE(t.window->isVisible());
             EXPECT_TRUE(t.topRouteTexts().contains("Disclaimer"))
                 << t.topRouteTexts().join(" | ").toStdString();
             EXPECT_FALSE(t.startUpFinished());
         }},
    {.name = "NoCoreBesideTheApplicationStillFinishesWithAToast",
     .prepare =
         [](AppStartTest& t) {
             t.storeAccepted(false);
             // A path in the temporary home where the case puts no file, so launching the core
             // fails.
             t.coreProgram = t.home.file(QStringLiteral("no-such-core"));
         },
     .check =
         [](AppStartTest& t) {
             ASSERT_TRUE(t.settle([&] { return t.startUpFinished(); }));
             EXPECT_TRUE(t.window->isVisible());
             EXPECT_EQ(t.rootContainer().read(coreStatusProvider), CoreStatus::disconnected);
             // Waited for separately, because the end of start-up does not imply that the toast is
             // already shown.
             ASSERT_TRUE(t.settle([&] { return !t.toasts.isEmpty(); }, 2000));
             EXPECT_FALSE(t.toasts.first().isEmpty());
         }},
    {.name = "WithTheStandInCoreConnectedAndInitialised",
     .prepare = [](AppStartTest& t) { t.storeAccepted(false); },
     .check =
         [](AppStartTest& t) {
             ASSERT_TRUE(t.settle([&] { return t.startUpFinished(); }));
             EXPECT_EQ(t.rootContainer().read(coreStatusProvider), CoreStatus::connected);
             EXPECT_TRUE(runTask(coreController().isInit()));
         }},
    {.name = "SilentLaunchKeepsTheWindowHiddenWithTheTrayMenu",
     .prepare = [](AppStartTest& t) { t.storeAccepted(true); },
     .check =
         [](AppStartTest& t) {
             ASSERT_TRUE(t.settle([&] { return t.startUpFinished(); }));
             EXPECT_FALSE(t.window->isVisible());
             // The menu may arrive after start-up has finished, hence a wait instead of a plain
             // check.
             EXPECT_TRUE(t.settle([&] { return t.trayService.menu.has_value(); }, 2000));
         }},
    {.name = "ADamagedSettingsFileShowsTheFailureFrame",
     .prepare =
         [](AppStartTest& t) {
             // The stored document stays well-formed JSON; a single field gets a value the
             // settings reader refuses. The failure therefore comes from reading the settings and
             // not from parsing the text.
             Json unreadable = Config{}.toJson();
             unreadable["networkProps"]["routeMode"] = "direct";
             // Dumping and parsing again turns the Json value into a plain nlohmann::json with the
             // same content.
             t.storeConfig(nlohmann::json::parse(unreadable.dump()));
         },
     .check =
         [](AppStartTest& t) {
             // The interface root is not built in this case, so the rest of the check goes through
             // the window's central widget.
             EXPECT_FALSE(t.application());
             ASSERT_TRUE(t.window->centralWidget());
             EXPECT_TRUE(t.window->isVisible()) << "the failure frame shows the window itself";
             const auto* screen = t.window->centralWidget()->findChild<InitErrorScreen*>();
             ASSERT_TRUE(screen);
             EXPECT_EQ(screen->errorText()->text(), QString::fromLatin1(Migration::damagedText));
             // Empty before the request, which shows that the 0 recorded below comes from the quit
             // request alone.
             EXPECT_TRUE(t.endCodes.isEmpty());
             t.quitSource.requestQuit();
             EXPECT_EQ(t.endCodes, QList<int>({0}));
         }},
};

TEST_P(AppStartTest, RunsTheEntry) {
    const AppStartCase& c = GetParam();
    // Calling an empty std::function throws, and the first row has no prepare step.
    if (c.prepare)
        c.prepare(*this);
    // A fatal failure inside prepare returns only from its lambda; without this line the test
    // would go on to mount a half-prepared home.
    ASSERT_FALSE(HasFatalFailure());
    // The result is not asserted here, as the damaged settings case expects no application. Each
    // check decides that for itself.
    mount();
    c.check(*this);
}

INSTANTIATE_TEST_SUITE_P(Cases, AppStartTest, ::testing::ValuesIn(kAppStartCases),
                         [](const ::testing::TestParamInfo<AppStartCase>& info) {
                             // Replaces the numeric index in the test name, so a failing row can
                             // be found and filtered by its name.
                             return std::string(info.param.name);
                         });

// In a process of its own, as the real end of the process is the point.
TEST(FailureFrameProcess, AQuitRequestEndsTheProcessWithCodeZero) {
    // Declared before the process, so the directory outlives the child that works in it.
    TempHome home;
    Json unreadable = Config{}.toJson();
    unreadable["networkProps"]["routeMode"] = "direct";
    // The settings are stored as a string inside the outer document, so they are dumped twice: the
    // result has the shape {"config": "{...}", "version": 1}.
    const nlohmann::json document = {{"config", nlohmann::json::parse(unreadable.dump()).dump()},
                                     {"version", 1}};
    QFile file(home.file(QStringLiteral("shared_preferences.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(document.dump()));
    // Closing flushes the buffer; the child must find the complete file when it starts.
    file.close();

    QProcess victim;
    victim.start(ostrune::test::failureFrameVictim(),
                 {home.path(), ostrune::test::vessixLibrary()});
    // Also false when the program could not be started at all. The limit is 20 s of real time, not
    // of the virtual clock.
    ASSERT_TRUE(victim.waitForFinished(20000)) << victim.readAllStandardError().toStdString();
    // Kept in a variable because reading drains the buffer, and the text is needed more than once
    // below.
    const QString out = QString::fromUtf8(victim.readAllStandardOutput());
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    EXPECT_EQ(victim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(victim.exitCode(), 0)
        << out.toStdString() << victim.readAllStandardError().toStdString();
    // Code 0 alone could also come from a process that ended early; this line proves that the
    // frame had been shown with its text.
    EXPECT_TRUE(out.contains("shown Local data is damaged.")) << out.toStdString();
}

class ApplicationTest : public AppFixture {
public:
    // Stamps its records with the fixture's clock, which belongs to the base class and so exists
    // before this member. Ownership is shared with the root it is registered on, and a test may
    // replace it before mounting again.
    std::shared_ptr<RecordingProbes> probes = std::make_shared<RecordingProbes>(clock);

    // Mounted with the agreement accepted and the recording probes registered.
    void mountAccepted() {
        Config config;
        config.appSettingProps.disclaimerAccepted = true;
        storeConfig(config.toJson());
        // On failure this returns from the helper only; the calling test carries on.
        ASSERT_TRUE(mount());
        // The container is there only after the mount, and the recorder has to be registered
        // before the first frames are drawn, or the start-up probes would go unrecorded.
        rootContainer().read(backgroundProbesProvider.notifier())->registerProbes(probes);
    }
    bool startUpFinished() const { return rootContainer().read(initProvider); }
    // The background tasks run for hours while the window stays shut, as a person leaves the
    // app in the tray: five seconds later nothing is drawn, so hours of virtual time do not
    // draw the start page's animations frame by frame.
    void leaveInTheTray() { runTask(ostrune::window().hide()); }
    // A running counter, so tests compare the difference around a step and not its absolute value.
    qint64 checks() const { return rootContainer().read(checkIpNumProvider); }
};

TEST_F(ApplicationTest, TheManagersWrapTheRootNavigatorInOrder) {
    mountAccepted();
    const QList<QWidget*> chain = state().chain();
    // The eleven managers, outermost first, then the root navigator.
    ASSERT_EQ(chain.size(), 12);
    EXPECT_TRUE(qobject_cast<AppEnvManager*>(chain[0]));
    EXPECT_TRUE(qobject_cast<StatusManager*>(chain[1]));
    EXPECT_TRUE(qobject_cast<ThemeManager*>(chain[2]));
    EXPECT_TRUE(qobject_cast<WindowManager*>(chain[3]));
    EXPECT_TRUE(qobject_cast<TrayManager*>(chain[4]));
    EXPECT_TRUE(qobject_cast<HotKeyManager*>(chain[5]));
    EXPECT_TRUE(qobject_cast<ProxyManager*>(chain[6]));
    EXPECT_TRUE(qobject_cast<AppStateManager*>(chain[7]));
    // Identified by its object name, unlike its neighbours, which are identified by type.
    EXPECT_EQ(chain[8]->objectName(), "CoreManager");
    EXPECT_TRUE(qobject_cast<ConnectivityManager*>(chain[9]));
    EXPECT_TRUE(qobject_cast<WindowHeaderContainer*>(chain[10]));
    EXPECT_EQ(chain.last(), navigator());
    // Each wraps the next.
    for (qsizetype i = 1; i < chain.size(); ++i)
        EXPECT_EQ(chain[i]->parentWidget(), chain[i - 1]) << i;
    // Closes the chain at its outer end: together with the loop, every widget's parent from the
    // navigator up to the application is checked.
    EXPECT_EQ(chain.first()->parentWidget(), application());
    EXPECT_EQ(window->windowTitle(), "Ostrune");
}

TEST_F(ApplicationTest, TheReduceMotionStateFollowsTheSystemSetting) {
    ScriptedMotionPreference system;
    system.reduce = true;
    // Set before mounting, so the very first value read from the provider already reflects the
    // system's choice.
    motionPreference = &system;
    mountAccepted();
    EXPECT_TRUE(rootContainer().read(reduceMotionProvider));
    // No events are processed between the change and the next read, so the notification has to
    // reach the provider synchronously.
    system.set(false);
    EXPECT_FALSE(rootContainer().read(reduceMotionProvider));
    system.set(true);
    EXPECT_TRUE(rootContainer().read(reduceMotionProvider));
}

TEST_F(ApplicationTest, TheFirstFrameAttachesOnceThenArmsTheTasksAndProbes) {
    // First start: the agreement keeps the deferred start-up waiting.
    ASSERT_TRUE(mount());
    rootContainer().read(backgroundProbesProvider.notifier())->registerProbes(probes);
    ASSERT_TRUE(settle([&] { return navigator()->routes().size() == 2; }));
    // Drawing frames must not be enough to arm anything: with the agreement open, ten frames pass
    // and both tasks stay unarmed.
    drawFrames(10);
    EXPECT_FALSE(state().autoUpdateArmed());
    EXPECT_FALSE(state().smartProxyProbeArmed());
    EXPECT_TRUE(probes->calls.isEmpty());

    // Answers the agreement by popping its route with the result 1, after which start-up runs to
    // its end.
    Navigator::popRouteOf(navigator()->topRoute()->view(), std::any(1));
    ASSERT_TRUE(settle([&] { return startUpFinished() && state().autoUpdateArmed(); }));
    EXPECT_TRUE(state().smartProxyProbeArmed());
    drawFrames(10);
    // The order matters as well as the content: the start-up probe comes first, then the AI lane,
    // each once.
    EXPECT_EQ(probes->calls, QStringList({"startupProbe", "aiLane"}));
    EXPECT_EQ(navigator()->routes().size(), 1u) << "one agreement: attach ran once";
}

TEST_F(ApplicationTest, NoRootNavigatorAtTheFirstFrameEndsTheProcess) {
    mountAccepted();
    // Taken away after the mount but before a frame is drawn, so the first frame is the one that
    // finds no navigator.
    Navigator::setApplicationRoot(nullptr);
    drawFrames(2);
    // The list holds one entry, so the end is requested once although two frames are drawn.
    EXPECT_EQ(endCodes, QList<int>({0}));
    EXPECT_FALSE(startUpFinished());
    EXPECT_TRUE(probes->calls.isEmpty());
}

TEST_F(ApplicationTest, AutoUpdateRunsFromTheEndOfStartUpAndOfEachRun) {
    mountAccepted();
    QList<qint64> runs;
    int failures = 1;
    // Replaces the real update before start-up ends, so the first scheduled run already uses it.
    // It captures the locals by reference, and a run must therefore not outlast the test.
    state().setAutoUpdateWork([&]() -> QCoro::Task<> {
        runs << clock.monotonicMs();
        // Sleeps in virtual time, so advancing the clock by 100 s is what lets a run finish.
        co_await sleepFor(100s);
        if (failures > 0) {
            --failures;
            throw std::runtime_error("update failed");
        }
    });
    ASSERT_TRUE(settle([&] { return startUpFinished() && state().autoUpdateArmed(); }));
    // The base for the exact comparison below, which is possible because time is virtual.
    const qint64 finished = clock.monotonicMs();
    leaveInTheTray();
    // One second short of the 1200 s wait; the next advance of 1 s reaches it.
    clock.advance(1199s);
    EXPECT_TRUE(runs.isEmpty());
    clock.advance(1s);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0], finished + 1200'000);
    // The first run fails after 100 s; the task goes on 1200 s after it ended.
    clock.advance(1300s);
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[1] - runs[0], 1300'000);
    // The second run succeeds, and the gap is the same 1300 s as after the failure.
    clock.advance(1300s);
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[2] - runs[1], 1300'000);
    clock.advance(100s);  // the last run ends before the test does
}

TEST_F(ApplicationTest, TheProbeTaskRunsEvery1800SecondsAfterEachRunAndSurvivesFailures) {
    mountAccepted();
    ASSERT_TRUE(settle([&] { return startUpFinished() && state().smartProxyProbeArmed(); }));
    const qint64 finished = clock.monotonicMs();
    leaveInTheTray();
    // Drops the calls made at start-up, so index 0 below is the first run of the background task.
    probes->calls.clear();
    probes->starts.clear();
    probes->probeDuration = 50s;
    probes->failProbes = true;
    clock.advance(1800s);
    ASSERT_EQ(probes->calls, QStringList({"backgroundProbe"}));
    EXPECT_EQ(probes->starts[0], finished + 1800'000);
    // The run fails after 50 s; the next comes 1800 s after that.
    clock.advance(1850s);
    EXPECT_EQ(probes->calls, QStringList({"backgroundProbe", "backgroundProbe"}));
    EXPECT_EQ(probes->starts[1] - probes->starts[0], 1850'000);
    // Lets the second run reach its failure before failures are switched off; otherwise that run
    // could succeed and call the AI lane too early.
    clock.advance(50s);
    probes->failProbes = false;
    // 1800 s of waiting and the 50 s of the third run, so the probe has ended and its follow-up is
    // recorded.
    clock.advance(1850s);
    // The AI lane follows a probe that succeeded.
    EXPECT_EQ(probes->calls,
              QStringList({"backgroundProbe", "backgroundProbe", "backgroundProbe", "aiLane"}));
}

TEST_F(ApplicationTest, ConnectivityChangesAskForAnExitCheckOnlyWhileTheVpnKindStays) {
    using K = ConnectivityKind;
    // Kinds reported in one change, and how many exit checks that change should add.
    struct Change {
        QList<K> kinds;
        qint64 checks;
    };
    // Each sequence starts on a fresh root, which has seen no VPN.
    const struct {
        const char* name;
        QList<Change> changes;
    } cases[] = {
        {"first with vpn", {{{K::vpn}, 0}}},
        {"from no vpn",
         {{{K::wifi}, 1},
          {{K::ethernet}, 1},
          {{K::wifi, K::vpn}, 0},
          {{K::ethernet, K::vpn}, 1},
          {{K::wifi}, 0},
          {{K::none}, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unmount();
        endCodes.clear();
        // A new recorder for each root, so calls from the previous round cannot enter the counts.
        probes = std::make_shared<RecordingProbes>(clock);
        mountAccepted();
        ASSERT_TRUE(settle([&] { return startUpFinished(); }));
        // Start-up calls the AI lane too; cleared here, so the counts below come from the changes
        // alone.
        probes->calls.clear();
        for (const Change& change : c.changes) {
            const qint64 before = checks();
            // Handed to the root directly, so the counter can be compared straight after the call.
            state().onConnectivityChanged(change.kinds);
            EXPECT_EQ(checks() - before, change.checks) << connectivityKindsText(change.kinds);
        }
        // The probes hear of every change, including those that add no exit check.
        EXPECT_EQ(probes->calls.count("connectivityChanged"), c.changes.size());
        EXPECT_EQ(probes->calls.count("aiLane"), c.changes.size());
    }
    EXPECT_TRUE(consoleHas("connectivityChanged [wifi, vpn]"));
}

class DeepLinkTest : public ApplicationTest {
public:
    LoopbackHttpServer server;

    QUrl installLink(const QString& url) const {
        QUrl link(QStringLiteral("ostrune://install-config"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("url"),
                           QString::fromLatin1(QUrl::toPercentEncoding(url)));
        link.setQuery(query);
        return link;
    }

    // Found by walking the widget tree, so the order is not promised to be that in which the
    // dialogs opened.
    QList<StyledTextView*> openDialogs() const {
        QList<StyledTextView*> views;
        for (StyledTextView* view : navigator()->findChildren<StyledTextView*>())
            views << view;
        return views;
    }

    // Acts on the topmost route only, so stacked dialogs are answered last opened first.
    void answerTop(bool confirm) {
        Route* top = navigator()->topRoute();
        Navigator::popRouteOf(top->view(), std::any(confirm));
    }
};

// With one thread in every pool, as on a single core: both dialogs still open, blurred.
TEST_F(DeepLinkTest, EachLinkOpensItsOwnDialogAndOnlyAConfirmationAddsTheProfile) {
    // Holds the pools at one thread for as long as it lives, which is the whole test.
    const test::SmallPools pools(1);
    server.answer(CannedReply{200, {}, "proxies: []\n"});
    mountAccepted();
    ASSERT_TRUE(settle([&] { return startUpFinished(); }));
    drawFrames(3);
    const QString first = QStringLiteral("http://127.0.0.1:%1/first").arg(server.port());
    const QString second = QStringLiteral("http://127.0.0.1:%1/second").arg(server.port());
    linkSource->send(installLink(first));
    // Sent without waiting for the first dialog, so a link handler that is still busy must not
    // swallow the next one.
    linkSource->send(installLink(second));
    // The start page and one dialog for each link.
    ASSERT_TRUE(settle([&] { return navigator()->routes().size() == 3; }));
    const QList<StyledTextView*> views = openDialogs();
    ASSERT_EQ(views.size(), 2);
    QStringList shown;
    for (StyledTextView* view : views)
        shown << view->toPlainText();
    // Makes the comparison independent of the tree order; "first" sorts before "second".
    shown.sort();
    EXPECT_EQ(shown, QStringList({"Do you want to pass " + first + " Create Profile",
                                  "Do you want to pass " + second + " Create Profile"}));
    EXPECT_TRUE(topRouteTexts().contains("Add Profile"));

    answerTop(false);  // the second: cancelled
    ASSERT_TRUE(settle([&] { return navigator()->routes().size() == 2; }));
    answerTop(true);  // the first: confirmed
    ASSERT_TRUE(settle([&] { return rootContainer().read(profilesProvider).size() == 1; }));
    // Remembered so the wait below can tell a newly applied configuration from the earlier one.
    const std::optional<QString> appliedBefore = globalState().lastAppliedConfigHash;
    drawFrames(20);
    // The new current profile reaches the core before the test ends, so nothing is left running.
    const auto setup = rootContainer().read(setupActionProvider.notifier());
    EXPECT_TRUE(settle([&] {
        return globalState().lastAppliedConfigHash != appliedBefore && setup->isSetupChainIdle();
    }));
    // A single request shows that the cancelled address was not fetched.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].target, "/first");
    EXPECT_EQ(rootContainer().read(profilesProvider).first().url, first);
}

TEST_F(DeepLinkTest, MarkupInALinkShowsAsItsCharacters) {
    mountAccepted();
    ASSERT_TRUE(settle([&] { return startUpFinished(); }));
    // Holds a tag pair, an entity and an image tag, each of which would vanish or change if the
    // text were read as rich text.
    const QString url = QStringLiteral("https://a.example/<b>x</b>&amp;<img src=y>");
    linkSource->send(installLink(url));
    ASSERT_TRUE(settle([&] { return openDialogs().size() == 1; }));
    const StyledTextView* view = openDialogs().first();
    EXPECT_TRUE(view->toPlainText().contains(" " + url + " ")) << view->toPlainText().toStdString();
    // Text before the address, the address itself and the text after it; markup that was
    // interpreted would not leave the address as one middle span.
    ASSERT_EQ(view->styledText().size(), 3);
    EXPECT_EQ(view->styledText()[1].role, TextRole::primaryUnderlined);
    answerTop(false);
}

// Counts the language changes that reach it and reads a catalogue text at each.
class LanguageProbe final : public QWidget {
public:
    using QWidget::QWidget;
    int changes = 0;
    QString home;

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::LanguageChange) {
            ++changes;
            // Read while the event is being delivered: a catalogue switched only afterwards would
            // leave the old language's text here.
            home = AppLocalizations::of(this).byKey(QStringLiteral("home"));
        }
        QWidget::changeEvent(event);
    }
};

TEST_F(ApplicationTest, OnlyALocaleChangeReachesTheWidgetsInTheNewLanguage) {
    mountAccepted();
    QPointer<LanguageProbe> probe = new LanguageProbe(navigator());
    // Applies a change to a copy of the settings, stores it through the notifier, then processes
    // events so that posted language changes have arrived before the caller checks.
    const auto setSettings = [&](auto change) {
        rootContainer().read(appSettingProvider.notifier())->update([&](AppSettingProps props) {
            change(props);
            return props;
        });
        QCoreApplication::processEvents();
    };
    // A setting that has nothing to do with the language, as the control: the settings change, yet
    // no language event may follow.
    setSettings([](AppSettingProps& p) { p.showLabel = !p.showLabel; });
    EXPECT_EQ(probe->changes, 0);
    setSettings([](AppSettingProps& p) { p.locale = QStringLiteral("ja"); });
    EXPECT_EQ(probe->changes, 1);
    EXPECT_EQ(probe->home, "ホーム");
    setSettings([](AppSettingProps& p) { p.locale = QStringLiteral("ru_RU"); });
    EXPECT_EQ(probe->changes, 2);
    EXPECT_EQ(probe->home, "Главная");
    // The home shell's rail in the wide window.
    const auto* sidebar = window->findChild<AppSidebarContainer*>();
    ASSERT_TRUE(sidebar);
    drawFrames(3);
    // Guards the call to first() below, which requires a list that is not empty.
    ASSERT_FALSE(sidebar->rail()->destinations().isEmpty());
    EXPECT_EQ(sidebar->rail()->destinations().first().label, "Главная");
    setSettings([](AppSettingProps& p) { p.locale = QStringLiteral("ja"); });
    drawFrames(3);
    EXPECT_EQ(sidebar->rail()->destinations().first().label, "ホーム");
    // The catalogue is loaded through a static call and not through the root, so English is put
    // back for the tests that follow.
    AppLocalizations::load(Locale(QStringLiteral("en"), QStringLiteral("US")));
}

TEST_F(ApplicationTest, ThePagesTakeTheSchemeOfTheThemeModeAndFollowItsChanges) {
    mountAccepted();  // the stored default: dark
    // Takes the expected colours from the same provider the application uses, so the test follows
    // the configured colour instead of repeating colour values.
    const auto schemeOf = [&](Brightness brightness) {
        return rootContainer().read(genColorSchemeProvider(ColorSchemeKey{
            .brightness = brightness, .color = std::nullopt, .ignoreConfig = false}));
    };
    drawFrames(20);
    EXPECT_EQ(AppTheme::of(navigator()).colorScheme.roles, schemeOf(Brightness::dark));
    rootContainer().read(themeSettingProvider.notifier())->update([](ThemeProps props) {
        props.themeMode = ThemeMode::light;
        return props;
    });
    drawFrames(20);  // past the 200 ms change
    EXPECT_EQ(AppTheme::of(navigator()).colorScheme.brightness, Brightness::light);
    EXPECT_EQ(AppTheme::of(navigator()).colorScheme.roles, schemeOf(Brightness::light));
}

TEST_F(ApplicationTest, ATextScaleChangeRebuildsTheThemeManagerAndResizesReachTheViewSize) {
    mountAccepted();
    ThemeManager* manager = state().themeManager();
    ASSERT_TRUE(manager);
    rootContainer().read(themeSettingProvider.notifier())->update([](ThemeProps props) {
        props.textScale = TextScale{.enable = true, .scale = 1.3};
        return props;
    });
    // Read without drawing a frame, so the new factor has to be in place as soon as the setting is
    // updated.
    EXPECT_DOUBLE_EQ(manager->textScaleFactor(), 1.3);

    window->resize(1000, 700);
    QCoreApplication::processEvents();
    // Processing the resize alone leaves the stored size as it was; the frames drawn next bring
    // the new one, which is why the two values must differ.
    const QSizeF before = rootContainer().read(viewSizeProvider);
    drawFrames(3);
    const QSizeF stored = rootContainer().read(viewSizeProvider);
    EXPECT_NE(stored, before);
    EXPECT_EQ(stored, QSizeF(manager->size()));
}

TEST_F(ApplicationTest, AHiddenWindowAsksForNoFramesUntilItIsShownAgain) {
    // Begins with rendering running, whatever state an earlier test left behind.
    render().resume();
    mountAccepted();
    ASSERT_TRUE(settle([&] { return startUpFinished() && window->isVisible(); }));
    // A spinner that would run for ever, on the main window's clock.
    auto* spinner = new QWidget(navigator());
    auto* running = new AnimationController(spinner, 1000ms);
    int frames = 0;
    const QObject counting;  // the count ends with the test; the spinner runs on until unmount
    // The context object is declared after the counter and so destroyed before it; the connection
    // is gone before the captured reference could dangle.
    QObject::connect(running, &AnimationController::valueChanged, &counting,
                     [&frames] { ++frames; });
    running->repeat();
    drawFrames(3);
    // One value change for each frame drawn, which makes the count a measure of frames.
    EXPECT_EQ(frames, 3);

    runTask(ostrune::window().hide());
    clock.advance(4900ms);
    EXPECT_FALSE(render().isPaused()) << "the pause waits 5 s";
    // Three frames are already counted, so at least 298 more must come within the 4.9 s.
    EXPECT_GT(frames, 300) << "frames go on until the pause takes effect";
    // 5.1 s after hiding, just past the 5 s delay.
    clock.advance(200ms);
    ASSERT_TRUE(render().isPaused());
    EXPECT_TRUE(FrameClock::of(window)->framesStopped());
    frames = 0;
    const double stoodAt = running->value();
    clock.advance(10s);
    // Delivers whatever was still queued, so a late frame would show up in the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(frames, 0) << "a hidden window draws nothing";
    EXPECT_EQ(running->value(), stoodAt);

    runTask(ostrune::window().show());
    // Unlike the pause, resuming has no delay: it holds as soon as the show has completed.
    EXPECT_FALSE(render().isPaused());
    drawFrames(3);
    // Exactly three again: the 10 s spent hidden are not made up for with a burst of frames.
    EXPECT_EQ(frames, 3) << "shown again, the animation goes on";
    EXPECT_TRUE(running->isAnimating());
}

}  // namespace
}  // namespace ostrune::test
