// A subscription update end to end: loopback server, real client, the core controller and the
// stand-in core checking the downloaded file.

#include <QDir>

#include "common/utils.h"
#include "core_fixture.h"
#include "loopback_http_server.h"
#include "net/network_http_client.h"
#include "net/profile_file_ops.h"
#include "net/request.h"

using namespace ostrune;
using namespace ostrune::test;
using namespace std::chrono_literals;

namespace {

// The marker keeps a file that cannot be opened apart from an empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

struct ProfileUpdateE2E : CoreFixture {
    LoopbackHttpServer server;
    NetworkHttpClient client;
    Request request{client, [] { return PackageInfoExtension::ua(QStringLiteral("1.2.3")); }};

    // The returned function captures the fixture, so it must not outlive the test. It hands the
    // path to the core and passes on the core's message.
    ConfigValidator validator() {
        return [this](QString path) { return controller->validateConfig(std::move(path)); };
    }

    // What saves left in the temporary folder and in the folder of files being checked.
    QStringList temporaryLeft() const {
        // Hidden and System are included so that leftovers with a leading dot or of an unusual
        // kind are not overlooked.
        const auto filter = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
        return QDir(home.file("tmp")).entryList(filter) +
               QDir(paths->profileSavesDirPath()).entryList(filter);
    }

    QStringList validatedPaths() const {
        QStringList out;
        for (const auto& r : requests()) {
            if (r.value("method", "") == "validateConfig")
                out << QString::fromStdString(r["data"].get<std::string>());
        }
        return out;
    }

    // A success yields a marker text, so it cannot pass for an error with an empty message. With a
    // clock given, the run can move time to a limit.
    QString failureOf(QCoro::Task<Profile> task, VirtualScheduler* time = nullptr) {
        try {
            runTask(std::move(task), time);
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        return QStringLiteral("<succeeded>");
    }
};

TEST_F(ProfileUpdateE2E, TheCoreChecksTheDownloadBeforeItReplacesTheStoredFile) {
    startCore();
    const Profile p = Profile::normal(std::nullopt, server.url("/sub?token=t"));
    const QString stored = paths->getProfilePath(p.id);

    // The profile has no label, so it takes the name from the header, where %20 decodes to a
    // space: "Home Sub". The four counters map in order to 1, 2, 30 and 4.
    server.answer(
        CannedReply{200,
                    {{"Subscription-Userinfo", "upload=1; download=2; total=30; expire=4"},
                     {"Content-Disposition", "attachment; filename*=UTF-8''Home%20Sub"}},
                    kCoreConfig});
    const Profile updated = runTask(ProfileExtension::update(p, request, validator()));
    EXPECT_EQ(updated.label, "Home Sub");
    EXPECT_EQ(updated.subscriptionInfo, (SubscriptionInfo{1, 2, 30, 4}));
    EXPECT_EQ(readAll(stored), kCoreConfig);

    // The brace is never closed, so the core's check reports a YAML error and the first download
    // stays in place.
    server.answer(CannedReply{200, {}, "proxies:\n  - {name: a, type: ss\n"});
    const QString error = failureOf(ProfileExtension::update(updated, request, validator()));
    EXPECT_TRUE(error.startsWith("yaml: ")) << error.toStdString();
    EXPECT_EQ(readAll(stored), kCoreConfig);

    const QStringList checked = validatedPaths();
    ASSERT_EQ(checked.size(), 2);
    // Both checks were given a file in the saves folder and not the stored one, so a rejected
    // download never touched it.
    for (const QString& path : checked)
        EXPECT_TRUE(path.startsWith(paths->profileSavesDirPath() + "/")) << path.toStdString();
    EXPECT_EQ(temporaryLeft(), QStringList());
}

TEST_F(ProfileUpdateE2E, CoreThatDoesNotAnswerLeavesTheStoredFile) {
    startCore({{"methods", {{"validateConfig", {{"behavior", "silent"}}}}}});
    const Profile p = Profile::normal(QStringLiteral("Mine"), server.url("/sub"));
    writeFile("profiles/" + QString::number(p.id) + ".yaml", "old: true\n");
    server.answer(CannedReply{200, {}, "proxies: [unchecked]\n"});

    auto task = ProfileExtension::update(p, request, validator());
    // The clock may move only once the core has the request. Earlier, the time could run out on
    // the download instead.
    ASSERT_TRUE(waitUntil([&] { return !validatedPaths().isEmpty(); }));
    // The core's silence counts as a failure, not as approval: the old content stays and the
    // download is removed.
    EXPECT_EQ(failureOf(std::move(task), &clock), "Core did not acknowledge validateConfig");
    EXPECT_EQ(readAll(paths->getProfilePath(p.id)), "old: true\n");
    EXPECT_EQ(temporaryLeft(), QStringList());
}

}  // namespace
