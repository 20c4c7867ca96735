// The exit-IP check, the update check and the text download through the real client against
// loopback servers.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <array>

#include "log_capture.h"
#include "loopback_http_server.h"
#include "net/network_http_client.h"
#include "net/request.h"
#include "run_task.h"
#include "virtual_scheduler.h"
#include "wait_until.h"

using namespace ostrune;
using namespace std::chrono_literals;
using test::CannedReply;
using test::LogCapture;
using test::LoopbackHttpServer;
using test::runTask;
using test::waitUntil;

namespace {

// Runs Request on a real NetworkHttpClient, with the service addresses in its settings replaced by
// those of local servers. A test tells the servers what to answer, runs the coroutine to its end
// with runTask, then looks at the result, the requests the servers saw and the log. Sockets work
// in real time, but time limits hang on the virtual clock, so a limit passes when a test moves
// that clock. This is why some tests first wait for network events and then advance the time.
constexpr qint64 kCap = 1000;
const QByteArray kBrowser = kBrowserUserAgent;

CannedReply json(const QByteArray& body, int delayMs = 0) {
    CannedReply reply{200, {{"Content-Type", "application/json"}}, body};
    reply.delayMs = delayMs;
    return reply;
}

// Stands for a server that takes the request but gives no complete answer, so just a cancellation
// or the time limit ends the wait.
CannedReply hang() {
    CannedReply reply;
    reply.hang = true;
    return reply;
}

// The reply shape of each service of the table, in its order.
QByteArray shapeOf(int service, const QByteArray& ip, const QByteArray& country) {
    static const std::pair<const char*, const char*> keys[] = {
        {"ip", "country_code"},   {"ip", "cc"},           {"ip", "country_code"}, {"ip", "cc"},
        {"query", "countryCode"}, {"ip", "country_code"}, {"ip", "country"},
    };
    const auto [ipKey, countryKey] = keys[service];
    return QByteArray("{\"") + ipKey + "\":\"" + ip + "\",\"" + countryKey + "\":\"" + country +
           "\",\"org\":\"AS0 Example\"}";
}

// The seven services of the table, each moved to a loopback server of its own.
struct IpCheckTest : ::testing::Test {
    test::VirtualScheduler clock;
    LogCapture log;
    // Must stay declared before request: members are initialized in this order, and request's
    // initializer calls settings(), which reads the ports of these servers.
    std::array<LoopbackHttpServer, 7> servers;
    NetworkHttpClient client;
    Request request{client, [] { return QStringLiteral("Ostrune/v1.0.0"); }, settings()};

    RequestSettings settings() const {
        RequestSettings s;
        for (int i = 0; i < 7; ++i) {
            // Scheme, host and port are replaced, while the path of the real service stays, so the
            // tests can check which path is asked for.
            QUrl url = s.ipInfoServices[i].url;
            url.setScheme("http");
            url.setHost("127.0.0.1");
            url.setPort(servers[i].port());
            s.ipInfoServices[i].url = url;
        }
        s.ipCheckMaxBytes = kCap;
        return s;
    }

    // Sets a common reply for all servers; a test calls it first and then overrides single
    // servers, since a later answer() replaces the earlier one.
    void answerAll(const CannedReply& reply) {
        for (auto& server : servers)
            server.answer(reply);
    }
    qsizetype requestsSeen() const {
        qsizetype n = 0;
        for (const auto& server : servers)
            n += server.requests().size();
        return n;
    }
};

TEST_F(IpCheckTest, EachServiceIsReadInItsOwnShape) {
    const QString paths[] = {"/", "/", "/json", "/json", "/json", "/geoip", "/json"};
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k + 1);
        // With the other six failing, the result can come from server k alone.
        answerAll(CannedReply{404, {}, "no"});
        // The others' shapes would not read here.
        servers[k].answer(
            json(shapeOf(k, "203.0.113." + QByteArray::number(k), "C" + QByteArray::number(k))));
        const Result<IpInfo> result = runTask(request.checkIp(CancelToken()));
        EXPECT_EQ(result, Result<IpInfo>::success(IpInfo{QStringLiteral("203.0.113.%1").arg(k),
                                                         QStringLiteral("C%1").arg(k)}));
        ASSERT_FALSE(servers[k].requests().isEmpty());
        // Servers keep their requests across the rounds of the loop, so the last one belongs to
        // this round.
        EXPECT_EQ(servers[k].requests().last().target, paths[k].toUtf8());
        EXPECT_EQ(servers[k].requests().last().headers.value("user-agent"), kBrowser);
    }
    // A reply in another service's shape is no good reply.
    answerAll(CannedReply{404, {}, "no"});
    // Service 0 looks for country_code but gets cc, so even a well-formed reply yields no data.
    servers[0].answer(json(shapeOf(1, "203.0.113.9", "XX")));
    EXPECT_EQ(runTask(request.checkIp(CancelToken())), Result<IpInfo>{});
}

