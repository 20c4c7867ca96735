// Switching the proxy on and off from the dashboard's start button, through the X server: the
// configuration file and the core's listeners follow, the run time counts, the speed card shows
// the core's traffic, and switching off leaves the core running.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "common/app_path.h"
#include "models/traffic.h"
#include "path_fixture.h"
#include "providers/derived.h"
#include "providers/runtime.h"
#include "theme/tooltip_text.h"
#include "views/dashboard/start_button.h"
#include "views/dashboard/widgets/network_speed.h"

namespace ostrune::test {
namespace {

using DashboardStartPath = PathFixture;

// Each switch is checked on both sides: the journal shows what the core was asked, and the
// provider and the button show what the program made of it. The counts are noted just before each
// click, so calls made while mounting or importing do not pass for its effect.
TEST_F(DashboardStartPath, OnWritesTheConfigurationStartsTheListenersCountsAndOffStopsThem) {
    Steps steps(QStringLiteral("dashboard_start"));
    nlohmann::ordered_json script;
    // The same two numbers, 2048 up and 3145728 down, build the expected text of the speed card
    // below.
    script["traffic"] = {{"up", 2048}, {"down", 3 * 1024 * 1024}};
    coreFiles.setScript(script);
    ASSERT_TRUE(mountAt(kWide));
    ASSERT_TRUE(importProfile(kPathProfile));
    ASSERT_TRUE(railTo(PageLabel::dashboard));
    StartButton* button = nullptr;
    ASSERT_TRUE(waitFor("see the start button", [&] { return (button = find<StartButton>()); }));
    shot(steps, QStringLiteral("stopped"));

    const QString configFile = appPath().configFilePath();
    const QDateTime writtenBefore = QFileInfo(configFile).lastModified();
    const int setups = journalCount("setupConfig");
    const int listens = journalCount("startListener");
    click(button);
    ASSERT_TRUE(waitFor("the listeners start", [&] {
        return journalCount("startListener") > listens && rootContainer().read(isStartProvider);
    }));
    EXPECT_GT(journalCount("setupConfig"), setups) << "the start applies the configuration";
    // Made after the start, because a QFileInfo can keep the attributes it read earlier.
    const QFileInfo written(configFile);
    EXPECT_TRUE(written.exists());
    EXPECT_GT(written.lastModified(), writtenBefore) << "config.yaml is written for the start";
    ASSERT_TRUE(waitFor("the button shows a run time", [&] { return button->isStarted(); }));

    // Any change from this text counts as the time running, so the check does not depend on the
    // label's format.
    const QString first = button->labelText();
    EXPECT_TRUE(waitFor(
        "the run time counts", [&] { return button->labelText() != first; }, 5000))
        << first.toStdString();
    auto* speed = find<NetworkSpeed>();
    ASSERT_NE(speed, nullptr);
    // Formatted by the program's own speedText(), so this tests that the core's numbers reach the
    // card, not how they are written.
    const QString expected = TrafficExt::speedText(Traffic{2048, 3 * 1024 * 1024});
    EXPECT_TRUE(waitFor(
        "the speed card shows the traffic",
        [&] { return speed->speedLabel()->element().data == expected; }, 5000))
        << speed->speedLabel()->element().data.toStdString() << " / " << expected.toStdString();
    shot(steps, QStringLiteral("running"));

    const int stops = journalCount("stopListener");
    click(button);
    ASSERT_TRUE(waitFor("the listeners stop", [&] {
        return journalCount("stopListener") > stops && !rootContainer().read(isStartProvider);
    }));
    // The state alone is not enough: the button must also be back at its smallest width, so that
    // the picture shows it at rest.
    ASSERT_TRUE(waitFor("the button shows stopped", [&] {
        return !button->isStarted() && button->width() == StartButton::kMinWidth;
    }));
    EXPECT_EQ(rootContainer().read(coreStatusProvider), CoreStatus::connected)
        << "the core keeps running";
    // Compared with zero and not with an earlier count, so a shutdown at any point recorded in the
    // journal would fail here.
    EXPECT_EQ(journalCount("shutdown"), 0);
    shot(steps, QStringLiteral("stopped_again"));
}

}  // namespace
}  // namespace ostrune::test
