// The real program killed while it saves a profile, then started again, on its own display: the
// profile list and the files are as they were before the save, and the staging folder is empty.
// The profile and the places to click come from this process, where the same window at the
// same size is driven first.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "common/app_path.h"
#include "database/database_backup.h"
#include "fakes/core/fake_core.h"
#include "host_run.h"
#include "loopback_http_server.h"
#include "path_fixture.h"
#include "providers/database_lists.h"
#include "views/profiles/profile_item.h"
#include "views/profiles/profiles_view.h"
#include "widgets/material/icon_button.h"

namespace ostrune::test {
namespace {

// The same window size as the program's first start.
constexpr QSize kHostSize{680, 580};

// The application is driven in this process only to get a home folder with one stored profile and
// two click points in window coordinates, which Places carries. The home is then copied to a
// sandbox, where HostRun starts the program twice as a process of its own, on the same files. The
// order is fixed: prepare, then unmount, then copyHome, then the runs. In the first run a slow
// validateConfig holds the save open until the kill; the second run ends normally. What was
// recorded before the first run is then compared with what the sandbox holds.
struct Places {
    QPoint profilesDestination;
    QPoint syncAll;
};

class KillDuringSavePath : public PathFixture {
public:
    XServer x;
    LoopbackHttpServer server;
    // The handler reads this at the time of a request, so a new value changes the next download
    // without a new handler.
    QByteArray served = QByteArray(kPathProfile);

    void SetUp() override {
        PathFixture::SetUp();
        // The headers are the same in each answer, so two downloads can differ in their body
        // alone.
        server.setHandler([this](const SeenRequest&) {
            return CannedReply{200,
                               {{"subscription-userinfo",
                                 "upload=1024; download=2048; total=1073741824; expire=4102444800"},
                                {"content-disposition", "attachment; filename=Office"}},
                               served};
        });
    }

    // The result counts from the window's top left corner. Added to the origin of the program's
    // window it gives a screen place, which holds only while both windows have the same size.
    QPoint inWindow(QWidget* widget, QPoint at) const { return widget->mapTo(window, at); }

    // Adds the subscription here and learns where the profiles destination and the page's sync
    // button lie in the window.
    Places prepare(Steps& steps) {
        // Both points start as null and syncAll is filled last, so a syncAll that is not null
        // means that both were learned.
        Places places;
        // The program runs on the real clock: a profile updated in virtual January would be
        // due for its automatic update at its start.
        clock.stepWallClock(
            std::chrono::milliseconds(clock.now().msecsTo(QDateTime::currentDateTime())));
        if (!mountAt(kHostSize) || !railTo(PageLabel::profiles))
            return places;
        // An assertion that fails in addSubscription ends that method alone; the wait below is
        // what stops this one.
        addSubscription(steps, server.url(QStringLiteral("/office")), QStringLiteral("here"));
        if (!waitFor("the profile is stored",
                     [&] { return rootContainer().read(profilesProvider).size() == 1; }))
            return places;
        // The proxies destination comes with the core's groups, before the profiles one.
        if (!waitFor("the core reports the groups",
                     [&] { return !rootContainer().read(groupsProvider).isEmpty(); }))
            return places;
        drawFrames(20);
        const NavigationState state = rootContainer().read(navigationStateProvider);
        // The position among the destinations offered right now, which is also what
        // destinationRect takes. It moves when another destination appears in front.
        int index = -1;
        for (int i = 0; i < state.navigationItems.size(); ++i) {
            if (state.navigationItems[i].label == PageLabel::profiles)
                index = i;
        }
        // The view mode decides which navigation shows, and the other one has no place to click.
        if (state.viewMode == ViewMode::mobile) {
            auto* bar = find<HomeNavigationBar>();
            places.profilesDestination = inWindow(bar, bar->destinationRect(index).center());
        } else {
            auto* rail = find<AppNavigationRail>();
            places.profilesDestination = inWindow(rail, rail->destinationRect(index).center());
        }
        IconButton* sync = nullptr;
        if (!waitFor("see the sync button",
                     [&] { return (sync = find<IconButton>(QStringLiteral("syncAll"))); }))
            return places;
        places.syncAll = inWindow(sync, sync->rect().center());
        shot(steps, QStringLiteral("here_one_profile"));
        return places;
    }

