// The settings' debounced save, removing orphaned files, clearing all data, the update check,
// links, the list of failed updates and the log export, on a real home folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "actions/common_action.h"
#include "actions/store_action.h"
#include "actions_test_support.h"
#include "common/utils.h"
#include "core/tasks.h"
#include "log_capture.h"
#include "loopback_http_server.h"
#include "providers/database_lists.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "start_up_fixture.h"

namespace ostrune::test {
namespace {

using namespace std::chrono_literals;

// The debounce alone, over a store in memory that counts its writes.
TEST(SavePreferencesDebounceTest, TenChangesWithin600msGiveOneWriteOfTheLastValues) {
    // Time moves only through advance(), so the limits below are exact and do not depend on the
    // machine's speed.
    VirtualScheduler clock;
    auto backend = std::make_shared<MemoryPreferencesBackend>();
    Preferences prefs(backend, std::make_shared<MemoryCredentialStore>());
    // The global pointer refers to a local object. It is set back to null at the end of the test,
    // before that object goes, or later code could reach a destroyed store.
    setPreferences(&prefs);
    ActionsHarness harness;
    auto store = harness.container->read(storeActionProvider.notifier());
    // Each change starts the 600 ms delay again. The changes fall at 0, 50 and so on up to 450 ms,
    // and the loop leaves the clock at 500 ms.
    for (int i = 1; i <= 10; ++i) {
        harness.container->read(appSettingProvider.notifier())->update([i](AppSettingProps p) {
            p.testUrl = QStringLiteral("https://probe.example/%1").arg(i);
            return p;
        });
        store->savePreferencesDebounce();
        clock.advance(50ms);
    }
    // The last change was at 450 ms and 50 ms have passed since, so 549 more make 599 ms. A delay
    // counted from the first change would have run out at 600 ms on the clock and already have
    // written.
    clock.advance(599ms - 50ms);
    EXPECT_EQ(backend->saves, 0);
    clock.advance(1ms);
    // The delay ends on the virtual clock, but the write completes on the event loop and has to be
    // waited for.
    EXPECT_TRUE(waitUntil([&] { return backend->saves == 1; }));
    const Json document = Json::parse(backend->document.value_or("{}").toStdString());
    const Json config = Json::parse(document.value("config", std::string("{}")));
    EXPECT_EQ(config["appSettingProps"].value("testUrl", ""), "https://probe.example/10");
    // Far beyond the delay, to show that none of the nine earlier requests is still waiting to
    // write.
    clock.advance(5s);
    EXPECT_EQ(backend->saves, 1);
    setPreferences(nullptr);
}

// The debounce fired and its write is still under way when the exit flushes: the exit waits
// for it, so the next start reads the change.
TEST(SavePreferencesDebounceTest, TheExitsFlushWaitsForAWriteAlreadyUnderWay) {
    VirtualScheduler clock;
    auto backend = std::make_shared<MemoryPreferencesBackend>();
    // The first write takes one second of virtual time, so it stays unfinished until the clock is
    // moved.
    backend->saveDelays = {1s};
    Preferences prefs(backend, std::make_shared<MemoryCredentialStore>());
    setPreferences(&prefs);
    ActionsHarness harness;
    auto store = harness.container->read(storeActionProvider.notifier());
    harness.container->read(appSettingProvider.notifier())->update([](AppSettingProps p) {
        p.testUrl = QStringLiteral("https://probe.example/last");
        return p;
    });
    store->savePreferencesDebounce();
    clock.advance(600ms);
    // The delay has run out, so nothing is pending any more although the write has not finished. A
    // flush that looked only at pending timers would return at once.
    ASSERT_FALSE(debouncer().isPending(FunctionTag::savePreferences));

    bool flushed = false;
    // The captures live in the lambda object and not in the coroutine's frame, so the lambda must
    // stay alive until the coroutine has finished. Calling a temporary lambda here would leave
    // dangling references.
    auto flush = [&]() -> QCoro::Task<> {
        co_await store->savePendingPreferences();
        flushed = true;
    };
    auto flushing = flush();
    // The event loop runs for 50 ms of real time while virtual time stands still, giving a flush
    // that does not wait the chance to show itself.
    EXPECT_FALSE(waitUntil([&] { return flushed; }, 50ms)) << "ended before the write";
    EXPECT_EQ(backend->saves, 0);
    clock.advance(1s);
    EXPECT_TRUE(waitUntil([&] { return flushed; }));
    // Still one write: the flush waited for the one under way and did not start another.
    EXPECT_EQ(backend->saves, 1);
    const Json document = Json::parse(backend->document.value_or("{}").toStdString());
    const Json config = Json::parse(document.value("config", std::string("{}")));
    EXPECT_EQ(config["appSettingProps"].value("testUrl", ""), "https://probe.example/last");
    setPreferences(nullptr);
}

class StoreActionTest : public StartUpFixture {
protected:
    void SetUp() override {
        // The base class comes first, since the settings are then stored in the home folder it
        // provides.
        StartUpFixture::SetUp();
        Config config;
        config.appSettingProps.disclaimerAccepted = true;
        storeConfig(config.toJson());
    }
    std::shared_ptr<StoreAction> store() {
        return container().read(storeActionProvider.notifier());
    }
};

TEST_F(StoreActionTest, ShakingRemovesOrphansAndLeavesProfilesAndFolders) {
    writeFile("profiles/11.yaml", "kept");
    writeFile("profiles/12.yaml", "orphan, numeric");
    writeFile("profiles/notes.txt", "orphan, not a number");
    writeFile("profiles/sub/12.yaml", "in a subfolder");
    writeFile("profiles/providers/11/a.yaml", "a profile's providers");
    writeFile("profiles/providers/13.yaml", "orphan provider file");
    writeFile("scripts/5.js", "orphan script");
    ASSERT_TRUE(start().app || app);
    // The core has to be running, because the files are deleted through its "deleteFile" method
    // and not by the application directly.
    ASSERT_EQ(runTask(coreController().preload()), std::nullopt);
    Profile profile;
    profile.id = 11;
    profile.label = QStringLiteral("Eleven");
    // Stored before the clean-up, since the profile's id is what claims both 11.yaml and the
    // folder providers/11. No script is stored, which makes 5.js an orphan.
    ASSERT_TRUE(runTask(container().read(profilesProvider.notifier())->putChecked(profile)));

    runTask(store()->shakingStore());

    for (const char* kept :
         {"profiles/11.yaml", "profiles/sub/12.yaml", "profiles/providers/11/a.yaml"})
        EXPECT_TRUE(exists(kept)) << kept;
    for (const char* gone :
         {"profiles/12.yaml", "profiles/notes.txt", "profiles/providers/13.yaml", "scripts/5.js"})
        EXPECT_FALSE(exists(gone)) << gone;
}

using PruneGuardTest = StoreActionTest;

// A file that appeared once the prune began is left for the profile or script that wrote it.
TEST_F(PruneGuardTest, AFileWrittenAfterThePruneBeganIsKept) {
    writeFile("profiles/12.yaml", "orphan");
    writeFile("profiles/14.yaml", "being saved");
    QFile fresh(home.file(QStringLiteral("profiles/14.yaml")));
    // Setting a file's time needs an open file, hence the handle on a file that was already
    // written.
    ASSERT_TRUE(fresh.open(QIODevice::ReadWrite));
    // A time 30 seconds ahead is later than the start of the clean-up, without the test having to
    // sleep or to hit the right moment.
    ASSERT_TRUE(fresh.setFileTime(QDateTime::currentDateTime().addSecs(30),
                                  QFileDevice::FileModificationTime));
    fresh.close();
    ASSERT_TRUE(start().app || app);
    ASSERT_EQ(runTask(coreController().preload()), std::nullopt);
    runTask(store()->shakingStore());
    // The plain orphan shows that the clean-up really ran. Without it, keeping the other file
    // would prove nothing.
    EXPECT_FALSE(exists("profiles/12.yaml"));
    EXPECT_TRUE(exists("profiles/14.yaml"));
}

TEST_F(StoreActionTest, ShakingFailsWithTheCoresRefusalAfterEveryDelete) {
    writeFile("profiles/12.yaml", "orphan");
    writeFile("profiles/13.yaml", "orphan");
    ASSERT_TRUE(start().app || app);
    // The refusal is scripted before preload(), so the first delete already meets it.
    coreFiles.setScript({{"methods", {{"deleteFile", {{"data", "permission denied"}}}}}});
    ASSERT_EQ(runTask(coreController().preload()), std::nullopt);
    try {
        runTask(store()->shakingStore());
        ADD_FAILURE() << "a refusal must fail the operation";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "permission denied");
    }
    int deletes = 0;
    for (const auto& entry : coreFiles.journal())
        deletes += entry.value("method", "") == "deleteFile" ? 1 : 0;
    // One call for each orphan: the first refusal must not keep the second file from being tried,
    // and the error is raised only after both.
    EXPECT_EQ(deletes, 2);
}

TEST_F(StoreActionTest, ClearingRemovesSettingsDatabaseAndProfilesWithTheCoreStopped) {
    writeFile("profiles/1.yaml", "profile");
    writeFile("profiles/providers/1/a.yaml", "provider");
    writeFile("outside.txt", "target of a link");
    // A link inside the profiles folder to a file outside it: clearing has to remove the link
    // without following it.
    ASSERT_TRUE(QFile::link(home.file("outside.txt"), home.file("profiles/link")));
    writeFile("scripts/1.js", "script");
    writeFile("backup.zip", "backup");
    writeFile("config.yaml", "config");
    credentials->entries.insert("davPassword", "secret");
    ASSERT_TRUE(start().app || app);
    attach();
    // Written only after the start, so that SQLite does not meet it while opening the database.
    writeFile("database.sqlite-journal", "left by a crash");
    // A change whose save is still waiting when the user clears everything.
    container().read(appSettingProvider.notifier())->update([](AppSettingProps p) {
        p.testUrl = QStringLiteral("https://probe.example/before-clear");
        return p;
    });
    store()->savePreferencesDebounce();

    runTask(store()->handleClear());
    ASSERT_TRUE(waitUntil([&] { return !endCodes.isEmpty(); }));
    // Past the 600 ms of the save requested above. If clearing had left it pending, it would fire
    // now and write the settings back, which the next checks would notice.
    clock.advance(1s);

    EXPECT_EQ(endCodes.value(0), 0);
    EXPECT_FALSE(storedPreferences().contains("config")) << storedPreferences().dump();
    EXPECT_FALSE(credentials->entries.contains("davPassword"));
    EXPECT_FALSE(exists("database.sqlite"));
    // Else played into the next file of that name.
    for (const char* beside :
         {"database.sqlite-wal", "database.sqlite-shm", "database.sqlite-journal"})
        EXPECT_FALSE(exists(beside)) << beside;
    EXPECT_TRUE(QDir(home.file("profiles")).isEmpty());
    EXPECT_TRUE(exists("outside.txt")) << "the link went, not its target";
    for (const char* kept : {"scripts/1.js", "backup.zip", "config.yaml"})
        EXPECT_TRUE(exists(kept)) << kept;
    EXPECT_TRUE(consoleHas("clear preferences"));
}

class CommonActionTest : public StartUpFixture {
protected:
    LoopbackHttpServer server;

