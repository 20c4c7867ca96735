// Applying the current profile end to end: sharing, staleness, the skip rule, the core's
// verdicts, the download of a missing file, the script overwrite and the TUN authorisation.
#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "common/script_runner.h"
#include "models/script.h"
#include "setup_fixture.h"
#include "test_paths.h"

namespace ostrune::test {
namespace {

// Drives applyProfileChecked through a scripted core and judges it by what it leaves behind: the
// returned bool, config.yaml in the temporary home, the number of requests the core received, the
// toasts and lastAppliedConfigHash. Tests that must act in the middle of an apply begin it with
// start, wait for a request or a prompt, interfere, and then collect the result with finish; the
// others use drive. The core has to be ready before an apply, and the profile added last is the
// current one. The TUN tests at the end also count authorisation prompts and core starts.
class ApplyProfileTest : public SetupFixture {};

TEST_F(ApplyProfileTest, TwoEqualAppliesShareOneSetup) {
    readyCore();
    addProfile(1);
    auto first = start(setup()->applyProfileChecked(false));
    auto second = start(setup()->applyProfileChecked(false));
    EXPECT_TRUE(finish(*first));
    EXPECT_TRUE(finish(*second));
    // Both calls use the same force flag and the second comes before the first is finished, so it
    // joins that run: two results, but one parse and one setup.
    EXPECT_EQ(count("getConfig"), 1);
    EXPECT_EQ(count("setupConfig"), 1);
    EXPECT_FALSE(setup()->hasPendingApply());
    EXPECT_TRUE(setup()->isSetupChainIdle());
    // The core took the configuration that was written.
    EXPECT_TRUE(configYaml().contains("node-a"));
    // The remembered hash is the hex MD5 of the exact bytes in config.yaml. Hashing any other form
    // of the configuration would break this equality.
    EXPECT_EQ(globalState().lastAppliedConfigHash,
              QString::fromLatin1(
                  QCryptographicHash::hash(configYaml(), QCryptographicHash::Md5).toHex()));
}

TEST_F(ApplyProfileTest, ASwitchOfProfileWhileTheCoreParsesStopsTheApply) {
    // The 300 ms delay keeps getConfig unanswered, so the switch to profile 2 below falls inside
    // the running apply.
    readyCore({{"methods", {{"getConfig", {{"delayMs", 300}}}}}});
    addProfile(2);
    addProfile(1);
    // With the old file gone, "<missing>" at the end proves that the stopped apply wrote nothing.
    QFile::remove(home.file(QStringLiteral("config.yaml")));
    auto applying = start(setup()->applyProfileChecked(true));
    awaitRequest("getConfig");
    container().read(currentProfileIdProvider.notifier())->set(2);
    EXPECT_FALSE(finish(*applying));
    EXPECT_EQ(configYaml(), "<missing>");
    EXPECT_EQ(count("setupConfig"), 0);
    // No setup was completed, so there is no hash that a later apply could take for an unchanged
    // configuration.
    EXPECT_EQ(globalState().lastAppliedConfigHash, std::nullopt);
    // Being overtaken by a switch is no error for the user: the apply returns false without a
    // toast.
    EXPECT_TRUE(toasts().isEmpty());
}

// For each mode a forced apply sets the baseline and a second apply of the same configuration
// follows. In rule mode the unforced second one adds 0 setupConfig calls; forced, or in global
// mode, it adds 1.
TEST_F(ApplyProfileTest, AnUnchangedConfigurationIsSkippedOnlyWhenUnforcedOutsideGlobalMode) {
    readyCore();
    Profile profile;
    profile.id = 1;
    profile.label = QStringLiteral("one");
    // A usable exit for global mode.
    profile.selectedMap = {{"GLOBAL", "Proxy"}};
    addProfile(profile, QByteArray(kCoreConfig));
    struct Case {
        const char* name;
        Mode mode;
        bool force;
        bool applied;
    };
    const Case cases[] = {
        {"rule", Mode::rule, false, false},
        {"direct", Mode::direct, false, false},
        {"rule, forced", Mode::rule, true, true},
        {"global", Mode::global, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        updatePatch([&](PatchClashConfig& p) { p.mode = c.mode; });
        ASSERT_TRUE(drive(setup()->applyProfileChecked(true)));
        const std::optional<QString> hash = globalState().lastAppliedConfigHash;
        // Removing the file makes a skip visible, because only an apply that really runs writes it
        // again. It also shows that a missing config.yaml does not prevent the skip.
        QFile::remove(home.file(QStringLiteral("config.yaml")));
        // The count runs on over all cases, so only the difference from here belongs to the second
        // apply.
        const int calls = count("setupConfig");
        EXPECT_TRUE(drive(setup()->applyProfileChecked(c.force)));
        EXPECT_EQ(configYaml() != "<missing>", c.applied);
        EXPECT_EQ(count("setupConfig") - calls, c.applied ? 1 : 0);
        // This holds for both outcomes: a skip leaves the hash alone, and a repeated apply writes
        // the same bytes and so gets the same hash.
        EXPECT_EQ(globalState().lastAppliedConfigHash, hash);
        EXPECT_EQ(container().read(patchClashConfigProvider).mode, c.mode);
    }
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join(", ").toStdString();
}

TEST_F(ApplyProfileTest, IsEmptyIsAcceptedOnlyForTheEmptyConfiguration) {
    // The core gives this one reply to both applies below, so the different verdicts can only come
    // from the configuration that was sent.
    readyCore({{"methods", {{"setupConfig", {{"data", "configuration is empty"}}}}}});
    // No current profile: the empty text goes to the core, which calls it empty.
    EXPECT_TRUE(drive(setup()->applyProfileChecked(false)));
    // An empty file is written, which differs from "<missing>", the text for no file at all.
    EXPECT_EQ(configYaml(), "");
    EXPECT_EQ(count("setupConfig"), 1);
    EXPECT_EQ(count("getConfig"), 0);
    // The optional must hold a value here, since an unset one never equals a string. The refused
    // apply further down has to leave this value in place.
    EXPECT_EQ(globalState().lastAppliedConfigHash, QString());

    // A real configuration refused in those words is refused.
    addProfile(1);
    EXPECT_FALSE(drive(setup()->applyProfileChecked(false)));
    EXPECT_EQ(count("setupConfig"), 2);
    EXPECT_EQ(toasts(), QStringList{"configuration is empty"});
    EXPECT_EQ(globalState().lastAppliedConfigHash, QString());
    EXPECT_TRUE(consoleHas("null ===> configuration is empty"));
}

TEST_F(ApplyProfileTest, ASilentCoreFailsTheApplyAndKeepsTheLastHash) {
    readyCore({{"methods", {{"setupConfig", {{"behavior", "silent"}}}}}});
    addProfile(1);
    // A recognisable value tells a kept hash from one that was cleared or never set.
    globalState().lastAppliedConfigHash = QStringLiteral("previous");
    auto applying = start(setup()->applyProfileChecked(false));
    awaitRequest("setupConfig");
    // Time is virtual, so 181 seconds pass at once. The request must already be out, or the jump
    // would come before the apply is waiting for its answer.
    clock.advance(181s);
    EXPECT_FALSE(finish(*applying));
    EXPECT_EQ(toasts(), QStringList{"Core did not acknowledge setupConfig"});
    EXPECT_EQ(globalState().lastAppliedConfigHash, QStringLiteral("previous"));
    EXPECT_EQ(count("getProxies"), 0) << "nothing is published";
    // The chain moved on: the next apply reaches the core.
    EXPECT_TRUE(setup()->isSetupChainIdle());
}

TEST_F(ApplyProfileTest, AMissingFileIsDownloadedAndTheProfileStored) {
    readyCore();
    server.answer(CannedReply{200, {}, kCoreConfig});
    // The profile gets no file content, only an address on the local test server, so the apply has
    // to fetch the file before it can go on.
    addProfile(1, std::nullopt, server.url(QStringLiteral("/sub")));
    ASSERT_FALSE(storedProfile(1)->lastUpdateDate.has_value());
    EXPECT_TRUE(drive(setup()->applyProfileChecked(false)));
    QFile file(paths->getProfilePath(1));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(kCoreConfig));
    // The downloaded text goes to the core for validation once, apart from the setup itself.
    EXPECT_EQ(count("validateConfig"), 1);
    EXPECT_TRUE(storedProfile(1)->lastUpdateDate.has_value());
    EXPECT_EQ(count("setupConfig"), 1);
    // The row in the database may be written after the apply has returned, so it is polled, unlike
    // the profile in memory checked above.
    EXPECT_TRUE(waitUntil([&] {
        const QList<Profile> rows = runTask(db->profilesDao.query().get());
        return !rows.isEmpty() && rows.first().lastUpdateDate.has_value();
    }));
}

TEST_F(ApplyProfileTest, AFailingScriptFailsBeforeTheCoreStep) {
    setScriptHelperPath(ostrune::test::scriptHelper());
    readyCore();
    const Script script = runTask(
        ScriptExt::save(Script{7, QStringLiteral("broken"), QDateTime::currentDateTime()},
                        QStringLiteral("function main(config) { throw new Error('boom'); }")));
    // The script text was saved by ScriptExt::save; the row with id 7 is what the profile's
    // scriptId refers to. Both are needed for the script to run.
    runTask(db->scripts.put(ScriptsCompanionExt::toCompanion(script)));
    Profile profile;
    profile.id = 1;
    profile.label = QStringLiteral("scripted");
    profile.overwriteType = OverwriteType::script;
    profile.scriptId = 7;
    addProfile(profile, QByteArray(kCoreConfig));
    QFile::remove(home.file(QStringLiteral("config.yaml")));
    // A script error leaves the apply as a ScriptError and not as false, so a normal return is
    // reported as a failure.
    try {
        drive(setup()->applyProfileChecked(true));
        ADD_FAILURE() << "the apply succeeded";
    } catch (const ScriptError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains("boom")) << error.what();
    }
    EXPECT_EQ(configYaml(), "<missing>");
    EXPECT_EQ(count("setupConfig"), 0);
    // The exception must not leave the apply registered as pending, or later calls could join a
    // run that is already over.
    EXPECT_FALSE(setup()->hasPendingApply());
    // The helper path is set outside the fixture, so it is reset here to keep it from reaching
    // later tests.
    setScriptHelperPath({});
}

TEST_F(ApplyProfileTest, TheConfigurationKeepsTheProfilesAndTheUsersOrder) {
    readyCore();
    // The keys are deliberately out of alphabetical order, zeta before alpha and node-b before
    // node-a, so a step that sorts them would be noticed.
    addProfile(1, QByteArray(R"(zeta-option: 1
proxy-groups:
  - {name: Proxy, type: select, proxies: [node-b, node-a]}
proxies:
  - {name: node-b, type: vmess, server: b.example, port: 2}
  - {name: node-a, type: ss, server: a.example, port: 1}
alpha-option: 2
rules:
  - MATCH,Proxy
)"));
    updatePatch([](PatchClashConfig& p) {
        p.hosts = {{"zz.lan", "10.0.0.1"}, {"aa.lan", "10.0.0.2"}};
    });
    ASSERT_TRUE(drive(setup()->applyProfileChecked(true)));
    const QByteArray yaml = configYaml();
    // A missing text gives -1, which would pass as the smaller side of EXPECT_LT, so each lookup
    // also checks that the text was found.
    const auto at = [&](const char* text) {
        const qsizetype index = yaml.indexOf(text);
        EXPECT_GE(index, 0) << text;
        return index;
    };
    EXPECT_LT(at("zeta-option:"), at("proxy-groups:"));
    // The leading newline ties the match to the start of a line; a plain "proxies:" also occurs
    // inside the proxy group.
    EXPECT_LT(at("proxy-groups:"), at("\nproxies:"));
    EXPECT_LT(at("\nproxies:"), at("alpha-option:"));
    EXPECT_LT(at("zz.lan"), at("aa.lan"));
}

// ---- administrator rights for TUN ----

struct TunCase {
    const char* name;
    // The platform's answer if it is asked. A case that expects no prompt may carry error here,
    // which would show up if the question were put after all.
    AuthorizeCode outcome;
    bool tunRunning;
    bool result;
    // Times the user was asked.
    int installs;
    // Core processes started after the first one.
    int restarts;
    // Whether tun.enable is still on in the settings afterwards; a refusal switches it off.
    bool tunStored;
};

class TunAuthorizationTest : public SetupFixture, public ::testing::WithParamInterface<TunCase> {};

TEST_P(TunAuthorizationTest, NewlyWantedTunAsksForTheCopy) {
    const TunCase c = GetParam();
    readyCore();
    addProfile(1);
    useAuthorization(c.outcome);
    container().read(realTunEnableProvider.notifier())->set(c.tunRunning);
    updatePatch([](PatchClashConfig& p) { p.tun.enable = true; });
    // readyCore has already started the core once, so restarts are counted from here.
    const int starts = count("initClash");
    EXPECT_EQ(drive(setup()->applyProfileChecked(false)), c.result);
    EXPECT_EQ(platform->installs, c.installs);
    EXPECT_EQ(count("initClash") - starts, c.restarts);
    EXPECT_EQ(container().read(patchClashConfigProvider).tun.enable, c.tunStored);
    EXPECT_FALSE(setup()->restartAfterAuthorization());
    if (c.outcome == AuthorizeCode::error && !c.tunRunning) {
        EXPECT_EQ(toasts(), QStringList{"Administrator authorization was not granted, so TUN "
                                        "was not enabled."});
        EXPECT_EQ(count("setupConfig"), 0);
    } else {
        EXPECT_TRUE(toasts().isEmpty()) << toasts().join(", ").toStdString();
        EXPECT_TRUE(setup()->appliedTunEnable());
    }
}

// With TUN already running, the error answer is never requested and the apply succeeds with 0
// prompts. A successful installation costs 1 prompt and 1 restart; a refusal costs 1 prompt, no
// restart, and the apply returns false.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, TunAuthorizationTest,
    ::testing::Values(TunCase{"alreadyRunning", AuthorizeCode::error, true, true, 0, 0, true},
                      TunCase{"copyInPlace", AuthorizeCode::none, false, true, 0, 0, true},
                      TunCase{"installed", AuthorizeCode::success, false, true, 1, 1, true},
                      TunCase{"refused", AuthorizeCode::error, false, false, 1, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ApplyProfileTest, AnInstallationThatOutlivesItsApplyRestartsOnTheNextOne) {
    readyCore();
    addProfile(2);
    addProfile(1);
    useAuthorization(AuthorizeCode::success);
    // The gate holds the installation open until complete is called, which leaves time to switch
    // the profile while the prompt is up.
    platform->installGate.emplace();
    updatePatch([](PatchClashConfig& p) { p.tun.enable = true; });
    auto applying = start(setup()->applyProfileChecked(false));
    ASSERT_TRUE(waitUntil([&] { return platform->installs == 1; }));
    // The user switches profile while being asked.
    container().read(currentProfileIdProvider.notifier())->set(2);
    platform->installGate->complete(Unit{});
    EXPECT_FALSE(finish(*applying));
    // The installation succeeded but its apply was stopped by the switch, so the restart still due
    // is remembered for the next apply.
    EXPECT_TRUE(setup()->restartAfterAuthorization());
    EXPECT_EQ(count("setupConfig"), 0);

    const int starts = count("initClash");
    EXPECT_TRUE(drive(setup()->applyProfileChecked(false)));
    EXPECT_FALSE(setup()->restartAfterAuthorization());
    EXPECT_EQ(count("initClash") - starts, 1) << "the core was restarted as the new copy";
    // The next apply only makes up for the restart; the user is not asked a second time.
    EXPECT_EQ(platform->installs, 1);
    EXPECT_TRUE(setup()->appliedTunEnable());
}

}  // namespace
}  // namespace ostrune::test
