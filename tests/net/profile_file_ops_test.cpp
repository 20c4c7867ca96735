// Profile downloads and files: real client against a loopback server, a scripted core check.

#include "net/profile_file_ops.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <functional>

#include "common/app_path.h"
#include "common/async.h"
#include "common/utils.h"
#include "loopback_http_server.h"
#include "net/network_http_client.h"
#include "net/request.h"
#include "print.h"
#include "run_task.h"
#include "temp_home.h"
#include "test_paths.h"
#include "virtual_scheduler.h"
#include "wait_until.h"

namespace ostrune {
namespace {

using namespace std::chrono_literals;
using test::CannedReply;
using test::LoopbackHttpServer;
using test::runTask;
using test::waitUntil;

constexpr qint64 kCap = 64 * 1024;

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The core's check as the profile operations see it: records what it was shown and answers as
// told.
struct FakeValidator {
    enum class Answer { accept, reject, fail, silent };
    Answer answer = Answer::accept;
    QString reason;
    QStringList paths;
    QList<QByteArray> contents;
    QList<mode_t> modes;
    Completer<std::optional<QString>> never;

    ~FakeValidator() {
        // Lets a check that never answered end, so nothing is left suspended.
        if (!never.isCompleted())
            never.complete(QStringLiteral("late"));
    }

    void reset(Answer next = Answer::accept, const QString& why = QString()) {
        answer = next;
        reason = why;
        paths.clear();
        contents.clear();
        modes.clear();
    }

    QCoro::Task<std::optional<QString>> check(QString path) {
        paths << path;
        contents << readAll(path);
        modes << modeOf(path);
        switch (answer) {
            case Answer::accept:
                co_return std::nullopt;
            case Answer::reject:
                co_return reason;
            case Answer::fail:
                throw std::runtime_error(reason.toStdString());
            case Answer::silent:
                co_return co_await never.future();
        }
        co_return std::nullopt;
    }

    ConfigValidator validator() {
        return [this](QString path) { return check(std::move(path)); };
    }
};

struct ProfileFileOpsTest : ::testing::Test {
    test::VirtualScheduler clock;
    test::TempHome home;
    AppPath paths{
        AppDirs{home.file("home"), home.file("tmp"), home.path(), home.path(), home.path()}};
    LoopbackHttpServer server;
    NetworkHttpClient client;
    Request request{client, [] { return PackageInfoExtension::ua(QStringLiteral("1.2.3")); }, 60s,
                    kCap};
    FakeValidator core;

    void SetUp() override {
        setAppPath(&paths);
        ASSERT_TRUE(QDir().mkpath(home.file("tmp")));
    }
    void TearDown() override { setAppPath(nullptr); }

    Profile subscription(const QString& label = QString()) {
        Profile p = Profile::normal(label, server.url("/sub?token=SECRET"));
        p.selectedMap = {{"Proxy", "node-a"}};
        p.overwriteType = OverwriteType::script;
        p.scriptId = 77;
        return p;
    }

    QString storedPath(const Profile& p) const { return paths.getProfilePath(p.id); }

    // What saves left in the temporary folder and in the folder of files being checked.
    QStringList temporaryLeft() const {
        const auto filter = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
        return QDir(home.file("tmp")).entryList(filter) +
               QDir(paths.profileSavesDirPath()).entryList(filter);
    }

