// The probe controller end to end: switching within the node's group, warnings for a
// hand-picked node, failing over to other profiles and rolling back, the plan, the intervals,
// stale passes, the address check and the watch restored after a relaunch.
#include <gtest/gtest.h>

#include "custom/smart_proxy/automatic_selection.h"
#include "custom/smart_proxy/beginner_mode_in_force.h"
#include "custom/smart_proxy/smart_proxy_background_probes.h"
#include "smart_proxy_probe_fixture.h"

namespace ostrune::test {
namespace {

using namespace std::chrono_literals;
using Event = SmartProxyProbeEventType;

// The toasts are compared as whole strings, so a change of wording or punctuation in the
// controller's messages has to be made here too. This one is expected after a switch inside the
// node's own group.
const QString kSwitched = QStringLiteral("智能护航：已自动切到同国家更稳节点「HK-A2」");
// Expected when a failover round has gone through its backups and found none that could be used,
// so the failing profile stays in place.
const QString kNoLine =
    QStringLiteral("智能护航：同一国家暂时没有可用线路，请检查网络或手动更换节点/国家");
const QString kVendor = QStringLiteral("智能护航：主厂商异常，已切到同国家厂商「HK-B1」");
const QString kCross = QStringLiteral("智能护航：同国家线路均不可用，已切到跨国家备用「JP-C1」");
// A suggestion, not a switch: with a hand-picked node the group is left as it is and the toast
// names the failing node and the one to choose instead.
const QString kManual = QStringLiteral("当前节点「HK-A1」似乎不稳定，可在首页切换到「HK-A2」");

// HK-A1 answers once, then fails; HK-A2 is fine for three tests, then fails.
const nlohmann::ordered_json kDying = {{"delays",
                                        {{"HK-A1", {{"sequence", {80, -1, -1}}}},
                                         {"HK-A2", {{"sequence", {60, 60, 60, -1}}}},
                                         {"HK-A3", 90}}}};

// Every Hong Kong node of A answers once, then fails.
nlohmann::ordered_json allOfADying(nlohmann::ordered_json more = nlohmann::ordered_json::object()) {
    // The tests need two failures in a row from these nodes, so they rely on the last value of a
    // sequence being repeated: three passes read 80, -1 and -1 again.
    nlohmann::ordered_json delays = {{"HK-A1", {{"sequence", {80, -1}}}},
                                     {"HK-A2", {{"sequence", {80, -1}}}},
                                     {"HK-A3", {{"sequence", {80, -1}}}}};
    // A name that is already listed gets its answers replaced, and a new one, such as HK-B1, is
    // added beside the nodes of A.
    for (auto& [name, value] : more.items())
        delays[name] = value;
    return {{"delays", delays}};
}

TEST(SmartProxyProbeModeInForceTest, OnlyAStartedConnectedRuleModeHasOne) {
    struct Case {
        bool started;
        CoreStatus status;
        Mode mode;
        bool tun;
        bool systemProxy;
        std::optional<SmartProxyPolicy> policy;
    };
    const CoreStatus on = CoreStatus::connected;
    // In a connected rule mode TUN decides first: with it on the result is deep, whether or not
    // the system proxy is set. With it off the system proxy gives daily, and with neither there is
    // no mode. The last three rows break one condition each: global mode, still connecting, not
    // started.
    for (const Case& c : {
             Case{true, on, Mode::rule, false, true, SmartProxyPolicy::daily},
             Case{true, on, Mode::rule, true, true, SmartProxyPolicy::deep},
             Case{true, on, Mode::rule, true, false, SmartProxyPolicy::deep},
             Case{true, on, Mode::rule, false, false, std::nullopt},
             Case{true, on, Mode::global, false, true, std::nullopt},
             Case{true, CoreStatus::connecting, Mode::rule, false, true, std::nullopt},
             Case{false, on, Mode::rule, true, true, std::nullopt},
         }) {
        // The rows have no names, so the inputs are printed to tell which one failed.
        EXPECT_EQ(beginnerModeInForce(c.started, c.status, c.mode, c.tun, c.systemProxy), c.policy)
            << c.started << enumName(c.status).toStdString() << enumName(c.mode).toStdString()
            << c.tun << c.systemProxy;
    }
}

class SmartProxyProbeFailoverTest : public SmartProxyProbeFixture {};

TEST_F(SmartProxyProbeFailoverTest, ADyingNodeIsReplacedInItsGroupAfterTwoFailures) {
    // In the passes at 1200, 2400 and 3600 s HK-A1 gives 80, -1, -1 while HK-A2 gives 60 and HK-A3
    // gives 90. The second failure in a row comes at 3600 s, and HK-A2 is then the faster of the
    // two that still answer.
    watch(kDying, target());
    // Whether each selection write came from the engine, as its listeners see it.
    QList<bool> automatic;
    // The flag is read inside the listener, while the write is being announced, because it says
    // who is writing at that moment. The list gets one entry per announcement, so its length also
    // shows that the engine wrote once.
    const auto selections = container().listen(selectedMapProvider, [&](const auto&) {
        automatic << container().read(automaticSelectionProvider)->active();
    });
    backgroundAt(1200);
    backgroundAt(2400);
    // One failure only: the samples in memory and in the table are one probe each.
    EXPECT_TRUE(switches().isEmpty());
    backgroundAt(3600);
    EXPECT_EQ(switches(), QStringList{"香港节点 -> HK-A2"});
    EXPECT_EQ(groupNow("香港节点"), QStringLiteral("HK-A2"));
    // The provider changes first and the database row follows, so the row has to be waited for.
    EXPECT_TRUE(waitUntil(
        [&] { return storedRow(kA)->selectedMap.value(QStringLiteral("香港节点")) == "HK-A2"; }));
    EXPECT_TRUE(waitUntil([&] { return markers() == QStringList{"HK-A2 fastFailover"}; }));
    EXPECT_EQ(toastTexts(), QStringList{kSwitched});
    EXPECT_EQ(automatic, QList<bool>{true});
    EXPECT_FALSE(tested().contains("DIRECT"));
    // Three passes of three nodes. The later checks count on from these nine tests.
    EXPECT_EQ(tested().size(), 9);

    // The new node fails twice while it settles: it stays.
    clock.advance(300s);
    // HK-A2's fourth answer is its first -1, so this pass and the next are two failures in a row,
    // as many as replaced HK-A1. The switch is 300 s and then 600 s old, and that alone must hold
    // the node in place.
    pass();
    clock.advance(300s);
    pass();
    EXPECT_EQ(switches().size(), 1);
    // The node in use is tested first: HK-A2 has moved to the front, and the others follow in the
    // order of the group.
    EXPECT_EQ(tested().mid(9, 3), (QStringList{"HK-A2", "HK-A1", "HK-A3"}));

    // The user's own choice is not the engine's.
    container()
        .read(profilesActionProvider.notifier())
        ->updateCurrentSelectedMap("日本节点", "JP-A1");
    EXPECT_EQ(automatic, (QList<bool>{true, false}));
}

TEST_F(SmartProxyProbeFailoverTest, AWallClockSetBackHoldsNothingOpen) {
    watch(kDying, target(BeginnerProxyTargetType::manual));
    backgroundAt(1200);
    backgroundAt(2400);
    backgroundAt(3600);
    ASSERT_EQ(toastTexts(), QStringList{kManual});
    probes()->markManualSelect();
    // Measured on the wall clock, the next pass would come 1200 - 3600 = -2400 s after the last
    // one, and any limit based on that difference would still look open.
    clock.stepWallClock(-1h);
    // 1200 s later on the monotonic clock: the background interval, the settling after the
    // manual choice and the notice limit are all over.
    backgroundAt(4800);
    EXPECT_EQ(tested().size(), 12);
    // In the fourth pass HK-A1 and HK-A2 both give -1, so the new notice can only point to HK-A3
    // with its 90.
    EXPECT_EQ(toastTexts(),
              (QStringList{kManual, "当前节点「HK-A1」似乎不稳定，可在首页切换到「HK-A3」"}));
}

TEST_F(SmartProxyProbeFailoverTest, AHandPickedNodeIsOnlyWarnedAboutOncePerLimit) {
    watch(kDying, target(BeginnerProxyTargetType::manual));
    backgroundAt(1200);
    backgroundAt(2400);
    backgroundAt(3600);
    EXPECT_TRUE(switches().isEmpty());
    EXPECT_EQ(toastTexts(), QStringList{kManual});
    clock.advance(300s);
    pass();
    // The count went from 9 to 12, so the pass did run and did find HK-A1 failing again. The
    // second toast is missing because of the notice limit and not because the pass was skipped.
    EXPECT_EQ(tested().size(), 12);
    EXPECT_EQ(toastTexts(), QStringList{kManual});
}

TEST_F(SmartProxyProbeFailoverTest, AFailingProfileGivesWayToTheSameCountryBackup) {
    watch(allOfADying(),
          target(BeginnerProxyTargetType::autoCountry, {backup(kB, "香港", "HK-B1")}));
    backgroundAt(1200);
    backgroundAt(2400);
    // At 2400 s the nodes of A have failed once each, which is not yet enough to apply another
    // profile.
    EXPECT_EQ(setups(), 0u);
    backgroundAt(3600);
    EXPECT_EQ(container().read(currentProfileIdProvider), kB);
    // B has to be applied before its node can be tested. HK-B1 then answers, so A is not applied
    // again and the count stays at one.
    EXPECT_EQ(setups(), 1u);
    EXPECT_EQ(tested().last(), QStringLiteral("HK-B1"));
    EXPECT_EQ(switches(), QStringList{"香港 -> HK-B1"});
    EXPECT_TRUE(waitUntil(
        [&] { return storedRow(kB)->selectedMap.value(QStringLiteral("香港")) == "HK-B1"; }));
    EXPECT_TRUE(
        waitUntil([&] { return markers() == QStringList{"HK-B1 sameCountryVendorFailover"}; }));
    EXPECT_EQ(toastTexts(), QStringList{kVendor});
}

TEST_F(SmartProxyProbeFailoverTest, AHandPickedNodeWithBackupsFailsOverToAnotherProfile) {
    // The same hand-picked kind of target as in the warning test, but with a backup listed: the
    // backup is what turns the warning into a switch of profile.
    watch(allOfADying(), target(BeginnerProxyTargetType::manual, {backup(kB, "香港", "HK-B1")}));
    backgroundAt(1200);
    backgroundAt(2400);
    backgroundAt(3600);
    EXPECT_EQ(container().read(currentProfileIdProvider), kB);
    EXPECT_EQ(switches(), QStringList{"香港 -> HK-B1"}) << "never switched within A";
    EXPECT_EQ(toastTexts(), QStringList{kVendor});
}

TEST_F(SmartProxyProbeFailoverTest, CrossCountryBackupsComeAfterTheSameCountryOnes) {
    // HK-B1 is scripted to fail as well, so the round has to go past the same-country backup. C
    // stands first in the list, which shows that the country and not the position sets the order.
    watch(allOfADying({{"HK-B1", -1}}),
          target(BeginnerProxyTargetType::autoCountry,
                 {backup(kC, "日本", "JP-C1"), backup(kB, "香港", "HK-B1")}));
    backgroundAt(1200);
    backgroundAt(2400);
    backgroundAt(3600);
    EXPECT_EQ(container().read(currentProfileIdProvider), kC);
    EXPECT_EQ(groupNow("日本"), QStringLiteral("JP-C1"));
    // B first although listed second; A applied again between the two attempts.
    EXPECT_EQ(setups(), 3u);
    // The first nine tests are A's three passes. The rest is the failover round, with one test for
    // each backup tried.
    EXPECT_EQ(tested().mid(9), (QStringList{"HK-B1", "JP-C1"}));
    EXPECT_EQ(toastTexts(), QStringList{kCross});
    EXPECT_TRUE(
        waitUntil([&] { return markers() == QStringList{"JP-C1 crossCountryVendorFailover"}; }));
}

// ---- rollback ----

class SmartProxyProbeRollbackTest : public SmartProxyProbeFixture {
protected:
    // The watch with the given backups, A dying, two passes behind; HK-B1's test is held
    // 1.5 s of real time with the given answer.
    void dyingWith(QList<BeginnerProxyTarget> backups, int hkB1 = -1) {
        // The delay leaves a window in which B is already applied but not yet judged. The tests
        // change profiles or files inside that window, so it must be long enough for thirdPass to
        // notice the test and run its callback.
        watch(allOfADying({{"HK-B1", {{"value", hkB1}, {"afterMs", 1500}}}}),
              target(BeginnerProxyTargetType::autoCountry, std::move(backups)));
        backgroundAt(1200);
        backgroundAt(2400);
    }
    // The third pass, with during run while HK-B1's test is held.
    void thirdPass(const std::function<void()>& during = {}) {
        // This brings the clock to 3600 s, where the nodes of A fail for the second time and the
        // failover begins.
        clock.advance(1200s);
        std::optional<Unit> out;
        std::exception_ptr error;
        bool done = false;
        auto runner =
            detail::capture(probes()->probeCurrentMode(Event::backgroundProbe), out, error, done);
        // The pass may end without testing HK-B1, when its backups are skipped for instance.
        // Without the check of done the wait would then run into its time limit and fail.
        ASSERT_TRUE(waitUntil([&] { return tested().contains("HK-B1") || done; }));
        if (during)
            during();
        ASSERT_TRUE(waitUntil([&] { return done; }));
        // An exception from the pass is kept until here and thrown again, since a pass that broke
        // off could otherwise be taken for one that found no line.
        if (error)
            std::rethrow_exception(error);
    }
};

TEST_F(SmartProxyProbeRollbackTest, ADeadBackupPutsBackOnlyItsSelection) {
    dyingWith({backup(kB, "香港", "HK-B1")});
    thirdPass([&] {
        // A subscription update lands meanwhile.
        profiles()->updateProfile(kB, [](const Profile& p) {
            // The copy is made from the record as it stands during the test. The rollback must
            // take the 香港 entry out of this newer record; putting back a copy saved before the
            // test would also bring back the old label.
            Profile next = p;
            next.label = QStringLiteral("Vendor B renamed");
            return next;
        });
    });
    EXPECT_EQ(container().read(currentProfileIdProvider), kA);
    EXPECT_EQ(setups(), 2u) << "B, then A again";
    EXPECT_EQ(groupNow("香港节点"), QStringLiteral("HK-A1"));
    EXPECT_TRUE(waitUntil([&] {
        const std::optional<Profile> b = storedRow(kB);
        return b && b->label == "Vendor B renamed" && !b->selectedMap.contains("香港");
    }));
    // HK-B1 was the last backup, so the round ends with the general message and leaves no failover
    // marker.
    EXPECT_EQ(toastTexts(), QStringList{kNoLine});
    EXPECT_TRUE(markers().isEmpty());
}

TEST_F(SmartProxyProbeRollbackTest, ABackupProfileDeletedDuringItsTestIsNotCreatedAgain) {
    // HK-B1 answers with 70, so the deletion is the one thing that can keep this failover from
    // succeeding.
    dyingWith({backup(kB, "香港", "HK-B1")}, 70);
    thirdPass([&] { container().read(profilesActionProvider.notifier())->deleteProfile(kB); });
    EXPECT_FALSE(ProfilesExt::getProfile(container().read(profilesProvider), kB));
    // Work that is still queued gets a chance to run first, so that a late write that would bring
    // the row back shows up in the check below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(waitUntil([&] { return !storedRow(kB); }));
    EXPECT_TRUE(switches().isEmpty());
    EXPECT_TRUE(markers().isEmpty());
}

TEST_F(SmartProxyProbeRollbackTest, ARefusedRollbackStopsTheRound) {
    dyingWith({backup(kB, "香港", "HK-B1"), backup(kC, "日本", "JP-C1")});
    // A's file is gone: applying it again cannot succeed.
    thirdPass([&] { QFile::remove(home.file(QStringLiteral("profiles/1.yaml"))); });
    // C is not tried while A could not be restored, although its node might have answered.
    EXPECT_FALSE(tested().contains("JP-C1"));
    // B's setup is the one counted; applying A again fails for want of its file. The current
    // profile is still set back to A.
    EXPECT_EQ(setups(), 1u);
    EXPECT_EQ(container().read(currentProfileIdProvider), kA);
    // Not even the message about having no line appears, because the round was broken off before
    // its backups were used up.
    EXPECT_TRUE(toastTexts().isEmpty());
}

TEST_F(SmartProxyProbeRollbackTest, BackupsInTheCurrentOrAMissingProfileAreSkipped) {
    // The first backup points into the profile that is already in use and the second to profile 9,
    // which does not exist. Neither may cause a setup, and the round then ends as if no backup had
    // worked.
    dyingWith({backup(kA, "香港节点", "HK-A2"), backup(9, "香港", "HK-X")});
    thirdPass();
    EXPECT_EQ(setups(), 0u);
    EXPECT_EQ(container().read(currentProfileIdProvider), kA);
    EXPECT_EQ(toastTexts(), QStringList{kNoLine});
}

// ---- the plan ----

class SmartProxyProbePlanTest : public SmartProxyProbeFixture {};

TEST_F(SmartProxyProbePlanTest, TestsTheNodeInUseAndItsCountryInItsGroupOnly) {
    struct Case {
        const char* name;
        std::function<void(rx::Container&)> arrange;
        SmartProxyPolicy policy;
        BeginnerProxyTarget target;
        QStringList tested;
    };
    BeginnerProxyTarget otherCountry = target();
    // HK-A1 is in use and belongs to HK, so a watch for JP does not match it and the pass tests
    // nothing, not even the JP nodes.
    otherCountry.countryCode = QStringLiteral("JP");
    BeginnerProxyTarget missingGroup = target();
    missingGroup.groupName = QStringLiteral("Gone");
    const std::vector<Case> cases = {
        {"built-ins left out", {}, SmartProxyPolicy::daily, target(), {"HK-A1", "HK-A2", "HK-A3"}},
        {"deep while TUN is off", {}, SmartProxyPolicy::deep, target(), {}},
        {"global mode",
         [](rx::Container& c) {
             c.read(patchClashConfigProvider.notifier())->update([](auto p) {
                 p.mode = Mode::global;
                 return p;
             });
         },
         SmartProxyPolicy::daily,
         target(),
         {}},
        {"the node in use of another country", {}, SmartProxyPolicy::daily, otherCountry, {}},
        {"a missing group: the stored choice",
         [](rx::Container& c) {
             // There is no group called Gone whose members could be compared, so the pass falls
             // back to the one node the profile has stored under that name.
             c.read(profilesProvider.notifier())->updateProfile(kA, [](const Profile& p) {
                 Profile next = p;
                 next.selectedMap.insert(QStringLiteral("Gone"), QStringLiteral("HK-A2"));
                 return next;
             });
         },
         SmartProxyPolicy::daily,
         missingGroup,
         {"HK-A2"}},
    };
    ready({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Moves the point from which tested() counts, so that a case does not see the tests of the
        // cases before it.
        mark = requests().size();
        if (c.arrange)
            c.arrange(container());
        // Replaces the watch of the case before. The container and the core are shared by the
        // whole table.
        probes()->activate(c.policy, c.target);
        pass();
        EXPECT_EQ(tested(), c.tested);
        // Undoes the global mode case; left in place, it would make the cases after it test
        // nothing and hide what they check.
        container().read(patchClashConfigProvider.notifier())->update([](auto p) {
            p.mode = Mode::rule;
            return p;
        });
    }
}

TEST_F(SmartProxyProbePlanTest, EachKindOfProbeKeepsItsOwnInterval) {
    watch({}, target());
    struct Step {
        qint64 atSeconds;
        Event event;
        bool runs;
    };
    // A kind of event is measured against its own last run: the connectivity probe at 1100 s runs
    // although a start-up probe ran 100 s earlier. Its limit is 120 s, so 1219 - 1100 = 119 is
    // refused and 120 is allowed. The background limit is 1200 s in the same way. A refused
    // attempt does not restart the interval, or the step at 1220 s would fail.
    const std::vector<Step> steps = {
        {1000, Event::startupProbe, true},        {1100, Event::startupProbe, false},
        {1100, Event::connectivityChanged, true}, {1219, Event::connectivityChanged, false},
        {1220, Event::connectivityChanged, true}, {2000, Event::backgroundProbe, true},
        {3199, Event::backgroundProbe, false},    {3200, Event::backgroundProbe, true},
        {3200, Event::manualTest, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.atSeconds);
        const qsizetype before = tested().size();
        // The steps hold absolute times and the clock moves by differences, so the table must stay
        // in rising order. Two steps at the same second advance it by zero.
        clock.advance(std::chrono::milliseconds(step.atSeconds * 1000 - clock.elapsedMs()));
        pass(step.event);
        // A pass that runs tests the three HK nodes of A, and a refused one adds nothing.
        EXPECT_EQ(tested().size() - before, step.runs ? 3 : 0);
    }
}

// ---- staleness, single flight, failures, the address ----

struct StaleCase {
    const char* name;
    std::function<void(rx::Container&)> change;
};

class SmartProxyProbeStalenessTest : public SmartProxyProbeFixture,
                                     public ::testing::WithParamInterface<StaleCase> {};

TEST_P(SmartProxyProbeStalenessTest, AChangeDuringATestEndsThePassUnrecorded) {
    // HK-A1 is tested first and held for 800 ms, which leaves time to make the change before its
    // answer arrives. The answer is a failure, so recording it by mistake would be visible in
    // memory().
    watch({{"delays", {{"HK-A1", {{"value", -1}, {"afterMs", 800}}}}}}, target());
    std::optional<Unit> out;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::capture(probes()->probeCurrentMode(Event::manualTest), out, error, done);
    ASSERT_TRUE(waitUntil([&] { return !tested().isEmpty(); }));
    GetParam().change(container());
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // HK-A2 and HK-A3 are no longer tested, so the pass checks for changes between nodes and not
    // just at its end.
    EXPECT_EQ(tested(), QStringList{"HK-A1"});
    EXPECT_TRUE(memory().isEmpty());
    EXPECT_TRUE(switches().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SmartProxyProbeStalenessTest,
    ::testing::Values(
        StaleCase{"selection",
                  [](rx::Container& c) {
                      // The changed group is not the one being tested: a new selection anywhere in
                      // the profile ends the pass.
                      c.read(profilesActionProvider.notifier())
                          ->updateCurrentSelectedMap(QStringLiteral("日本节点"),
                                                     QStringLiteral("JP-A1"));
                  }},
        StaleCase{"mode",
                  [](rx::Container& c) {
                      c.read(patchClashConfigProvider.notifier())->update([](auto p) {
                          p.mode = Mode::direct;
                          return p;
                      });
                  }},
        StaleCase{"stopped",
                  [](rx::Container& c) { c.read(runTimeProvider.notifier())->set(std::nullopt); }},
        StaleCase{"stored_target",
                  [](rx::Container& c) {
                      c.read(beginnerHomeProvider.notifier())->update([](BeginnerHomeProps p) {
                          // The key is the id of A, and the empty preset stands in for a changed
                          // stored target while the watch itself is left alone.
                          p.profiles.insert(QStringLiteral("1"), BeginnerProfilePreset{});
                          return p;
                      });
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// The start page stores its cleaned module list and the onboarding's end on its first frames,
// while the start-up pass may already be testing.
TEST_F(SmartProxyProbeStalenessTest, TheHomesLayoutAndOnboardingWritesKeepThePass) {
    watch({{"delays", {{"HK-A1", {{"value", 80}, {"afterMs", 800}}}}}}, target());
    std::optional<Unit> out;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::capture(probes()->probeCurrentMode(Event::manualTest), out, error, done);
    ASSERT_TRUE(waitUntil([&] { return !tested().isEmpty(); }));
    // This writes to the same provider as the stored_target case above but leaves the profiles
    // alone. The pass must therefore compare the stored target and not end at any change of the
    // provider.
    container().read(beginnerHomeProvider.notifier())->update([](BeginnerHomeProps p) {
        p.modules = {BeginnerHomeModule::trafficUsage};
        p.onboardingDismissed = true;
        return p;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(error);
    EXPECT_FALSE(memory().isEmpty()) << "the pass is recorded";
}

class SmartProxyProbeFlightTest : public SmartProxyProbeFixture {};

TEST_F(SmartProxyProbeFlightTest, OnePassAtATime) {
    watch({{"delays", {{"HK-A1", {{"value", 80}, {"afterMs", 500}}}}}}, target());
    std::optional<Unit> out;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::capture(probes()->probeCurrentMode(Event::manualTest), out, error, done);
    // A second call while the first runs returns at once.
    EXPECT_EQ(settle(probes()->probeCurrentMode(Event::manualTest)), Unit{});
    // The first pass is still held by HK-A1, so the call above came back without waiting for it.
    EXPECT_FALSE(done);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // Three tests in total: the second call was dropped and not queued for later.
    EXPECT_EQ(tested().size(), 3);
}

TEST_F(SmartProxyProbeFlightTest, AnAnswerOfTheWrongKindEndsThePassAndReachesTheCaller) {
    watch({{"methods", {{"asyncTestDelay", {{"data", 42}}}}}}, target());
    // A number where an answer object is expected is an error of the whole pass, unlike a failed
    // node: it stops at the first node and records nothing.
    EXPECT_ANY_THROW(settle(probes()->probeCurrentMode(Event::manualTest)));
    EXPECT_EQ(tested().size(), 1);
    EXPECT_TRUE(memory().isEmpty());
    // Busy was cleared: the next call runs (and fails) instead of returning at once.
    EXPECT_ANY_THROW(settle(probes()->probeCurrentMode(Event::manualTest)));
    EXPECT_EQ(tested().size(), 2);
}

TEST_F(SmartProxyProbeFlightTest, GarbledAnswersFailTheirNodesWithinTheLimit) {
    watch({{"methods", {{"asyncTestDelay", {{"behavior", "malformed"}}}}}}, target());
    const qint64 started = clock.elapsedMs();
    // The clock is handed over so that it can move on while the task waits; with a clock that
    // stands still the time limit of a test would not be reached.
    runTask(probes()->probeCurrentMode(Event::manualTest), &clock);
    // The core journals on its own time.
    EXPECT_TRUE(waitUntil([&] { return tested().size() == 3; }));
    // Up to 6000 ms for each of the three nodes, tested one after the other, and 1000 ms to spare:
    // 19000 ms in all.
    EXPECT_LE(clock.elapsedMs() - started, 3 * 6000 + 1000);
    QList<std::optional<qint64>> delays;
    for (const SmartProxyProbeSample& sample : memory())
        delays << sample.delayMs;
    EXPECT_EQ(delays, (QList<std::optional<qint64>>{-1, -1, -1}));
}

TEST_F(SmartProxyProbeFlightTest, APassIsStoredInOneWriteThatLandsWholeOrNotAtAll) {
    watch({{"delays", {{"HK-A2", {{"value", 60}, {"afterMs", 400}}}}}}, target());
    // The table refuses one row of the pass: none of the pass's rows stay.
    runTask(
        db->customStatement("CREATE TRIGGER refuse_a3 BEFORE INSERT ON "
                            "smart_proxy_probe_records WHEN NEW.proxy_name = 'HK-A3' "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    pass();
    // The samples in memory do not depend on the table, so the refused write leaves them complete.
    EXPECT_EQ(memory().size(), 3);
    // The wait is expected to run its full second, which gives a late or partial write time to
    // appear.
    EXPECT_FALSE(waitUntil([&] { return !storedSamples().isEmpty(); }, 1s));
    runTask(db->customStatement("DROP TRIGGER refuse_a3"));

    // A pass cut short keeps what it measured before, written together.
    std::optional<Unit> out;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::capture(probes()->probeCurrentMode(Event::manualTest), out, error, done);
    // Three tests from the first pass and two from this one: HK-A1 has been measured and HK-A2 is
    // being held for 400 ms when the selection changes.
    ASSERT_TRUE(waitUntil([&] { return tested().size() == 5; }));
    container()
        .read(profilesActionProvider.notifier())
        ->updateCurrentSelectedMap(QStringLiteral("香港节点"), QStringLiteral("HK-A3"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(waitUntil([&] { return !storedSamples().isEmpty(); }));
    QStringList rows;
    for (const SmartProxyProbeSample& sample : storedSamples())
        rows << sample.candidate.proxyName;
    EXPECT_EQ(rows, QStringList{"HK-A1"});
    // Three samples from the first pass and HK-A1 from the second; the interrupted HK-A2 is in
    // neither place.
    EXPECT_EQ(memory().size(), 4);
}

TEST_F(SmartProxyProbeFlightTest, APassWaitsForTheAddressAndSkipsWithoutOne) {
    watch({}, target());
    // No address: nothing tested, nothing recorded, and no interval taken.
    container().read(localIpProvider.notifier())->set(QString());
    clock.advance(1000s);
    pass(Event::connectivityChanged);
    EXPECT_TRUE(tested().isEmpty());
    EXPECT_TRUE(memory().isEmpty());

    // Being read: the pass runs once the address comes.
    container().read(localIpProvider.notifier())->set(std::nullopt);
    std::optional<Unit> out;
    std::exception_ptr error;
    bool done = false;
    // The same kind of event as the skipped pass, at the same clock time. It would be refused by
    // the 120 s interval if the skipped pass had counted as a run.
    auto runner =
        detail::capture(probes()->probeCurrentMode(Event::connectivityChanged), out, error, done);
    clock.advance(300ms);
    EXPECT_FALSE(done);
    container().read(localIpProvider.notifier())->set(QStringLiteral("10.0.0.9"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(tested().size(), 3);

    // Never read within 3 s: the pass runs anyway.
    container().read(localIpProvider.notifier())->set(std::nullopt);
    // Cleared before the pass starts, since it is still true from the one before and the waits
    // below would end at once.
    done = false;
    auto second = detail::capture(probes()->probeCurrentMode(Event::manualTest), out, error, done);
    // One millisecond short of the limit: the pass must still be waiting here, and the next
    // millisecond releases it.
    clock.advance(2999ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(done);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(tested().size(), 6);
}

// ---- after a relaunch ----

struct RestartCase {
    const char* name;
    bool stored;
    Mode mode;
    // Three when the watch is restored and its country is tested, zero when there is nothing to
    // watch.
    qsizetype tested;
};

class SmartProxyProbeRestartTest : public SmartProxyProbeFixture,
                                   public ::testing::WithParamInterface<RestartCase> {};

TEST_P(SmartProxyProbeRestartTest, TheStartUpProbeRestoresTheWatchOfTheModeInForce) {
    const RestartCase& c = GetParam();
    ready({});
    // The target is stored but the watch is not activated, which is the state after a relaunch.
    // The start-up probe has to build the watch from what is stored, if the mode in force allows
    // it.
    if (c.stored)
        storeDailyTarget();
    container().read(patchClashConfigProvider.notifier())->update([&](auto p) {
        p.mode = c.mode;
        return p;
    });
    pass(Event::startupProbe);
    EXPECT_EQ(tested().size(), c.tested);
}

INSTANTIATE_TEST_SUITE_P(Cases, SmartProxyProbeRestartTest,
                         ::testing::Values(RestartCase{"daily", true, Mode::rule, 3},
                                           RestartCase{"noTarget", false, Mode::rule, 0},
                                           RestartCase{"global", true, Mode::global, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

class SmartProxyProbeRegistrationTest : public SmartProxyProbeFixture {};

TEST_F(SmartProxyProbeRegistrationTest, TheRegistrationSendsProbesToTheController) {
    ready({});
    storeDailyTarget();
    int aiLane = 0;
    // The AI lane is handed in as a coroutine, and the counter shows that it runs when asked for
    // and not as part of the mode's probe.
    SmartProxyBackgroundProbes registered(container(), [&]() -> QCoro::Task<> {
        ++aiLane;
        co_return;
    });
    settle(registered.probeCurrentMode(Event::startupProbe));
    EXPECT_EQ(tested().size(), 3);
    settle(registered.probeAiLane());
    EXPECT_EQ(aiLane, 1);
    // Without a lane given, the call has to complete and do nothing, so the counter stays at one.
    SmartProxyBackgroundProbes bare(container());
    settle(bare.probeAiLane());
    EXPECT_EQ(aiLane, 1);
}

}  // namespace
}  // namespace ostrune::test
