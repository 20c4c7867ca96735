// Downloads through the real client against a loopback server.

#include "net/request.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>

#include "common/common_print.h"
#include "common/utils.h"
#include "loopback_http_server.h"
#include "net/network_http_client.h"
#include "run_task.h"
#include "virtual_scheduler.h"
#include "wait_until.h"

using namespace ostrune;
using namespace std::chrono_literals;
using test::CannedReply;
using test::LoopbackHttpServer;
using test::runTask;
using test::waitUntil;

namespace {

constexpr qint64 kCap = 1000;

struct RequestTest : ::testing::Test {
    test::VirtualScheduler clock;
    LoopbackHttpServer server;
    NetworkHttpClient client;
    QString userAgent = PackageInfoExtension::ua(QStringLiteral("1.2.3"));
    Request request{client, [this] { return userAgent; }, 60s, kCap};
    QStringList logLines;

    void SetUp() override {
        commonPrint().setConsole([this](const QString& line) { logLines << line; });
    }
    void TearDown() override { commonPrint().setConsole({}); }

    // Real sockets, virtual time standing still: no time limit can fire.
    HttpResponse fetch(const QString& url) { return runTask(request.getFileResponseForUrl(url)); }

    HttpError fetchError(const QString& url) {
        try {
            fetch(url);
        } catch (const HttpError& error) {
            return error;
        }
        ADD_FAILURE() << "the download of " << url.toStdString() << " succeeded";
        return HttpError(HttpError::Kind::unknown, {});
    }
};

TEST_F(RequestTest, GivesBodyAndHeadersAndSendsTheUserAgentOfTheMoment) {
    server.answer(CannedReply{200,
                              {{"Subscription-Userinfo", "upload=1; download=2"},
                               {"Content-Disposition", "attachment; filename=\"a.yaml\""}},
                              "proxies: []\n"});
    const HttpResponse response = fetch(server.url("/sub?token=abc&x=1"));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "proxies: []\n");
    EXPECT_EQ(response.header("subscription-userinfo"), QStringLiteral("upload=1; download=2"));
    EXPECT_EQ(response.header("CONTENT-DISPOSITION"),
              QStringLiteral("attachment; filename=\"a.yaml\""));
    EXPECT_EQ(response.header("etag"), std::nullopt);

    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].target, "/sub?token=abc&x=1");
    EXPECT_EQ(server.requests()[0].headers.value("user-agent"),
              "Ostrune/v1.2.3 vivod-ivodo Platform/macos");

    userAgent = QStringLiteral("clash.meta/1.18");
    fetch(server.url("/sub"));
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[1].headers.value("user-agent"), "clash.meta/1.18");
}

TEST_F(RequestTest, ErrorStatusesBecomeTheNetworkExceptionText) {
    const struct {
        int status;
        QList<QPair<QByteArray, QByteArray>> headers;
    } cases[] = {{404, {}}, {500, {}}, {302, {}}, {403, {{"Content-Type", "text/plain"}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        logLines.clear();
        server.answer(CannedReply{c.status, c.headers, "denied"});
        const HttpError error = fetchError(server.url("/sub?token=SECRET"));
        EXPECT_EQ(error.kind(), HttpError::Kind::badResponse);
        EXPECT_EQ(error.status(), c.status);
        EXPECT_STREQ(error.what(), "Network exception, please check your connection and try again");
        ASSERT_EQ(logLines.size(), 1);
        EXPECT_TRUE(logLines[0].contains("getFileResponseForUrl error "))
            << logLines[0].toStdString();
        EXPECT_TRUE(logLines[0].contains(QString::number(c.status)));
        EXPECT_FALSE(logLines[0].contains("SECRET")) << logLines[0].toStdString();
    }
}

TEST_F(RequestTest, RefusesAddressesThatAreNotHttpWithoutSendingAnything) {
    const QString port = QString::number(server.port());
    const QString urls[] = {
        "ftp://127.0.0.1:" + port + "/sub", "file:///etc/passwd", "javascript:alert(1)",     "",
        "127.0.0.1:" + port + "/sub",       "http:///sub",        "http://exa mple.com/sub",
    };
    for (const QString& url : urls) {
        SCOPED_TRACE(url.toStdString());
        const HttpError error = fetchError(url);
        EXPECT_EQ(error.kind(), HttpError::Kind::badUrl) << error.what();
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(RequestTest, SlowServerTimesOutAfterTheLimitOnTheScheduler) {
    server.answer(
        CannedReply{.status = 200, .headers = {}, .body = {}, .chunked = false, .hang = true});
    QCoro::Task<HttpResponse> task = request.getFileResponseForUrl(server.url("/sub"));
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));

    clock.advance(60s - 1ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(task.isReady()) << "gave up before the limit";

    try {
        runTask(std::move(task), &clock);
        FAIL() << "the download succeeded";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.kind(), HttpError::Kind::timeout);
        EXPECT_TRUE(QString(error.what()).contains("60000 ms")) << error.what();
    }
    EXPECT_EQ(clock.elapsedMs(), 60000);
}

TEST_F(RequestTest, RequestStillRunningWhenTheClientGoesEndsAsCancelled) {
    server.answer(
        CannedReply{.status = 200, .headers = {}, .body = {}, .chunked = false, .hang = true});
    auto shortLived = std::make_unique<NetworkHttpClient>();
    Request service(*shortLived, [] { return QStringLiteral("ua"); });
    QCoro::Task<HttpResponse> task = service.getFileResponseForUrl(server.url("/sub"));
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));

    shortLived.reset();
    ASSERT_TRUE(waitUntil([&] { return task.isReady(); }, 1s)) << "the download hangs on";
    try {
        runTask(std::move(task));
        FAIL() << "the download succeeded";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.kind(), HttpError::Kind::cancelled) << error.what();
    }
}

