/*
 * Tests the path of a link from a file-open event through QtLinkSource and LinkManager to the
 * callback that collects the received urls. A link is handed on only when its host is
 * install-config and it carries a url parameter; the scheme makes no difference. Links that are
 * not handed on are still logged, cut down to scheme and host.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileOpenEvent>

#include "log_capture.h"
#include "platform/link_manager.h"
#include "platform/ui/qt_link_source.h"
#include "print.h"
#include "run_task.h"

using namespace ostrune;
using test::runTask;

namespace {

struct DeepLinkTest : ::testing::Test {
    test::LogCapture log;
    std::shared_ptr<QtLinkSource> source = std::make_shared<QtLinkSource>();
    LinkManager manager{source};
    QStringList received;

    void listen() {
        runTask(manager.initAppLinksListen([this](const QString& url) { received.append(url); }));
    }
    // As macOS hands a link over: a file-open event posted to the application.
    void open(const QString& link) {
        // postEvent takes ownership of the event, so it has to be made with new. sendPostedEvents
        // delivers it before open returns, so a test can check the result on the next line.
        QCoreApplication::postEvent(QCoreApplication::instance(), new QFileOpenEvent(QUrl(link)));
        QCoreApplication::sendPostedEvents();
    }
};

// The parameter is decoded after the query is split: %26a%3Db stays inside the url and becomes
// &a=b, where decoding first would have ended the url at the ampersand.
TEST_F(DeepLinkTest, InstallLinksHandTheirDecodedUrlOn) {
    listen();
    open("ostrune://install-config?url=https%3A%2F%2Fsub.example%2Fapi%3Ftoken%3Ds3cret%26a%3Db");
    open("other://install-config/any/path?name=x&url=http://a.example/p");
    open("ostrune://install-config?name=no-url");
    open("ostrune://open-page?url=https://b.example");
    EXPECT_EQ(received,
              (QStringList{"https://sub.example/api?token=s3cret&a=b", "http://a.example/p"}));

    const QStringList lines = log.at(LogLevel::info);
    EXPECT_EQ(lines, (QStringList{"initAppLinksListen", "onAppLink: ostrune://install-config",
                                  "onAppLink: other://install-config",
                                  "onAppLink: ostrune://install-config",
                                  "onAppLink: ostrune://open-page"}))
        << "every link is logged, without its path or query";
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains("s3cret") || line.contains("example")) << line.toStdString();
}

TEST_F(DeepLinkTest, OneSubscriptionAtATimeAndNoneAfterDestroy) {
    listen();
    // The second call replaces the first subscription; if both stayed, the link below would be
    // received twice.
    listen();
    open("ostrune://install-config?url=https://sub.example/1");
    EXPECT_EQ(received, QStringList{"https://sub.example/1"}) << "handled once";

    manager.destroy();
    open("ostrune://install-config?url=https://sub.example/2");
    EXPECT_EQ(received.size(), 1);

    listen();
    open("ostrune://install-config?url=https://sub.example/3");
    EXPECT_EQ(received.last(), "https://sub.example/3");
}

}  // namespace