TEST_F(IpCheckTest, FastestGoodReplyWinsAndTheOthersAreCancelled) {
    answerAll(hang());
    servers[0].answer(json(shapeOf(0, "198.51.100.1", "AA"), 400));
    servers[4].answer(json(shapeOf(4, "198.51.100.5", "EE")));
    CancelToken token;

    // Virtual time stands still: no time limit can decide this.
    const Result<IpInfo> result = runTask(request.checkIp(token));
    EXPECT_EQ(result, Result<IpInfo>::success(IpInfo{"198.51.100.5", "EE"}));
    // The test never cancels the token itself: the check does so once it has a winner, to stop the
    // requests still open.
    EXPECT_TRUE(token.isCancelled());
    EXPECT_EQ(requestsSeen(), 7);

    // The requests still under way ended, so their time limits are gone and nothing else is
    // counted or logged when the limit would have passed.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingCount() == 0; }));
    // Twice the limit of 10 s, so a limit left behind would fire here and log a warning.
    clock.advance(20s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.at(LogLevel::warning).isEmpty())
        << log.at(LogLevel::warning).join('\n').toStdString();
}

TEST_F(IpCheckTest, AllFailingGivesSuccessWithoutData) {
    // 200 bytes of well-formed JSON, far below the cap, so the nesting depth must be the reason
    // for the refusal.
    QByteArray tooDeep = QByteArray(100, '[') + QByteArray(100, ']');
    QByteArray tooLarge = shapeOf(0, "198.51.100.1", "AA");
    // Inserted right behind the opening brace, the padding keeps the JSON well-formed but alone
    // takes up the 1000 bytes allowed, so the size must be what is logged.
    tooLarge.insert(1, "\"pad\":\"" + QByteArray(kCap, 'x') + "\",");
    // One way to fail per service, in the order of the servers. An empty 204 is logged as info,
    // the rest as warnings.
    const struct {
        CannedReply reply;
        const char* logged;
    } cases[] = {
        {CannedReply{404, {}, "missing"}, "checkIp error The server answered with status 404"},
        {CannedReply{204, {}, {}}, "checkIp data empty"},
        {json("not json"), "checkIp error [json.exception.parse_error"},
        {json(R"({"ip":1,"country_code":"AA"})"), "checkIp error invalid json"},
        {json(tooLarge), "checkIp error The download is larger than 1000 bytes"},
        {json(tooDeep), "checkIp error The reply is nested too deeply"},
        {hang(), "checkIp error No complete answer within 10000 ms"},
    };
    for (int i = 0; i < 7; ++i)
        servers[i].answer(cases[i].reply);

    // A QCoro task starts running when it is created, so the requests go out before anything
    // awaits it.
    QCoro::Task<Result<IpInfo>> check = request.checkIp(CancelToken());
    // The quick failures first; then the time limit of the one left.
    ASSERT_TRUE(waitUntil([&] { return log.lines.size() == 6; }));
    // Passing the clock lets runTask move virtual time. Doing so before the six quick failures are
    // logged could make those run into the limit as well.
    EXPECT_EQ(runTask(std::move(check), &clock), Result<IpInfo>{});
    EXPECT_EQ(clock.elapsedMs(), 10000);

    ASSERT_EQ(log.lines.size(), 7);
    for (const auto& c : cases) {
        // The lines are searched without regard to order, as the replies may arrive in any
        // sequence.
        const bool found = std::any_of(log.lines.begin(), log.lines.end(), [&](const auto& line) {
            return line.text.contains(QString::fromUtf8(c.logged)) &&
                   line.level == (QByteArray(c.logged) == "checkIp data empty" ? LogLevel::info
                                                                               : LogLevel::warning);
        });
        EXPECT_TRUE(found) << c.logged;
    }
}

TEST_F(IpCheckTest, CancelledBeforeAnyGoodReplyGivesCancelled) {
    answerAll(hang());
    CancelToken token;
    QCoro::Task<Result<IpInfo>> check = request.checkIp(token);
    // Waits until all seven servers have their request, so that the cancellation hits requests
    // under way and not ones yet to be sent.
    ASSERT_TRUE(waitUntil([&] { return requestsSeen() == 7; }));
    token.cancel();
    EXPECT_EQ(runTask(std::move(check)), Result<IpInfo>::error("cancelled"));

    // Cancelled before it began: nothing is sent.
    EXPECT_EQ(runTask(request.checkIp(token)), Result<IpInfo>::error("cancelled"));
    // The count has not grown since the first check. A cancellation is no failure of a service
    // either, so no warning is logged.
    EXPECT_EQ(requestsSeen(), 7);
    EXPECT_TRUE(log.at(LogLevel::warning).isEmpty());
}

QByteArray manifestFor(const QByteArray& version) {
    return R"({"project":"ostrune","channel":"stable","version":")" + version +
           R"(","downloads":[{"url":"https://release.ostrune.example/downloads/stable/)" + version +
           R"(/app-macos-arm64.dmg"}],"notes":"fixes"})";
}