TEST_F(RequestTest, RefusesBodiesOverTheSizeCap) {
    const struct {
        const char* name;
        qsizetype size;
        bool chunked;
        bool accepted;
    } cases[] = {
        {"announced length over the cap", kCap + 1, false, false},
        {"chunked, one byte over", kCap + 1, true, false},
        {"chunked, far over", 5 * 1024 * 1024, true, false},
        {"exactly the cap", kCap, false, true},
        {"chunked, exactly the cap", kCap, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray body(c.size, 'x');
        server.answer(CannedReply{200, {}, body, c.chunked});
        if (c.accepted) {
            EXPECT_EQ(fetch(server.url("/sub")).body, body);
            continue;
        }
        const HttpError error = fetchError(server.url("/sub"));
        EXPECT_EQ(error.kind(), HttpError::Kind::tooLarge) << error.what();
        EXPECT_TRUE(QString(error.what()).contains("larger than 1000 bytes")) << error.what();
    }
}

TEST_F(RequestTest, ConnectionFailuresPassThroughWithoutTheSecretsOfTheUrl) {
    quint16 closedPort = 0;
    {
        LoopbackHttpServer gone;
        closedPort = gone.port();
    }
    const QString url =
        QStringLiteral("http://user:secretpw@127.0.0.1:%1/sub?token=SECRET").arg(closedPort);
    const HttpError error = fetchError(url);
    EXPECT_EQ(error.kind(), HttpError::Kind::connection) << error.what();
    const QString text = QString::fromUtf8(error.what());
    EXPECT_TRUE(text.contains(QStringLiteral("http://127.0.0.1:%1").arg(closedPort)))
        << text.toStdString();
    for (const QString& shown : QStringList{text, logLines.join('\n')}) {
        EXPECT_FALSE(shown.contains("SECRET")) << shown.toStdString();
        EXPECT_FALSE(shown.contains("secretpw")) << shown.toStdString();
        EXPECT_FALSE(shown.contains("/sub")) << shown.toStdString();
    }
}

TEST_F(RequestTest, UntrustedCertificateFailsTheRequest) {
    LoopbackHttpServer tls(LoopbackHttpServer::Mode::tls);
    tls.answer(CannedReply{200, {}, "proxies: []\n"});
    const HttpError error = fetchError(tls.url("/sub"));
    EXPECT_EQ(error.kind(), HttpError::Kind::badCertificate) << error.what();
    EXPECT_TRUE(tls.requests().isEmpty());
}

TEST_F(RequestTest, FollowsRedirectsOnlyToHttpAddresses) {
    server.setHandler([](const test::SeenRequest& seen) {
        if (seen.target == "/old")
            return CannedReply{302, {{"Location", "/new"}}, {}};
        if (seen.target == "/elsewhere")
            return CannedReply{302, {{"Location", "file:///etc/passwd"}}, {}};
        return CannedReply{200, {}, "moved: true\n"};
    });
    EXPECT_EQ(fetch(server.url("/old")).body, "moved: true\n");

    ASSERT_EQ(server.requests().size(), 2);

    // Not followed: the redirect itself is the answer, and it is no success.
    const HttpError error = fetchError(server.url("/elsewhere"));
    EXPECT_EQ(error.kind(), HttpError::Kind::badResponse) << error.what();
    EXPECT_EQ(error.status(), 302);
    EXPECT_EQ(server.requests().size(), 3);
}

// "proxies: []\nrules: [MATCH,DIRECT]\nmode: rule\n", gzipped.
const char* kZipped =
    "H4sIAAAAAAACAysoyq/ITC22UoiO5SoqzQGzfB1DnD10XDyDXJ1DYrly81NSrRRAclwAWivcxi0AAAA=";

// A damaged body is an error with its reason, never a success with part of the body.
TEST_F(RequestTest, DamagedBodiesFailWithTheirReason) {
    const QByteArray zipped = QByteArray::fromBase64(kZipped);
    const QByteArray half = zipped.left(zipped.size() / 2);
    const struct {
        const char* name;
        QByteArray raw;
        const char* reason;
    } cases[] = {
        {"gzip cut short",
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
             QByteArray::number(half.size()) + "\r\n\r\n" + half,
         "The compressed download ends early"},
        {"chunk size that is no number",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n",
         "damaged or absurd chunk size"},
        {"absurd chunk size",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\nhello\r\n",
         "damaged or absurd chunk size"},
        {"bad chunk after data",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: "
         "chunked\r\n\r\n5\r\nhello\r\nxyz\r\nworld\r\n0\r\n\r\n",
         "damaged or absurd chunk size: xyz"},
        {"two different lengths",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 11\r\n\r\nhello world",
         "conflicting Content-Length headers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CannedReply reply;
        reply.raw = c.raw;
        server.answer(reply);
        const HttpError error = fetchError(server.url("/sub?token=SECRET"));
        EXPECT_EQ(error.kind(), HttpError::Kind::badBody) << error.what();
        const QString text = QString::fromUtf8(error.what());
        EXPECT_TRUE(text.contains(c.reason)) << error.what();
        EXPECT_TRUE(text.endsWith(QStringLiteral("(http://127.0.0.1:%1)").arg(server.port())))
            << error.what();
    }
}

TEST_F(RequestTest, GzipBodiesArriveDecompressed) {
    CannedReply reply;
    reply.raw = "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n";
    const QByteArray zipped = QByteArray::fromBase64(kZipped);
    *reply.raw += QByteArray::number(zipped.size(), 16) + "\r\n" + zipped + "\r\n0\r\n\r\n";
    server.answer(reply);
    EXPECT_EQ(fetch(server.url("/sub")).body, "proxies: []\nrules: [MATCH,DIRECT]\nmode: rule\n");
    EXPECT_EQ(server.requests()[0].headers.value("accept-encoding"), "gzip, deflate");
}

TEST_F(RequestTest, ARedirectLoopSaysSo) {
    server.setHandler([](const test::SeenRequest&) {
        return CannedReply{302, {{"Location", "/again"}}, {}};
    });
    const HttpError error = fetchError(server.url("/sub"));
    EXPECT_TRUE(QString(error.what()).contains("too many redirects")) << error.what();
    EXPECT_EQ(server.requests().size(), 11);
}

// An endless body ends at the cap; what it costs in memory is measured by bench_download_cap.
TEST_F(RequestTest, AnEndlessBodyStopsAtTheCap) {
    CannedReply reply;
    reply.endless = true;
    server.answer(reply);
    const HttpError error = fetchError(server.url("/sub"));
    EXPECT_EQ(error.kind(), HttpError::Kind::tooLarge) << error.what();
}

// A header that came twice stays twice, so reading it is refused.
TEST_F(RequestTest, RepeatedHeadersStayRepeated) {
    server.answer(CannedReply{
        200,
        {{"subscription-userinfo", "upload=1"}, {"Subscription-Userinfo", "upload=999"}},
        "proxies: []\n"});
    const HttpResponse response = fetch(server.url("/sub"));
    EXPECT_THROW(response.header("subscription-userinfo"), HttpError);
}

TEST(HttpResponseTest, HeaderIsFoundInAnyCaseAndRefusedWhenRepeated) {
    HttpResponse response;
    response.headers = {{"Content-Disposition", "attachment; filename=\"a.yaml\""},
                        {"subscription-userinfo", "upload=1"},
                        {"Subscription-UserInfo", "upload=2"},
                        {"X-Name", "\xe6\x96\x87.yaml"}};
    EXPECT_EQ(response.header("content-disposition"),
              QStringLiteral("attachment; filename=\"a.yaml\""));
    EXPECT_EQ(response.header("x-name"), QStringLiteral("文.yaml"));
    EXPECT_EQ(response.header("etag"), std::nullopt);
    try {
        response.header("subscription-userinfo");
        FAIL() << "a repeated header was read";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.kind(), HttpError::Kind::badHeader);
    }
}

TEST(HttpUrlTest, RedactKeepsOnlySchemeHostAndPort) {
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {"Error transferring https://sub.example/api/v1?token=abc - server replied: Not Found",
         "Error transferring https://sub.example - server replied: Not Found"},
        {"http://user:pw@127.0.0.1:8080/x?t=1", "http://127.0.0.1:8080"},
        {"see HTTPS://Sub.Example/a and ftp://f.example/b.",
         "see https://sub.example and ftp://f.example"},
        {"Connection refused", "Connection refused"},
        {"Host sub.example not found", "Host sub.example not found"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HttpUrl::redact(c.text), c.expected) << c.text.toStdString();
    EXPECT_EQ(HttpUrl::safeText(QUrl("https://a:b@[::1]:9/p#f")), "https://[::1]:9");
}

}  // namespace