    // The files the application keeps, copied to the program's home.
    void copyHome(const QString& to) {
        // Compared with the first part of a relative path, so a name leaves out a top-level file
        // or a whole top-level folder: tmp/a/b is skipped, profiles/tmp is copied. SQLite rebuilds
        // the -shm file, but the -wal file is copied because it can hold commits that the main
        // file lacks.
        const QSet<QString> skip{QFileInfo(coreFiles.scriptPath()).fileName(),
                                 QFileInfo(coreFiles.journalPath()).fileName(),
                                 QStringLiteral("tmp"),
                                 QStringLiteral("downloads"),
                                 QStringLiteral("assets"),
                                 QStringLiteral("database.sqlite-shm")};
        const QDir from(home.path());
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = from.relativeFilePath(path);
            if (skip.contains(relative.section(QLatin1Char('/'), 0, 0)))
                continue;
            const QString target = to + QLatin1Char('/') + relative;
            // QFile::copy makes no folders and replaces no file, so the parent comes first and a
            // target that already exists fails the assertion.
            QDir().mkpath(QFileInfo(target).path());
            ASSERT_TRUE(QFile::copy(path, target)) << relative.toStdString();
        }
    }

    std::optional<XServer::Window> windowOf(HostRun& run) { return viewableWindowOf(x, run); }

    // An empty journal gives false, so this can be polled before the core has written anything.
    static bool journalHas(const FakeCoreFiles& core,
                           const std::function<bool(const nlohmann::ordered_json&)>& line) {
        for (const auto& entry : core.journal()) {
            if (line(entry))
                return true;
        }
        return false;
    }
    // The profile reached the core and the groups were asked for after it: the rail offers the
    // proxies page from then on, as where the places were learned.
    static bool applied(const FakeCoreFiles& core) {
        // The order counts: with getProxies, setupConfig, getProxies in the journal, the first
        // entry is passed over and the third gives true.
        bool setup = false;
        for (const auto& entry : core.journal()) {
            const std::string method = entry.value("method", "");
            setup = setup || method == "setupConfig";
            if (setup && method == "getProxies")
                return true;
        }
        return false;
    }

    // Sorted, so two lists compare equal whatever order the walk took. Folders are not listed, and
    // a folder that does not exist gives an empty list like an empty one.
    static QStringList filesBelow(const QString& dir) {
        QStringList found;
        QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(dir).relativeFilePath(it.next());
        found.sort();
        return found;
    }
    // A file that cannot be opened gives no bytes, which never equals kPathProfile, so the
    // comparisons fail on it.
    static QByteArray bytesOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The profiles as the program's database holds them, read from a copy.
    QList<Profile> storedProfiles(const QString& appHome) {
        // Even a reader can make SQLite create or change files beside a database with a
        // write-ahead log; the copy keeps that away from the program's home.
        QTemporaryDir copy;
        // The log is gone after an orderly close, so it is copied only if it is there. Without it,
        // commits it still holds would be missing from the result.
        for (const char* name : {"database.sqlite", "database.sqlite-wal"}) {
            const QString file = appHome + QLatin1Char('/') + QLatin1String(name);
            if (QFileInfo::exists(file))
                QFile::copy(file, copy.filePath(QLatin1String(name)));
        }
        return runTask(readBackupDatabase(copy.filePath(QStringLiteral("database.sqlite"))))
            .profiles;
    }