    void startWith(bool autoCheckUpdate) {
        Config config;
        config.appSettingProps.disclaimerAccepted = true;
        config.appSettingProps.autoCheckUpdate = autoCheckUpdate;
        storeConfig(config.toJson());
        // Set before start() and pointing at the local server, so the check never goes out to the
        // network.
        requestSettings.manifest = QUrl(server.url("/latest.json"));
        ASSERT_TRUE(start().app || app);
    }
    std::shared_ptr<CommonAction> common() {
        return container().read(commonActionProvider.notifier());
    }
};

TEST_F(CommonActionTest, TheCheckSwitchedOffMakesNoRequest) {
    startWith(false);
    // An answer is ready although none should be fetched, so a wrongly made request would be
    // recorded like any other.
    server.answer(CannedReply{200, {}, "{}"});
    runTask(common()->autoCheckUpdate());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(CommonActionTest, AMalformedManifestGivesOneWarningAndNoDialog) {
    startWith(true);
    // Valid JSON with no version or downloads, so the reply can be parsed and fails only as a
    // manifest.
    server.answer(CannedReply{200, {{"content-type", "application/json"}}, R"({"project":"x"})"});
    LogCapture log;
    runTask(common()->autoCheckUpdate());
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(log.at(LogLevel::warning), QStringList({"Ostrune update check failed"}));
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(CommonActionTest, ANewerReleaseIsOfferedAndTheAnswerActs) {
    startWith(true);
    const QByteArray manifest =
        R"({"project":"ostrune","channel":"stable","version":"99.0.0+1","downloads":[{"url":"https://release.ostrune.example/downloads/stable/99.0.0+1/app-macos-arm64.dmg"}],"notes":"first\n\n   \n  second"})";
    server.answer(CannedReply{200, {{"content-type", "application/json"}}, manifest});
    ui.scriptedMessageAnswers = {true};
    runTask(common()->autoCheckUpdate());
    ASSERT_EQ(ui.messages.size(), 1);
    const MessageRequest& offer = ui.messages[0];
    EXPECT_EQ(offer.title, "Discover the new version");
    EXPECT_EQ(offer.confirmText, "Go to download");
    EXPECT_EQ(offer.cancelText, "Don't remind again");
    // An empty line and a line of blanks drop out; the kept lines keep their own spacing.
    const StyledText expected{{"99.0.0+1 \n", TextRole::headlineSmall},
                              {"\n", TextRole::bodyMedium},
                              {"- first \n", TextRole::bodyMedium},
                              {"-   second \n", TextRole::bodyMedium}};
    EXPECT_EQ(offer.message, expected);
    // Confirming opens the website and not the download address given in the manifest.
    EXPECT_EQ(opener.opened, QList<QUrl>({OstruneRelease::website()}));

    // "Don't remind again" switches the check off; it then asks nothing at the next start.
    ui.scriptedMessageAnswers = {false};
    // Hands a release straight to the handler, so that the remaining answers are tried without
    // another request.
    runTask(common()->checkUpdateResultHandle(OstruneRelease{"99.0.0+1", "x"}));
    EXPECT_FALSE(container().read(appSettingProvider).autoCheckUpdate);
    // Still the one page opened by the first offer, so declining opened nothing.
    EXPECT_EQ(opener.opened.size(), 1);
    // Dismissed: nothing happens.
    container().read(appSettingProvider.notifier())->update([](AppSettingProps p) {
        p.autoCheckUpdate = true;
        return p;
    });
    ui.scriptedMessageAnswers = {std::nullopt};
    runTask(common()->checkUpdateResultHandle(OstruneRelease{"99.0.0+1", "x"}));
    EXPECT_TRUE(container().read(appSettingProvider).autoCheckUpdate);
    EXPECT_EQ(opener.opened.size(), 1);
}

TEST_F(CommonActionTest, LinksAreOpenedOnlyWhenConfirmedAndOnlyForWebPages) {
    startWith(false);
    const struct {
        const char* url;
        std::optional<bool> answer;
        bool asked;
        bool opened;
        bool refused;
    } cases[] = {
        {"https://sub.example/a?token=1", false, true, false, false},
        {"https://sub.example/a?token=1", std::nullopt, true, false, false},
        {"http://sub.example/b", true, true, true, false},
        {"javascript:alert(1)", true, false, false, true},
        {"file:///etc/passwd", true, false, false, true},
        {"https://", true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        ui.messages.clear();
        opener.opened.clear();
        ui.scriptedMessageAnswers = {c.answer};
        bool refused = false;
        try {
            runTask(globalState().openUrl(QString::fromUtf8(c.url)));
        } catch (const std::invalid_argument&) {
            refused = true;
        }
        // A refused address leaves its scripted answer unused, so the queue is emptied before the
        // next case.
        ui.scriptedMessageAnswers.clear();
        EXPECT_EQ(refused, c.refused);
        // Stops the test on a wrong count, since the lines below read the first message.
        ASSERT_EQ(ui.messages.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(ui.messages[0].title, "External link");
            EXPECT_EQ(ui.messages[0].confirmText, "Go");
            EXPECT_EQ(plainTextOf(ui.messages[0].message), QString::fromUtf8(c.url));
        }
        EXPECT_EQ(opener.opened,
                  c.opened ? QList<QUrl>({QUrl(QString::fromUtf8(c.url))}) : QList<QUrl>());
    }
}

TEST_F(CommonActionTest, FailedUpdatesAreListedInOrder) {
    startWith(false);
    // Index 0 is the single button and gives true, while a dismissal comes back as nullopt and not
    // as false.
    ui.scriptedDialogAnswers = {0, std::nullopt};
    const QList<UpdatingMessage> failed{{"Work", "timed out"}, {"Home", "404"}};
    EXPECT_EQ(runTask(globalState().showAllUpdatingMessagesDialog(failed)), true);
    EXPECT_EQ(runTask(globalState().showAllUpdatingMessagesDialog(failed)), std::nullopt);
    ASSERT_EQ(ui.dialogs.size(), 2);
    EXPECT_EQ(ui.dialogs[0].title, "tip");
    EXPECT_TRUE(ui.dialogs[0].dismissible);
    EXPECT_EQ(ui.dialogs[0].actions, QStringList({"Confirm"}));
    EXPECT_EQ(std::get<QList<DialogRow>>(ui.dialogs[0].body),
              QList<DialogRow>({{"Work", "timed out"}, {"Home", "404"}}));
}

TEST_F(CommonActionTest, LogsAreExportedThroughAPrivateTemporaryFile) {
    startWith(false);
    auto logs = container().read(logsProvider.notifier());
    logs->add(Log{LogLevel::info, QStringLiteral("first line"), QStringLiteral("2026-01-15")});
    logs->add(Log{LogLevel::warning, QStringLiteral("second line"), QStringLiteral("2026-01-15")});
    const QString expectedText = runTask(encodeLogsTask(container().read(logsProvider).list()));
    const QString chosen = home.file("downloads/saved.log");
    // The first export is cancelled in the file dialog and the second one gets a path, so both
    // ways of leaving the export are covered.
    fileDialogs->answers = {std::nullopt, chosen};

    EXPECT_FALSE(runTask(logs->exportLogs()));
    // Hidden files are listed too, or a leftover temporary file whose name begins with a dot would
    // be missed. The folder must be empty after the cancelled export as well as after the finished
    // one.
    EXPECT_TRUE(QDir(home.file("tmp")).entryList(QDir::Files | QDir::Hidden).isEmpty());

    EXPECT_TRUE(runTask(logs->exportLogs()));
    EXPECT_EQ(readFile("downloads/saved.log"), expectedText.toUtf8());
    EXPECT_TRUE(QDir(home.file("tmp")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    ASSERT_EQ(fileDialogs->calls.size(), 2);
    EXPECT_EQ(fileDialogs->calls[0].nameOrFilter, utils().logFile());
}

}  // namespace
}  // namespace ostrune::test
