// The profiles action on a temporary home with a real database file, the stand-in core checking
// downloads and the loopback server as the subscription server.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "../core/core_fixture.h"
#include "../platform/fake_file_dialogs.h"
#include "actions/profiles_action.h"
#include "actions/setup_action.h"
#include "actions_test_support.h"
#include "common/debouncer.h"
#include "database/database.h"
#include "log_capture.h"
#include "loopback_http_server.h"
#include "net/network_http_client.h"
#include "net/request.h"
#include "platform/picker.h"
#include "providers/database_lists.h"
#include "providers/runtime.h"
#include "providers/services.h"
#include "providers/settings.h"

namespace ostrune::test {
namespace {

using namespace std::chrono_literals;

// Counts what reaches the network.
class CountingHttpClient final : public HttpClient {
public:
    // Counts the call before handing it on, so a download that fails is counted too. A count of
    // zero therefore means that the action refused the URL before it asked the client.
    QCoro::Task<HttpResponse> get(QUrl url, HttpRequestOptions options) override {
        ++gets;
        auto getting = _inner.get(std::move(url), std::move(options));
        co_return co_await std::move(getting);
    }
    int gets = 0;

private:
    NetworkHttpClient _inner;
};

// Ignores the image path and answers with texts, so a test decides what the code says without a
// real image.
class ScriptedQrReader final : public QrReader {
public:
    QStringList texts;
    QCoro::Task<QStringList> readQrCodes(QString) override { co_return texts; }
};

// The brace is left open, which makes the YAML unreadable; the tests expect an error that starts
// with "yaml: ".
const QByteArray kBroken = "proxies:\n  - {name: a, type: ss\n";

// A good download. The usage header becomes SubscriptionInfo{1, 2, 30, 4}, the attachment's file
// name becomes the label of a profile that has none, and the body is a config that the core check
// accepts.
CannedReply subscription(const QByteArray& fileName = "Home") {
    return CannedReply{200,
                       {{"subscription-userinfo", "upload=1; download=2; total=30; expire=4"},
                        {"content-disposition", "attachment; filename=" + fileName}},
                       kCoreConfig};
}

// Joins a real database file, a real HTTP client and the loopback server to an rx container. The
// helpers read two sides of the same data: profiles() and stored() give the list the screens see,
// rowCount() and fileOf() what reached the database and the disk. The two can differ for a moment,
// hence the waits in the tests.
class ProfilesActionTest : public CoreFixture {
protected:
    std::unique_ptr<Database> db;
    LoopbackHttpServer server;
    // Declared before http, which is built on it, so that it is destroyed after it.
    CountingHttpClient client;
    std::unique_ptr<Request> http;
    std::shared_ptr<FakeFileDialogs> dialogs = std::make_shared<FakeFileDialogs>();
    std::shared_ptr<ScriptedQrReader> qr = std::make_shared<ScriptedQrReader>();
    // Built from dialogs and qr, so both must be declared above it.
    Picker filePicker{dialogs, qr};
    std::unique_ptr<ActionsHarness> harness;
    rx::Subscription<QList<Profile>> watch;

    void SetUp() override {
        CoreFixture::SetUp();
        db = Database::atPath(home.file(QStringLiteral("database.sqlite")));
        http = std::make_unique<Request>(client, [] { return QStringLiteral("test"); });
        setRequest(http.get());
        setPicker(&filePicker);
        // The container is given raw pointers to the database and the controller; both must
        // outlive the harness.
        harness = std::make_unique<ActionsHarness>(
            std::vector<rx::Override>{databaseProvider.overrideWithValue(db.get()),
                                      coreControllerProvider.overrideWithValue(controller.get())});
        // Keeps the list alive and loaded, as the screens do.
        watch = container().listen(profilesProvider, [](const QList<Profile>&) {});
        runTask(db->profiles.count().getSingle());
        startCore();
    }
    // Runs from the users to what they use: the subscription and the container go first, then the
    // global picker and request are cleared before their objects die, and the database is closed
    // once nothing watches it.
    void TearDown() override {
        watch.close();
        harness.reset();
        setPicker(nullptr);
        setRequest(nullptr);
        runTask(db->close());
        CoreFixture::TearDown();
    }

