/*
 * Checks that openUrl throws std::invalid_argument for other schemes, a missing host and plain
 * text, while checkOpenable accepts http and https whatever the case of the scheme.
 */
#include <gtest/gtest.h>

#include "platform/ui/desktop_url_opener.h"

using namespace ostrune;

namespace {

TEST(UrlOpenerTest, DesktopOpenerRefusesAllButHttpAndHttps) {
    DesktopUrlOpener opener;
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://files.example/a",
                            "smb://host/share", "https://", "not a url"}) {
        EXPECT_THROW(opener.openUrl(QUrl(url)), std::invalid_argument) << url;
    }
    // The accepted addresses go through the check alone, so a test run does not start a browser.
    EXPECT_NO_THROW(UrlOpener::checkOpenable(QUrl("https://ostrune.example/releases")));
    EXPECT_NO_THROW(UrlOpener::checkOpenable(QUrl("HTTP://ostrune.example")));
}

}  // namespace
