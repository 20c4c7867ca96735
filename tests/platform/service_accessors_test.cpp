/*
 * Walks five global service accessors through their life: each throws before installation, then
 * returns the very object that was set. The setters take plain pointers to locals of the test, so
 * all five are cleared at the end.
 */
#include <gtest/gtest.h>

#include "fake_file_dialogs.h"
#include "fake_url_opener.h"
#include "platform/auto_launch.h"
#include "platform/link_manager.h"
#include "platform/picker.h"
#include "platform/url_opener.h"
#include "platform/wifi_ssid_manager.h"

using namespace ostrune;

namespace {

// Each service is the one the host installed, and using one before it was installed fails
// instead of making a default on the side.
TEST(ServiceAccessorsTest, EachGivesWhatWasInstalled) {
    // These checks rely on no earlier test in the same process having left a service installed.
    EXPECT_THROW(wifiSsidManager(), std::logic_error);
    EXPECT_THROW(autoLaunch(), std::logic_error);
    EXPECT_THROW(linkManager(), std::logic_error);
    EXPECT_THROW(picker(), std::logic_error);
    EXPECT_THROW(urlOpener(), std::logic_error);

    WifiSsidManager wifi(nullptr);
    AutoLaunch launch(nullptr);
    LinkManager links(nullptr);
    Picker files(std::make_shared<test::FakeFileDialogs>(), nullptr);
    test::FakeUrlOpener opener;
    setWifiSsidManager(&wifi);
    setAutoLaunch(&launch);
    setLinkManager(&links);
    setPicker(&files);
    setUrlOpener(&opener);
    // Comparing addresses shows that the accessor returns a reference to the installed object and
    // not to a copy.
    EXPECT_EQ(&wifiSsidManager(), &wifi);
    EXPECT_EQ(&autoLaunch(), &launch);
    EXPECT_EQ(&linkManager(), &links);
    EXPECT_EQ(&picker(), &files);
    EXPECT_EQ(&urlOpener(), &opener);

    setWifiSsidManager(nullptr);
    setAutoLaunch(nullptr);
    setLinkManager(nullptr);
    setPicker(nullptr);
    setUrlOpener(nullptr);
    // Setting null brings back the state before installation, so the accessor throws again.
    EXPECT_THROW(picker(), std::logic_error);
}

}  // namespace
