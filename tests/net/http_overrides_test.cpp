// The process-wide proxy choice, alone in its program since it installs itself for the process.

#include "net/quellix_http_overrides.h"

#include <gtest/gtest.h>

#include <QNetworkProxy>

#include "log_capture.h"
#include "loopback_http_server.h"
#include "net/network_http_client.h"
#include "run_task.h"
#include "virtual_scheduler.h"

using namespace ostrune;
using test::CannedReply;
using test::LogCapture;
using test::LoopbackHttpServer;
using test::runTask;

namespace {

// Checks which requests go through the local proxy port and which go out directly. The route is
// static state in QuellixHttpOverrides, set with setRoute, and the tests approach it from three
// sides: the choice as a string for a URL, the Qt proxy factory's answer to a query, and real
// requests to two loopback servers. A route outlives the test that set it, so the fixture's
// destructor puts back the default one.
struct HttpOverridesTest : ::testing::Test {
    LogCapture log;
    ~HttpOverridesTest() override { QuellixHttpOverrides::setRoute({}); }
};

TEST_F(HttpOverridesTest, ChoosesTheMixedPortOnlyWhileStartedAndNotSuspended) {
    const QString proxy = QStringLiteral("PROXY localhost:7890");
    const struct {
        const char* url;
        bool started;
        bool suspended;
        QString expected;
    } cases[] = {
        {"https://sub.example/api?token=SECRET", true, false, proxy},
        {"https://sub.example/api?token=SECRET", true, true, "DIRECT"},
        {"https://sub.example/api?token=SECRET", false, false, "DIRECT"},
        {"https://sub.example/api?token=SECRET", false, true, "DIRECT"},
        {"http://127.0.0.1:9090/version", true, false, "DIRECT"},
        {"http://localhost:9090/version", true, false, proxy},
        {"http://127.0.0.2/", true, false, proxy},
        {"http://localhost:9090/version", false, false, "DIRECT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.url << " started " << c.started << " suspended " << c.suspended);
        QuellixHttpOverrides::setRoute({c.started, c.suspended, 7890});
        EXPECT_EQ(QuellixHttpOverrides::handleFindProxy(QUrl(c.url)), c.expected);
    }
    // Relies on one info line per lookup, so index 0 is the first case and index 2 the third,
    // which is not started. value() gives an empty string for a missing line, so the check fails
    // without reading out of range.
    const QStringList lines = log.at(LogLevel::info);
    EXPECT_EQ(lines.value(0), "find https://sub.example proxy: true");
    EXPECT_EQ(lines.value(2), "find https://sub.example proxy: false");
    // The log may name scheme and host, but neither the path nor the token in the query.
    EXPECT_FALSE(lines.join('\n').contains("SECRET"));
    EXPECT_FALSE(lines.join('\n').contains("/api"));
}

TEST_F(HttpOverridesTest, OnlyHttpRequestsAreRouted) {
    QuellixHttpOverrides::setRoute({true, false, 7890});
    QuellixHttpOverrides factory;
    const QList<QNetworkProxy> http =
        factory.queryProxy(QNetworkProxyQuery(QUrl("https://sub.example/x")));
    ASSERT_EQ(http.size(), 1);
    EXPECT_EQ(http[0].type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(http[0].hostName(), "localhost");
    EXPECT_EQ(http[0].port(), 7890);

    // A listening socket or a plain connection never goes through the core.
    for (const QNetworkProxyQuery& query :
         {QNetworkProxyQuery(quint16(0), QString(), QNetworkProxyQuery::TcpServer),
          QNetworkProxyQuery(QStringLiteral("sub.example"), 443, QString(),
                             QNetworkProxyQuery::TcpSocket)}) {
        const QList<QNetworkProxy> plain = factory.queryProxy(query);
        ASSERT_EQ(plain.size(), 1);
        EXPECT_EQ(plain[0].type(), QNetworkProxy::NoProxy);
    }
}

TEST_F(HttpOverridesTest, RequestsOfEveryClientFollowTheChoice) {
    installHttpOverrides();
    test::VirtualScheduler clock;
    LoopbackHttpServer origin;
    LoopbackHttpServer proxy;
    origin.answer(CannedReply{200, {}, "from the origin"});
    proxy.answer(CannedReply{200, {}, "through the proxy"});
    NetworkHttpClient client;
    const auto get = [&](const QString& url) {
        return runTask(client.get(QUrl(url), HttpRequestOptions{.userAgent = "test"})).body;
    };
    // Not a loopback address to Qt, which never asks about those, yet it reaches the origin.
    const QString elsewhere =
        QStringLiteral("http://0.0.0.0:%1/ip?token=SECRET").arg(origin.port());

    QuellixHttpOverrides::setRoute({true, false, proxy.port()});
    EXPECT_EQ(get(elsewhere), "through the proxy");
    ASSERT_EQ(proxy.requests().size(), 1);
    // An HTTP proxy is sent the whole URL as target, while the origin, asked directly, sees just
    // path and query, as checked at the end.
    EXPECT_EQ(proxy.requests()[0].target, elsewhere.toUtf8());

    EXPECT_EQ(get(origin.url("/direct")), "from the origin");

    QuellixHttpOverrides::setRoute({true, true, proxy.port()});
    EXPECT_EQ(get(elsewhere), "from the origin");
    QuellixHttpOverrides::setRoute({false, false, proxy.port()});
    EXPECT_EQ(get(elsewhere), "from the origin");

    // Still one: neither the suspended nor the stopped route reached the proxy. The origin's three
    // are /direct and one for each of those routes.
    EXPECT_EQ(proxy.requests().size(), 1);
    ASSERT_EQ(origin.requests().size(), 3);
    EXPECT_EQ(origin.requests()[0].target, "/direct");
    EXPECT_EQ(origin.requests()[1].target, "/ip?token=SECRET");
}

}  // namespace