    // What a save writes of a profile: its name, usage and update time, beside its id and URL.
    static QStringList savedParts(const QList<Profile>& profiles) {
        QStringList parts;
        // A time of 12:00:00.750 in memory and 12:00:00 from the database become the same text.
        // The dates also become local time, so one kept in UTC does not print differently.
        for (const Profile& p : toSeconds(profiles)) {
            // A profile without usage data counts as one with the default values.
            const SubscriptionInfo info = p.subscriptionInfo.value_or(SubscriptionInfo{});
            parts << QStringLiteral("%1 %2 %3 %4 %5/%6/%7/%8")
                         .arg(p.id)
                         .arg(
                             p.label, p.url,
                             p.lastUpdateDate ? p.lastUpdateDate->toString(Qt::ISODate) : QString())
                         .arg(info.upload)
                         .arg(info.download)
                         .arg(info.total)
                         .arg(info.expire);
        }
        return parts;
    }

    // Ends the stand-in cores the program left behind, by their ids.
    static void endCoresOf(const QString& appDir) {
        // Links are resolved because /proc/<pid>/exe leads to the real executable and the two
        // paths are compared as text.
        const QString core = QFileInfo(appDir + QStringLiteral("/QuellixCore")).canonicalFilePath();
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            // Entries such as self and sys are not numbers and so are no process to look at.
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (number && QFileInfo(QStringLiteral("/proc/") + entry + QStringLiteral("/exe"))
                                  .symLinkTarget() == core)
                ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
    }
};

TEST_F(KillDuringSavePath, AKillDuringASaveLeavesTheProfilesAsTheyWereAndNoStagedFile) {
    Steps steps(QStringLiteral("kill_during_save"));
    const Places places = prepare(steps);
    ASSERT_FALSE(places.syncAll.isNull());
    const QList<Profile> before = rootContainer().read(profilesProvider);
    const qint64 id = before.first().id;
    // Kept relative to the home, because the same layout is looked up again under the sandbox's
    // home.
    const QString relativeFile = QDir(home.path()).relativeFilePath(appPath().getProfilePath(id));
    const QString relativeStaging =
        QDir(home.path()).relativeFilePath(appPath().profileSavesDirPath());
    // The application here has to end before the copy, or it could still write to the database
    // while its files are being copied.
    unmount();

    HostSandbox sandbox(true);
    copyHome(sandbox.appHome());
    const QString appHome = sandbox.appHome();
    const QString staging = QDir(appHome).filePath(relativeStaging);
    // A failed assertion in copyHome ends only that method; this one stops the test when the
    // profile did not arrive.
    ASSERT_EQ(bytesOf(appHome + QLatin1Char('/') + relativeFile), QByteArray(kPathProfile));
    const QStringList filesBefore = filesBelow(appHome + QStringLiteral("/profiles"));

    // The core takes its time over the check of the new file: the kill comes meanwhile.
    QTemporaryDir coreDir;
    FakeCoreFiles slowCore(coreDir.path());
    nlohmann::ordered_json script;
    // The answer comes 30 s after the request, which leaves time for the listing, the picture and
    // the kill. The methods that applied waits for are not slowed.
    script["methods"]["validateConfig"] = {{"delayMs", 30000}};
    slowCore.setScript(script);
    // A process gets its environment when it starts, so both variables are set before the run is
    // created.
    sandbox.setVariable(QStringLiteral("QUELLIX_FAKE_SCRIPT"), slowCore.scriptPath());
    sandbox.setVariable(QStringLiteral("QUELLIX_FAKE_JOURNAL"), slowCore.journalPath());
    // Both places that name the proxy change, so the group still fits the list. A save that went
    // through would show in the file's bytes.
    served = QByteArray(kPathProfile).replace("Lost 03", "Found 04");
    XInput hostInput(x.display());
    ASSERT_TRUE(hostInput.valid());
    {
        // The block ends this run's object before the second one starts on the same sandbox.
        HostRun run(sandbox, x);
        ASSERT_TRUE(run.started());
        const auto shown = windowOf(run);
        ASSERT_TRUE(shown);
        ASSERT_EQ(shown->size, kHostSize) << "the places were learned at another size";
        // Until the groups are there, the proxies destination is missing in front of profiles and
        // the learned point could hit something else.
        ASSERT_TRUE(waitUntil([&] { return applied(slowCore); }, kHostStartLimit))
            << "the profile never reached the core\n"
            << run.output().toStdString();
        steps.shot(QStringLiteral("started"), settledGrab(x, shown->id));
        hostInput.click(hostInput.origin(shown->id) + places.profilesDestination);
        steps.shot(QStringLiteral("profiles_page"), settledGrab(x, shown->id));
        hostInput.click(hostInput.origin(shown->id) + places.syncAll);
        ASSERT_TRUE(waitUntil(
            [&] {
                // Other files may be checked too, so only a request for a path in the staging
                // folder counts as this save.
                return journalHas(slowCore, [&](const auto& l) {
                    return l.value("method", "") == "validateConfig" &&
                           QString::fromStdString(l.value("data", "")).startsWith(staging);
                });
            },
            60s))
            << "the save never asked for its check\n"
            << run.output().toStdString();
        // Without a staged file at this moment, the empty folder after the second start would
        // prove nothing.
        EXPECT_EQ(filesBelow(staging).size(), 1) << "the new file waits in the staging folder";
        steps.shot(QStringLiteral("saving"), settledGrab(x, shown->id));
        // SIGKILL cannot be caught, so the program has no chance to tidy up and the staged file is
        // left to the next start.
        run.signal(SIGKILL);
        ASSERT_TRUE(waitUntil([&] { return !run.running(); }, 20s));
    }
    // A killed program cannot end its child, and a core still in its delay would live on into the
    // second run.
    endCoresOf(sandbox.appDir());
    // One request comes from adding the subscription in prepare and one from the sync button. An
    // automatic update at the start would make it three.
    EXPECT_EQ(server.requests().size(), 2) << "the save downloaded the new file";

    QTemporaryDir quietDir;
    // A journal of its own: with the first run's entries applied would be true at once.
    FakeCoreFiles quietCore(quietDir.path());
    sandbox.setVariable(QStringLiteral("QUELLIX_FAKE_SCRIPT"), QString());
    sandbox.setVariable(QStringLiteral("QUELLIX_FAKE_JOURNAL"), quietCore.journalPath());
    {
        HostRun run(sandbox, x);
        ASSERT_TRUE(run.started());
        const auto shown = windowOf(run);
        ASSERT_TRUE(shown);
        ASSERT_EQ(shown->size, kHostSize) << "the places were learned at another size";
        ASSERT_TRUE(waitUntil([&] { return applied(quietCore); }, kHostStartLimit))
            << run.output().toStdString();
        // The clearing need not be over when the core is set up, so the folder is polled for up to
        // 10 s.
        EXPECT_TRUE(waitUntil([&] { return filesBelow(staging).isEmpty(); }, 10s))
            << filesBelow(staging).join(",").toStdString();
        hostInput.click(hostInput.origin(shown->id) + places.profilesDestination);
        steps.shot(QStringLiteral("started_again"), settledGrab(x, shown->id));
        // Unlike SIGKILL this can be handled, and exit code 0 shows that the program left by its
        // own way out. The files are read only after that.
        run.signal(SIGTERM);
        ASSERT_TRUE(run.waitForExit(30s)) << run.output().toStdString();
        EXPECT_EQ(run.exitCode(), 0);
    }
    endCoresOf(sandbox.appDir());
    EXPECT_EQ(bytesOf(appHome + QLatin1Char('/') + relativeFile), QByteArray(kPathProfile))
        << "the file is the one before the save";
    EXPECT_EQ(filesBelow(appHome + QStringLiteral("/profiles")), filesBefore);
    // A save touches the file and the database, so both are compared: either half going through
    // alone would show.
    EXPECT_EQ(savedParts(storedProfiles(appHome)), savedParts(before));
}

}  // namespace
}  // namespace ostrune::test