    rx::Container& container() { return *harness->container; }
    FakeUiServices& ui() { return harness->ui; }
    std::shared_ptr<ProfilesAction> action() {
        return container().read(profilesActionProvider.notifier());
    }
    QList<Profile> profiles() { return container().read(profilesProvider); }
    // Looks in the provider's list, not in the database; use rowCount() or a query after drain()
    // to see what was written.
    std::optional<Profile> stored(qint64 id) { return ProfilesExt::getProfile(profiles(), id); }
    std::optional<qint64> currentId() { return container().read(currentProfileIdProvider); }
    void setCurrent(std::optional<qint64> id) {
        container().read(currentProfileIdProvider.notifier())->set(id);
    }
    void put(const Profile& profile) {
        container().read(profilesProvider.notifier())->put(profile);
    }
    // Waits for the writes issued so far.
    void drain() { runTask(db->profiles.count().getSingle()); }
    qint64 rowCount() { return runTask(db->profiles.count().getSingle()).value_or(-1); }
    // Lists stored profiles and unfinished saves together, hidden ones included, so an empty
    // result shows that a failed or dropped download left neither.
    QStringList profileFiles() {
        return QDir(paths->profilesPath()).entryList(QDir::Files) +
               QDir(paths->profileSavesDirPath()).entryList(QDir::Files | QDir::Hidden);
    }
    // The marker tells a missing file from an empty one.
    QByteArray fileOf(qint64 id) {
        QFile f(paths->getProfilePath(id));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The id serves as the order too, so such profiles are listed by id. The label is set, which
    // keeps an update from taking the server's name.
    Profile subscriptionProfile(qint64 id, const QString& path) {
        Profile p = Profile::normal(QStringLiteral("P%1").arg(id), server.url(path));
        p.id = id;
        p.order = id;
        return p;
    }
    QStringList dialogTexts() {
        QStringList out;
        for (const MessageRequest& m : ui().messages)
            out << m.title + ": " + plainTextOf(m.message);
        return out;
    }
    // Targets in order of arrival with their query, so a test can check both which profiles were
    // fetched and in what order.
    QStringList requestedPaths() {
        QStringList out;
        for (const SeenRequest& r : server.requests())
            out << QString::fromUtf8(r.target);
        return out;
    }
};

TEST_F(ProfilesActionTest, AddedFromAUrlWithTheServersLabelAndUsage) {
    server.answer(subscription());
    runTask(action()->addProfileFormURL(server.url("/sub?token=t1")));
    ASSERT_EQ(profiles().size(), 1);
    const Profile first = profiles()[0];
    EXPECT_EQ(first.label, "Home");
    EXPECT_EQ(first.url, server.url("/sub?token=t1"));
    EXPECT_EQ(first.subscriptionInfo, (SubscriptionInfo{1, 2, 30, 4}));
    EXPECT_TRUE(first.lastUpdateDate.has_value());
    EXPECT_EQ(fileOf(first.id), kCoreConfig);
    EXPECT_EQ(currentId(), first.id) << "the first profile becomes current";
    EXPECT_EQ(ui().pops, 1);
    EXPECT_EQ(container().read(currentPageLabelProvider), PageLabel::profiles);
    EXPECT_TRUE(ui().messages.isEmpty());

    runTask(action()->addProfileFormURL(server.url("/sub?token=t2")));
    // A watched-query answer for the first write can still be on its way and show one row.
    ASSERT_TRUE(waitUntil([&] { return profiles().size() == 2; }));
    EXPECT_EQ(currentId(), first.id) << "a current profile is never replaced by an added one";
    // Picks the newcomer by id, so the test does not depend on where the list puts it.
    const Profile second = profiles()[0].id == first.id ? profiles()[1] : profiles()[0];
    // The server offers "Home" again; the name is taken, so a number is added.
    EXPECT_EQ(second.label, "Home(1)");
    drain();
    EXPECT_EQ(rowCount(), 2);
}

TEST_F(ProfilesActionTest, ARejectedDownloadIsShownAndStoresNothing) {
    server.answer(CannedReply{200, {}, kBroken});
    runTask(action()->addProfileFormURL(server.url("/sub")));
    EXPECT_TRUE(profiles().isEmpty());
    EXPECT_EQ(currentId(), std::nullopt);
    ASSERT_EQ(ui().messages.size(), 1);
    EXPECT_EQ(ui().messages[0].title, "Add Profile");
    EXPECT_TRUE(plainTextOf(ui().messages[0].message).startsWith("yaml: "))
        << plainTextOf(ui().messages[0].message).toStdString();
    // The body did arrive, so this also shows that the rejected text was not left in the saves
    // directory.
    EXPECT_EQ(profileFiles(), QStringList());
}

TEST_F(ProfilesActionTest, OnlyHttpAndHttpsUrlsAreFetched) {
    // The ftp URL points at the running loopback server, so the scheme is the reason for the
    // refusal and not a dead port.
    const QString port = QString::number(server.port());
    const QStringList refused = {"ftp://127.0.0.1:" + port + "/sub", "file:///etc/passwd",
                                 "data:text/plain,proxies", "http:///no-host"};
    for (const QString& url : refused) {
        // Emptied for each URL, so that the count below belongs to one refusal.
        ui().messages.clear();
        runTask(action()->addProfileFormURL(url));
        EXPECT_EQ(ui().messages.size(), 1) << url.toStdString();
    }
    EXPECT_EQ(client.gets, 0);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(profiles().isEmpty());
    EXPECT_EQ(profileFiles(), QStringList());
}

TEST_F(ProfilesActionTest, AFailedDownloadShowsAndLogsOnlySchemeAndHost) {
    // The answer breaks off in the middle of its body.
    server.answer(
        CannedReply{.raw = QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\nmixed")});
    // Both the path and the query hold a secret here, since subscription links may carry the token
    // in either. The server promises 500 bytes and sends 5, so the transfer itself fails.
    runTask(action()->addProfileFormURL(server.url("/s3cret/sub?token=t0ken")));
    ASSERT_EQ(ui().messages.size(), 1);
    const QString shown = plainTextOf(ui().messages[0].message);
    EXPECT_TRUE(shown.contains(server.url(""))) << shown.toStdString();
    // The same check covers the console and the dialog, as the message goes to both.
    const QStringList everything = QStringList(console) << shown;
    for (const QString& line : everything) {
        EXPECT_FALSE(line.contains("t0ken")) << line.toStdString();
        EXPECT_FALSE(line.contains("s3cret")) << line.toStdString();
    }
    EXPECT_TRUE(console.filter("Add Profile ===> ").size() == 1)
        << console.join("\n").toStdString();
}

TEST_F(ProfilesActionTest, CancellingThePickerChangesNothing) {
    QList<bool> busy;
    // The listener is told of changes, not of the starting value, so an empty list at the end
    // means that the flag did not even go up for a moment.
    auto busyWatch = container().listen(loadingProvider(LoadingTag::profiles),
                                        [&](const bool& on) { busy << on; });
    dialogs->answers = {std::nullopt};
    runTask(action()->addProfileFormFile());
    EXPECT_EQ(dialogs->calls.size(), 1);
    EXPECT_EQ(container().read(currentPageLabelProvider), PageLabel::home);
    EXPECT_EQ(ui().pops, 0);
    EXPECT_EQ(busy, QList<bool>());
    EXPECT_TRUE(profiles().isEmpty());
    EXPECT_TRUE(ui().toasts.isEmpty());
    busyWatch.close();
}

TEST_F(ProfilesActionTest, APickedFileBecomesAFileProfileThatIsNeverDownloaded) {
    const QString picked = home.file("Downloads/mine.yaml");
    writeFile("Downloads/mine.yaml", kCoreConfig);
    dialogs->answers = {picked};
    runTask(action()->addProfileFormFile());
    ASSERT_EQ(profiles().size(), 1);
    const Profile profile = profiles()[0];
    // A picked file has no server to name it, so its file name becomes the label.
    EXPECT_EQ(profile.label, "mine.yaml");
    EXPECT_TRUE(profile.url.isEmpty());
    EXPECT_EQ(fileOf(profile.id), kCoreConfig);
    EXPECT_EQ(currentId(), profile.id);
    EXPECT_EQ(container().read(currentPageLabelProvider), PageLabel::profiles);

    // Long after its interval: a file profile still has nothing to download.
    clock.stepWallClock(std::chrono::hours(24 * 400));
    runTask(action()->autoUpdateProfiles());
    EXPECT_EQ(client.gets, 0);
    // The whole profile is compared: the walk may not even touch its update date.
    EXPECT_EQ(stored(profile.id), profile);
}

TEST_F(ProfilesActionTest, QrCodes) {
    const QString image = home.file("Downloads/code.png");
    writeFile("Downloads/code.png", "png");
    dialogs->answers = {image};
    // Readable text that is no URL: it has to end in a toast, without a request.
    qr->texts = {QStringLiteral("just some words")};
    runTask(action()->addProfileFormQrCode());
    ASSERT_EQ(ui().toasts.size(), 1);
    EXPECT_EQ(ui().toasts[0].text, "Please upload a valid QR code");
    EXPECT_TRUE(profiles().isEmpty());

    server.answer(subscription());
    dialogs->answers = {image};
    qr->texts = {server.url("/from-code")};
    runTask(action()->addProfileFormQrCode());
    ASSERT_TRUE(waitUntil([&] { return profiles().size() == 1; }));
    EXPECT_EQ(profiles()[0].url, server.url("/from-code"));
    // One path for both halves of the test, so the first code sent nothing to the server.
    EXPECT_EQ(requestedPaths(), QStringList({"/from-code"}));
}

// A profile is due when its last update plus the interval lies strictly before now. With the last
// update on 28 February at 12:00 and now on 1 March at 12:00, 24 hours end exactly now and are not
// due, while 24 hours less 1 us are. Without a last update it is due at once, but automatic
// updates and a URL are needed in either case.
TEST(ProfilesActionDue, DueTable) {
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0, 0));
    const Microseconds day = std::chrono::hours(24);
    struct Case {
        const char* what;
        bool autoUpdate;
        QString url;
        std::optional<QDateTime> last;
        Microseconds interval;
        bool due;
    };
    const QString url = QStringLiteral("https://sub.example/a");
    const Case cases[] = {
        {"never updated", true, url, std::nullopt, day, true},
        {"interval ends exactly now", true, url, now.addDays(-1), day, false},
        {"interval ended 1 us ago", true, url, now.addDays(-1), day - std::chrono::microseconds(1),
         true},
        {"interval ends 1 us from now", true, url, now.addDays(-1),
         day + std::chrono::microseconds(1), false},
        {"automatic updates off", false, url, std::nullopt, day, false},
        {"a file profile", true, QString(), std::nullopt, day, false},
    };
    for (const Case& c : cases) {
        Profile p = Profile::normal(std::nullopt, c.url);
        p.autoUpdate = c.autoUpdate;
        p.lastUpdateDate = c.last;
        p.autoUpdateDuration = c.interval;
        EXPECT_EQ(ProfilesAction::isDue(p, now), c.due) << c.what;
    }
}

TEST_F(ProfilesActionTest, TheWalkRefreshesOnlyDueProfilesInListOrder) {
    server.answer(subscription());
    const QDateTime now = clock.now();
    Profile never = subscriptionProfile(1, "/never");
    Profile exact = subscriptionProfile(2, "/exact");
    exact.lastUpdateDate = now.addDays(-1);
    exact.autoUpdateDuration = std::chrono::hours(24);
    Profile overdue = subscriptionProfile(3, "/overdue");
    overdue.lastUpdateDate = now.addDays(-1);
    overdue.autoUpdateDuration = std::chrono::hours(24) - std::chrono::microseconds(1);
    Profile off = subscriptionProfile(4, "/off");
    off.autoUpdate = false;
    // Stored in the reverse of the list order, so that a walk in order of insertion would fail the
    // check on the requested paths.
    for (const Profile& p : {off, overdue, exact, never})
        put(p);
    drain();
    // The watched query delivers later than put; the walk may start once the sorted list of four
    // is there.
    ASSERT_TRUE(waitUntil([&] { return profiles().size() == 4 && profiles()[0].id == 1; }));

    runTask(action()->autoUpdateProfiles());
    EXPECT_EQ(requestedPaths(), QStringList({"/never", "/overdue"}));
    EXPECT_EQ(container().read(isUpdatingProvider("profile_1")), false);
    drain();
    QMap<qint64, Profile> rows;
    // Read from the database and keyed by id, so the checks cover what was written and do not lean
    // on row order.
    for (const Profile& p : runTask(db->profilesDao.query().get()))
        rows.insert(p.id, p);
    // Exact equality works because the update date comes from the virtual clock.
    EXPECT_EQ(rows[1].lastUpdateDate, now);
    EXPECT_EQ(rows[1].label, "P1") << "the user's label wins over the server's";
    EXPECT_EQ(rows[3].subscriptionInfo, (SubscriptionInfo{1, 2, 30, 4}));
    EXPECT_EQ(rows[2].lastUpdateDate, exact.lastUpdateDate);
    EXPECT_EQ(rows[4].lastUpdateDate, std::nullopt);
}

TEST_F(ProfilesActionTest, AFailedRefreshIsOneWarningAndTheWalkGoesOn) {
    // Answers by path, so the profile in the middle fails and the one after it proves that the
    // walk went on.
    server.setHandler([](const SeenRequest& request) {
        return request.target == "/two" ? CannedReply{200, {}, kBroken} : subscription();
    });
    for (const Profile& p : {subscriptionProfile(1, "/one"), subscriptionProfile(2, "/two"),
                             subscriptionProfile(3, "/three")})
        put(p);
    drain();
    ASSERT_TRUE(waitUntil([&] { return profiles().size() == 3 && profiles()[0].id == 1; }));

    // Started after the profiles are stored, so that the warnings counted below come from the
    // walk.
    LogCapture log;
    runTask(action()->autoUpdateProfiles());
    EXPECT_EQ(requestedPaths(), QStringList({"/one", "/two", "/three"}));
    EXPECT_TRUE(stored(1)->lastUpdateDate.has_value());
    EXPECT_FALSE(stored(2)->lastUpdateDate.has_value());
    EXPECT_TRUE(stored(3)->lastUpdateDate.has_value());
    const QStringList warnings = log.at(LogLevel::warning);
    ASSERT_EQ(warnings.size(), 1) << warnings.join("\n").toStdString();
    EXPECT_TRUE(warnings[0].startsWith("yaml: ")) << warnings[0].toStdString();
    // A failure in the background walk stays in the log; a user who asked for nothing gets no
    // dialog or toast.
    EXPECT_TRUE(ui().messages.isEmpty());
    EXPECT_TRUE(ui().toasts.isEmpty());
}

TEST_F(ProfilesActionTest, TheBusyFlagIsClearedAfterAFailure) {
    server.answer(CannedReply{200, {}, kBroken});
    const Profile profile = subscriptionProfile(7, "/sub");
    QList<bool> flags;
    auto flagWatch =
        container().listen(isUpdatingProvider("profile_7"), [&](const bool& on) { flags << on; });
    Profile edited = profile;
    edited.label = QStringLiteral("edited");
    // Unlike the walk, a direct update passes the failure on to its caller. The profile was not
    // put in the list beforehand, so finding it there below shows that updateProfile stored it
    // before the download failed.
    EXPECT_THROW(runTask(action()->updateProfile(edited, true)), std::runtime_error);
    EXPECT_EQ(flags, QList<bool>({true, false}));
    EXPECT_EQ(stored(7)->label, "edited") << "what the caller handed in is stored anyway";
    flagWatch.close();
}

TEST_F(ProfilesActionTest, OnlyTheCurrentProfileIsAppliedAgainAfterItsUpdate) {
    for (const bool current : {false, true}) {
        SCOPED_TRACE(current ? "current" : "not current");
        server.answer(subscription());
        const Profile profile = subscriptionProfile(5, "/sub");
        put(profile);
        setCurrent(current ? std::optional<qint64>(5) : std::nullopt);
        runTask(action()->updateProfile(profile));
        // The second apply is debounced, so a pending timer is the sign that it was asked for.
        EXPECT_EQ(debouncer().isPending(FunctionTag::applyProfile), current);
        // Otherwise the timer would stay pending into the next round or the next test and run
        // there.
        debouncer().cancel(FunctionTag::applyProfile);
    }
}

// The update starts from a copy that still says node-a, and the choice changes while the server
// holds back its reply. The result has to be merged into the profile as stored at that time;
// writing the copy back would undo the choice.
TEST_F(ProfilesActionTest, AProxyChosenDuringTheDownloadIsKept) {
    CannedReply slow = subscription();
    slow.delayMs = 300;
    server.answer(slow);
    Profile profile = subscriptionProfile(5, "/sub");
    profile.label.clear();
    profile.selectedMap = {{"Proxy", "node-a"}};
    put(profile);
    // The chosen proxy is saved for the current profile, so without this the change below would do
    // nothing.
    setCurrent(5);
    auto updating = action()->updateProfile(profile);
    // The request has reached the server but the answer is delayed, so what follows falls within
    // the download.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    action()->updateCurrentSelectedMap(QStringLiteral("Proxy"), QStringLiteral("node-b"));
    runTask(std::move(updating));
    const Profile after = *stored(5);
    EXPECT_EQ(after.selectedMap.value("Proxy"), "node-b");
    EXPECT_EQ(after.label, "Home") << "a blank label takes the server's";
    EXPECT_EQ(after.subscriptionInfo, (SubscriptionInfo{1, 2, 30, 4}));
    drain();
    // Checked in the database as well, because a late write of the old copy would show there.
    const QList<Profile> rows = runTask(db->profilesDao.query().get());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].selectedMap.value("Proxy"), "node-b");
}

// The finished download must notice that its profile is gone. Storing the result would bring back
// the list entry, the row or the file, so each of them is checked, along with an unfinished save.
TEST_F(ProfilesActionTest, AProfileDeletedDuringItsDownloadDoesNotComeBack) {
    CannedReply slow = subscription();
    slow.delayMs = 300;
    server.answer(slow);
    const Profile profile = subscriptionProfile(9, "/sub");
    put(profile);
    auto updating = action()->updateProfile(profile, true);
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    action()->deleteProfile(9);
    runTask(std::move(updating));
    drain();
    EXPECT_EQ(stored(9), std::nullopt);
    EXPECT_EQ(rowCount(), 0);
    EXPECT_FALSE(QFile::exists(paths->getProfilePath(9)));
    EXPECT_EQ(profileFiles(), QStringList());
    EXPECT_EQ(container().read(isUpdatingProvider("profile_9")), false);
}

// When the current profile is deleted, the first of those left in list order takes its place: from
// 3, 1, 2, deleting 1 gives 3 and deleting 3 gives 1. Deleting another profile leaves the choice
// alone, and with none chosen none is picked.
TEST_F(ProfilesActionTest, DeletingTable) {
    struct Case {
        const char* what;
        std::optional<qint64> current;
        qint64 deleted;
        std::optional<qint64> currentAfter;
    };
    // Listed by order: 3, 1, 2.
    const Case cases[] = {
        {"the current one with others left", 1, 1, 3},
        {"the first and current one", 3, 3, 1},
        {"one that is not current", 1, 2, 1},
        {"with no current profile", std::nullopt, 2, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [id, order] : {std::pair{3, 0}, {1, 1}, {2, 2}}) {
            Profile p = subscriptionProfile(id, "/x");
            p.order = order;
            put(p);
            writeFile(QStringLiteral("profiles/%1.yaml").arg(id), kCoreConfig);
            // A profile owns a directory of provider files besides its own file; deleting has to
            // remove both.
            QDir().mkpath(paths->getProvidersDirPath(id));
        }
        drain();
        ASSERT_TRUE(waitUntil([&] { return profiles().size() == 3 && profiles()[0].id == 3; }));
        setCurrent(c.current);

        action()->deleteProfile(c.deleted);
        EXPECT_EQ(currentId(), c.currentAfter);
        EXPECT_EQ(stored(c.deleted), std::nullopt);
        // The files are removed after deleteProfile has returned, unlike the list entry, so they
        // are waited for.
        EXPECT_TRUE(waitUntil([&] {
            return !QFile::exists(paths->getProfilePath(c.deleted)) &&
                   !QFileInfo::exists(paths->getProvidersDirPath(c.deleted));
        }));
        for (const qint64 other : {1, 2, 3}) {
            if (other != c.deleted)
                EXPECT_TRUE(QFile::exists(paths->getProfilePath(other)));
        }
        drain();
        EXPECT_EQ(rowCount(), 2);
        // The condition holds for each row, so the table is emptied for the next case. The wait
        // keeps a late query answer from mixing these profiles into the next list.
        runTask(db->profiles.remove(Expr::constant(true)));
        ASSERT_TRUE(waitUntil([&] { return profiles().isEmpty(); }));
    }
}

TEST_F(ProfilesActionTest, DeletingTheOnlyProfileLeavesNoneCurrentAndSwitchesTheProxyOff) {
    put(subscriptionProfile(4, "/x"));
    setCurrent(4);
    const auto setup = container().read(setupActionProvider.notifier());
    setup->setRunIntent(true);
    action()->deleteProfile(4);
    EXPECT_EQ(currentId(), std::nullopt);
    EXPECT_TRUE(profiles().isEmpty());
    // The switch-off follows later than the deletion, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return !setup->runIntent(); }));
}

TEST_F(ProfilesActionTest, DeletingWithOthersLeftKeepsTheProxyOn) {
    put(subscriptionProfile(4, "/x"));
    put(subscriptionProfile(5, "/y"));
    ASSERT_TRUE(waitUntil([&] { return profiles().size() == 2; }));
    setCurrent(4);
    const auto setup = container().read(setupActionProvider.notifier());
    setup->setRunIntent(true);
    action()->deleteProfile(4);
    EXPECT_EQ(currentId(), 5);
    // Lets the issued work end first, so that the intent is not read too early.
    drain();
    EXPECT_TRUE(setup->runIntent());
}

// Sharing is the test for "no write": the copy in before holds on to the list's data, so a put,
// even of equal content, would leave the provider with a list of its own and isSharedWith would be
// false.
TEST_F(ProfilesActionTest, AChosenProxyIsWrittenOnlyWhenItChanges) {
    Profile profile = subscriptionProfile(2, "/x");
    profile.selectedMap = {{"Proxy", "node-a"}};
    put(profile);
    const QList<Profile> before = profiles();
    action()->updateCurrentSelectedMap(QStringLiteral("Proxy"), QStringLiteral("node-b"));
    EXPECT_TRUE(profiles().isSharedWith(before)) << "no current profile";
    setCurrent(2);
    action()->updateCurrentSelectedMap(QStringLiteral("Proxy"), QStringLiteral("node-a"));
    EXPECT_TRUE(profiles().isSharedWith(before)) << "the same choice";
    // The group has no entry yet, so an empty choice is a change too: absent and empty are told
    // apart.
    action()->updateCurrentSelectedMap(QStringLiteral("Auto"), QString());
    EXPECT_EQ(stored(2)->selectedMap, (QMap<QString, QString>{{"Proxy", "node-a"}, {"Auto", ""}}));
    // The last write has to end before TearDown closes the database.
    drain();
}

}  // namespace
}  // namespace ostrune::test
