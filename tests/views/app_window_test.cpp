// The window fixture the screens' tests stand on, walked as a person would: a profile imported
// through the picker, every page reached from the rail, the bottom bar in a narrow window.
#include <gtest/gtest.h>

#include "app_window.h"
#include "providers/profile_state.h"

namespace ostrune::test {
namespace {

// Mounts the real window, imports this profile through the picker and reads the result back from
// the root container's providers, then clicks through the navigation at two widths. Each test
// starts with mountAt, because providers and widgets are read from the mounted window. The group
// names in this text are the ones the first test looks for, so the two must change together.
constexpr char kProfile[] = R"(mixed-port: 7890
proxies:
  - {name: "Tokyo 01", type: ss, server: 127.0.0.1, port: 8001, cipher: aes-128-gcm, password: a}
  - {name: "Osaka 02", type: ss, server: 127.0.0.1, port: 8002, cipher: aes-128-gcm, password: b}
proxy-groups:
  - {name: "Proxy", type: select, proxies: ["Tokyo 01", "Osaka 02"]}
  - {name: "Auto", type: url-test, proxies: ["Tokyo 01", "Osaka 02"], url: "http://127.0.0.1:9/"}
rules:
  - MATCH,Proxy
)";

using AppWindowTest = AppWindowFixture;

TEST_F(AppWindowTest, AnImportedProfileBringsTheCoresGroups) {
    ASSERT_TRUE(mountAt(QSize(1000, 700)));
    ASSERT_TRUE(importProfile(kProfile, QStringLiteral("mine.yaml")));
    // The names are searched with contains, so neither their order nor further groups in the list
    // can fail the test.
    QStringList names;
    for (const Group& group : rootContainer().read(groupsProvider))
        names << group.name;
    EXPECT_TRUE(names.contains(QStringLiteral("Proxy"))) << names.join(", ").toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Auto"))) << names.join(", ").toStdString();
    const std::optional<Profile> current = rootContainer().read(currentProfileProvider);
    ASSERT_TRUE(current.has_value());
    EXPECT_EQ(current->label, QStringLiteral("mine.yaml"));
    EXPECT_EQ(fileDialogs->calls.size(), 1);
}

TEST_F(AppWindowTest, TheRailReachesEveryPageAndANarrowWindowTheBottomBar) {
    ASSERT_TRUE(mountAt(QSize(1000, 700)));
    EXPECT_TRUE(find<AppNavigationRail>());
    EXPECT_FALSE(find<HomeNavigationBar>());
    const NavigationState wide = rootContainer().read(navigationStateProvider);
    // With a single item the walk below could not change the page, so the test stops here.
    ASSERT_GE(wide.navigationItems.size(), 2);
    // Backwards, so that every click changes the page.
    for (qsizetype i = wide.navigationItems.size() - 1; i >= 0; --i) {
        const PageLabel label = wide.navigationItems[i].label;
        SCOPED_TRACE(enumName(label).toStdString());
        EXPECT_TRUE(goTo(label));
        EXPECT_TRUE(find<QWidget>(enumName(label))) << "the page is not in view";
    }
    const QImage railShot = shot(QStringLiteral("window_1000_rail"));
    // The image is measured in device pixels: at a ratio of 2 it is 2000 by 1400, which divides to
    // 1000 by 700.
    EXPECT_EQ(railShot.size() / railShot.devicePixelRatio(), QSize(1000, 700));

    resize(QSize(500, 700));
    EXPECT_TRUE(find<HomeNavigationBar>());
    EXPECT_FALSE(find<AppNavigationRail>());
    // Read again after the resize, as wide is a copy taken before it.
    const NavigationState narrow = rootContainer().read(navigationStateProvider);
    ASSERT_EQ(narrow.viewMode, ViewMode::mobile);
    // The wide walk ended on the first item, so the last comes first here.
    const PageLabel last = narrow.navigationItems.last().label;
    EXPECT_TRUE(goTo(last));
    EXPECT_TRUE(goTo(narrow.navigationItems.first().label));
    shot(QStringLiteral("window_500_bottom_bar"));
}

}  // namespace
}  // namespace ostrune::test