struct UpdateCheckTest : ::testing::Test {
    test::VirtualScheduler clock;
    // Declared before request, whose initializer asks this server for its address through
    // settings().
    LoopbackHttpServer server;
    NetworkHttpClient client;
    Request request{client, [] { return QStringLiteral("Ostrune/v2.3.1"); }, settings()};

    RequestSettings settings() const {
        RequestSettings s;
        s.manifest = QUrl(server.url("/latest.json"));
        s.updateCheckMaxBytes = kCap;
        return s;
    }

    std::optional<OstruneRelease> check(const QString& version, const QString& build) {
        return runTask(request.checkForUpdate(version, build));
    }

    // Gives the message of the failed check. A check that succeeds gives a text that matches no
    // expected error, so the comparison fails then too.
    QString failure() {
        try {
            check("2.3.1", "45");
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        return QStringLiteral("<no failure>");
    }
};

TEST_F(UpdateCheckTest, AnnouncesOnlyANewerRelease) {
    // Version parts compare as numbers, so 2.10.0 beats 2.9.9 despite its lower build. The build
    // decides between equal versions: 46 beats 45, while 2.3.0+99 stays older than 2.3.1. A build
    // written as "-46" is announced as "+46".
    const struct {
        QByteArray manifest;
        QString running;
        QString build;
        std::optional<QString> announced;
    } cases[] = {
        {"2.3.1+46", "2.3.1", "45", "2.3.1+46"},   {"2.3.1-46", "2.3.1", "45", "2.3.1+46"},
        {"2.10.0+1", "2.9.9", "99", "2.10.0+1"},   {"2.3.1+45", "2.3.1", "45", std::nullopt},
        {"2.3.1-45", "2.3.1", "45", std::nullopt}, {"2.3.0+99", "2.3.1", "45", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manifest.toStdString());
        server.answer(json(manifestFor(c.manifest)));
        const std::optional<OstruneRelease> release = check(c.running, c.build);
        EXPECT_EQ(release ? std::optional(release->version) : std::nullopt, c.announced);
        if (release) {
            EXPECT_EQ(release->notes, "fixes");
        }
    }
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_EQ(server.requests().last().target, "/latest.json");
    EXPECT_EQ(server.requests().last().headers.value("user-agent"), kBrowser);
}

TEST_F(UpdateCheckTest, FailsOnAnythingButAnOfficialManifest) {
    // Where a manifest is sent, it offers 2.4.0+1, newer than the running 2.3.1, so age is no
    // reason to refuse it. The spaces appended in the last case are legal JSON, which leaves the
    // size as the cause.
    const struct {
        CannedReply reply;
        QString error;
    } cases[] = {
        {CannedReply{204, {}, {}}, "Update manifest is unavailable"},
        {json(QByteArray(manifestFor("2.4.0+1")).replace("ostrune", "other")),
         "Unexpected release identity"},
        {json("<html>"), "Update manifest is not JSON"},
        {json(manifestFor("2.4.0+1") + QByteArray(kCap, ' ')),
         "The download is larger than 1000 bytes"},
    };
    for (const auto& c : cases) {
        server.answer(c.reply);
        EXPECT_TRUE(failure().startsWith(c.error)) << failure().toStdString();
    }
    // Error statuses fail in the client and pass through.
    server.answer(CannedReply{404, {}, "gone"});
    EXPECT_THROW(check("2.3.1", "45"), HttpError);
}

TEST(TextDownloadTest, GivesTheBodyAsTextAndFailuresUnchanged) {
    test::VirtualScheduler clock;
    LogCapture log;
    LoopbackHttpServer server;
    NetworkHttpClient client;
    // Built without settings of its own. The user agent from this callback is the one sent for
    // downloads, unlike the two checks, which send the browser's.
    Request request(client, [] { return QStringLiteral("clash.meta/1.18"); });

    // The bytes are UTF-8 and no header names a charset: e5 90 8d and e5 89 8d are the two Chinese
    // characters, c3 bc is the ü.
    server.answer(CannedReply{200, {}, "name: \xe5\x90\x8d\xe5\x89\x8d \xc3\xbc\n"});
    EXPECT_EQ(runTask(request.getTextResponseForUrl(server.url("/script.js"))),
              QStringLiteral("name: 名前 ü\n"));
    EXPECT_EQ(server.requests().value(0).headers.value("user-agent"), "clash.meta/1.18");

    server.answer(CannedReply{404, {}, "gone"});
    try {
        runTask(request.getTextResponseForUrl(server.url("/script.js")));
        FAIL() << "the download succeeded";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.kind(), HttpError::Kind::badResponse);
        EXPECT_TRUE(QString(error.what()).startsWith("The server answered with status 404"))
            << error.what();
    }
    // The caller gets the failure as an exception, so the download logs nothing itself.
    EXPECT_TRUE(log.lines.isEmpty());
}

}  // namespace