    void store(const Profile& p, const QByteArray& bytes) {
        ASSERT_TRUE(QDir().mkpath(paths.profilesPath()));
        QFile f(storedPath(p));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QString failureOf(QCoro::Task<Profile> task, test::VirtualScheduler* time = nullptr) {
        try {
            runTask(std::move(task), time);
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        return QStringLiteral("<succeeded>");
    }
};

TEST_F(ProfileFileOpsTest, UpdateTakesLabelAndUsageFromTheHeadersAndStoresTheCheckedBody) {
    const struct {
        const char* name;
        QString label;
        std::optional<QByteArray> disposition;
        std::optional<QByteArray> userInfo;
        QString expectedLabel;  // "<id>" for the id in decimal
        SubscriptionInfo expectedInfo;
    } cases[] = {
        {"encoded file name",
         "",
         "attachment; filename*=UTF-8''my%20sub.yaml",
         "upload=1; download=2; total=3; expire=4",
         "my sub.yaml",
         {1, 2, 3, 4}},
        {"plain file name, no usage header",
         "",
         "attachment; filename=\"plain.yaml\"",
         std::nullopt,
         "plain.yaml",
         {0, 0, 0, 0}},
        {"both forms: the encoded one wins",
         "",
         "attachment; filename=\"fallback.yaml\"; filename*=UTF-8''%E6%9C%BA%E5%9C%BA.yaml",
         "upload=5; download=6",
         "机场.yaml",
         {5, 6, 0, 0}},
        {"the user's label wins",
         " Work ",
         "attachment; filename=\"server.yaml\"",
         "Upload=5;TOTAL=9",
         "Work",
         {5, 0, 9, 0}},
        {"language tag, figures with a fraction and an exponent",
         "",
         "attachment; filename*=UTF-8'en'tagged.yaml",
         "upload=0; download=1.5E+3; total=1.0738518196224E+14; expire=1744061141.79",
         "tagged.yaml",
         {0, 1500, 107385181962240, 1744061141}},
        {"percent-encoded plain file name",
         "",
         "attachment; filename=\"my%20sub.yaml\"",
         std::nullopt,
         "my sub.yaml",
         {0, 0, 0, 0}},
        {"nothing usable: the id",
         "  ",
         "attachment; filename=\"  \"",
         "upload =7; download= 8",
         "<id>",
         {0, 8, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core.reset();
        const QByteArray body = QByteArray("proxies: []\n# ") + c.name + "\n";
        CannedReply reply{200, {}, body};
        if (c.disposition)
            reply.headers.append({"Content-Disposition", *c.disposition});
        if (c.userInfo)
            reply.headers.append({"subscription-userinfo", *c.userInfo});
        server.answer(reply);

        const Profile before = subscription(c.label);
        const Profile after = runTask(ProfileExtension::update(before, request, core.validator()));

        const QString label =
            c.expectedLabel == "<id>" ? QString::number(before.id) : c.expectedLabel;
        Profile expected = before;
        expected.label = label;
        expected.subscriptionInfo = c.expectedInfo;
        expected.lastUpdateDate = clock.now();
        EXPECT_EQ(after, expected);
        EXPECT_EQ(readAll(storedPath(before)), body);

        ASSERT_EQ(core.paths.size(), 1);
        EXPECT_TRUE(core.paths[0].startsWith(home.file("home/profiles/.saving/") +
                                             QString::number(before.id) + "-"))
            << core.paths[0].toStdString();
        EXPECT_EQ(core.contents[0], body) << "the core checks the downloaded bytes";
        EXPECT_EQ(core.modes[0], 0600u) << "the temporary file is private";
        EXPECT_EQ(temporaryLeft(), QStringList());
    }
}

// A server that sends the usage header twice, as two lines or joined into one with ", ": the
// figures of neither can be trusted.
TEST_F(ProfileFileOpsTest, RepeatedUsageHeaderFailsTheUpdate) {
    const struct {
        const char* name;
        QList<QByteArray> values;
        std::optional<SubscriptionInfo> expected;  // none: the update fails
    } cases[] = {
        {"two headers",
         {"upload=1; download=2; total=3; expire=4", "upload=5; download=6; total=7; expire=8"},
         std::nullopt},
        {"two headers, other keys first", {"total=7", "upload=1; total=3"}, std::nullopt},
        // Joined into one line on the way, as intermediaries may: a key given twice.
        {"two headers joined upstream", {"upload=1; total=3, upload=5; total=7"}, std::nullopt},
        // One header whose own text has a comma, with no key given twice.
        {"one header with a comma",
         {"upload=1; download=2, total=3"},
         SubscriptionInfo{1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core.reset();
        const Profile before = subscription();
        store(before, "old");
        CannedReply reply{200, {}, "proxies: []\n"};
        for (const QByteArray& value : c.values)
            reply.headers.append({"subscription-userinfo", value});
        server.answer(reply);
        if (!c.expected) {
            EXPECT_EQ(failureOf(ProfileExtension::update(before, request, core.validator())),
                      "The header \"subscription-userinfo\" came more than once");
            EXPECT_TRUE(core.paths.isEmpty()) << "nothing is checked or stored";
            EXPECT_EQ(readAll(storedPath(before)), "old");
        } else {
            const Profile after =
                runTask(ProfileExtension::update(before, request, core.validator()));
            EXPECT_EQ(after.subscriptionInfo, c.expected);
        }
    }
}

TEST_F(ProfileFileOpsTest, RejectedProfileKeepsTheStoredFileByteForByte) {
    const QByteArray old("proxies:\n  - {name: a}\n\0\xff\xfe binary tail", 33);
    const struct {
        const char* name;
        FakeValidator::Answer answer;
        QString reason;
    } cases[] = {
        {"rejected", FakeValidator::Answer::reject, "yaml: line 3: did not find expected key"},
        {"check failed", FakeValidator::Answer::fail, "Core channel closed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core.reset(c.answer, c.reason);
        server.answer(CannedReply{200, {}, "proxies: [broken\n"});
        const Profile p = subscription();
        store(p, old);

        EXPECT_EQ(failureOf(ProfileExtension::update(p, request, core.validator())), c.reason);
        EXPECT_EQ(core.contents, QList<QByteArray>{"proxies: [broken\n"});
        EXPECT_EQ(readAll(storedPath(p)), old);
        EXPECT_EQ(temporaryLeft(), QStringList());
    }
}

TEST_F(ProfileFileOpsTest, CoreThatGivesNoVerdictIsAFailure) {
    core.answer = FakeValidator::Answer::silent;
    const Profile p = subscription();
    store(p, "old: true\n");

    EXPECT_EQ(failureOf(ProfileExtension::saveFile(p, "new: true\n", core.validator()), &clock),
              "Core did not acknowledge validateConfig");
    EXPECT_EQ(clock.elapsedMs(), 200000);
    EXPECT_EQ(core.paths.size(), 1);
    EXPECT_EQ(readAll(storedPath(p)), "old: true\n");
    EXPECT_EQ(temporaryLeft(), QStringList());
}

TEST_F(ProfileFileOpsTest, FailedDownloadsWriteNothingAndAskNoCheck) {
    const struct {
        const char* name;
        CannedReply reply;
        QString url;  // empty: the server's
        QString error;
    } cases[] = {
        {"error status",
         CannedReply{404, {}, "gone"},
         {},
         "Network exception, please check your connection and try again"},
        {"oversized body",
         CannedReply{200, {}, QByteArray(kCap + 1, 'x'), true},
         {},
         "The download is larger than 65536 bytes"},
        {"not an http address", CannedReply{}, "ftp://127.0.0.1/sub",
         "Only http and https addresses can be downloaded"},
        {"damaged body",
         [] {
             CannedReply reply;
             reply.raw =
                 "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nproxies: []"
                 "\r\n0\r\n\r\n";
             return reply;
         }(),
         {},
         "The server sent a damaged chunk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.answer(c.reply);
        Profile p = subscription();
        if (!c.url.isEmpty())
            p.url = c.url;
        const QString error = failureOf(ProfileExtension::update(p, request, core.validator()));
        EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
        EXPECT_FALSE(QFile::exists(storedPath(p)));
    }
    EXPECT_TRUE(core.paths.isEmpty());
    EXPECT_EQ(temporaryLeft(), QStringList());
}

TEST_F(ProfileFileOpsTest, SlowServerTimesOutAndWritesNothing) {
    server.answer(
        CannedReply{.status = 200, .headers = {}, .body = {}, .chunked = false, .hang = true});
    const Profile p = subscription();
    store(p, "old: true\n");
    auto task = ProfileExtension::update(p, request, core.validator());
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));

    const QString error = failureOf(std::move(task), &clock);
    EXPECT_TRUE(error.startsWith("No complete answer within 60000 ms")) << error.toStdString();
    EXPECT_FALSE(error.contains("SECRET")) << error.toStdString();
    EXPECT_EQ(clock.elapsedMs(), 60000);
    EXPECT_TRUE(core.paths.isEmpty());
    EXPECT_EQ(readAll(storedPath(p)), "old: true\n");
    EXPECT_EQ(temporaryLeft(), QStringList());
}

TEST_F(ProfileFileOpsTest, CheckAndUpdateAndCopyDownloadsOnlyAMissingSubscription) {
    server.answer(CannedReply{200, {}, "proxies: []\n"});

    Profile local = subscription();
    local.url.clear();
    EXPECT_EQ(runTask(ProfileExtension::checkAndUpdateAndCopy(local, request, core.validator())),
              std::nullopt);
    EXPECT_FALSE(QFile::exists(storedPath(local)));

    const Profile present = subscription();
    store(present, "kept: true\n");
    EXPECT_EQ(runTask(ProfileExtension::checkAndUpdateAndCopy(present, request, core.validator())),
              std::nullopt);
    EXPECT_EQ(readAll(storedPath(present)), "kept: true\n");
    EXPECT_TRUE(server.requests().isEmpty());

    const Profile missing = subscription("Mine");
    const std::optional<Profile> updated =
        runTask(ProfileExtension::checkAndUpdateAndCopy(missing, request, core.validator()));
    ASSERT_TRUE(updated.has_value());
    EXPECT_EQ(updated->lastUpdateDate, clock.now());
    EXPECT_EQ(updated->subscriptionInfo, SubscriptionInfo{});
    EXPECT_EQ(readAll(storedPath(missing)), "proxies: []\n");
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(ProfileFileOpsTest, FileIsCreatedEmptyAndPrivateOnlyWhenMissing) {
    const Profile p = subscription();
    const QString path = ProfileExtension::file(p);
    EXPECT_EQ(path, home.file("home/profiles/") + QString::number(p.id) + ".yaml");
    EXPECT_EQ(readAll(path), QByteArray());
    EXPECT_EQ(modeOf(path), 0600u);

    store(p, "content: 1\n");
    EXPECT_EQ(ProfileExtension::file(p), path);
    EXPECT_EQ(readAll(path), "content: 1\n");
}

TEST_F(ProfileFileOpsTest, SaveReplacesTheStoredFileInOneStep) {
    const Profile p = subscription();
    store(p, "old: true\n");
    ASSERT_EQ(::chmod(QFile::encodeName(storedPath(p)).constData(), 0640), 0);
    // A reader that opened the old file keeps reading it whole: the new content arrives as a
    // new file put in place, never written into the old one.
    QFile reader(storedPath(p));
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));

    runTask(ProfileExtension::saveFile(p, "new: true\n", core.validator()));
    EXPECT_EQ(reader.readAll(), "old: true\n");
    EXPECT_EQ(readAll(storedPath(p)), "new: true\n");
    EXPECT_EQ(modeOf(storedPath(p)), 0640u);
    EXPECT_EQ(temporaryLeft(), QStringList());
}

// A kill while the core checks a download leaves the file being checked in the user's own
// profiles folder, private, never in the shared temporary folder; the next start-up removes it.
TEST_F(ProfileFileOpsTest, AKillDuringASaveLeavesNothingInASharedFolderAndStartUpClearsIt) {
    Profile p = subscription();
    store(p, "old: true\n");
    QProcess victim;
    victim.start(ostrune::test::saveVictim(),
                 {home.file("home"), home.file("tmp"), QString::number(p.id)});
    ASSERT_TRUE(waitUntil([&] { return victim.canReadLine(); }))
        << victim.readAllStandardError().toStdString();
    const QString checking = QString::fromUtf8(victim.readLine()).trimmed().mid(9);
    victim.kill();
    ASSERT_TRUE(victim.waitForFinished(10000));

    EXPECT_TRUE(checking.startsWith(paths.profileSavesDirPath() + "/")) << checking.toStdString();
    EXPECT_EQ(readAll(checking), "proxies: []\n# token=SECRET\n");
    EXPECT_EQ(modeOf(checking), 0600u);
    EXPECT_EQ(QDir(home.file("tmp"))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList());

    ProfileExtension::removeUnfinishedSaves();  // start-up
    EXPECT_FALSE(QFileInfo::exists(paths.profileSavesDirPath()));
    EXPECT_EQ(readAll(storedPath(p)), "old: true\n");
    EXPECT_EQ(QDir(paths.profilesPath())
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList{QString::number(p.id) + ".yaml"});
}

}  // namespace
}  // namespace ostrune
