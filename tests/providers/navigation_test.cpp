// The ten navigation items, completed from the page table, and the navigation state by
// start-up state, profiles, groups, the logs setting and the width.
#include "providers/navigation.h"

#include <gtest/gtest.h>

#include "providers_test_support.h"

using namespace ostrune;

namespace {

using M = NavigationItemMode;

QWidget* buildNothing(QWidget*) {
    return nullptr;
}

TEST(NavigationItemsTest, TenItemsInOrderWithTheirPlacementsAndDescriptions) {
    Navigation bare;
    const QList<NavigationItem> offered = bare.getItems(true, true);
    QList<PageLabel> labels;
    for (const NavigationItem& item : offered)
        labels << item.label;
    EXPECT_EQ(labels,
              (QList<PageLabel>{PageLabel::home, PageLabel::dashboard, PageLabel::proxies,
                                PageLabel::profiles, PageLabel::requests, PageLabel::connections,
                                PageLabel::resources, PageLabel::logs, PageLabel::tools,
                                PageLabel::recommendations}));
    EXPECT_EQ(offered[2].modes, (QList<M>{M::mobile, M::desktop}));
    EXPECT_EQ(offered[4].modes, (QList<M>{M::desktop, M::more}));
    EXPECT_EQ(offered[4].description, QStringLiteral("requestsDesc"));
    EXPECT_EQ(offered[6].modes, (QList<M>{M::more}));
    EXPECT_EQ(offered[6].description, QStringLiteral("resourcesDesc"));
    EXPECT_EQ(offered[7].modes, (QList<M>{M::desktop, M::more}));
    EXPECT_EQ(offered[7].description, QStringLiteral("logsDesc"));
    EXPECT_EQ(offered[0].description, std::nullopt);
    // Without a page table the items carry no icon and no builder.
    EXPECT_FALSE(offered[0].builder);
    EXPECT_EQ(offered[0].icon, IconData{});

    const QList<NavigationItem> withheld = bare.getItems(false, false);
    EXPECT_TRUE(withheld[2].modes.isEmpty());
    EXPECT_TRUE(withheld[7].modes.isEmpty());
    EXPECT_EQ(withheld[7].description, QStringLiteral("logsDesc"));
}

TEST(NavigationItemsTest, AnInstalledPageTableCompletesEveryItem) {
    Navigation withPages;
    QMap<PageLabel, NavigationPage> pages;
    for (const PageLabel label : enumValues<PageLabel>())
        pages.insert(label, NavigationPage{IconData{enumName(label) + "_icon"},
                                           label == PageLabel::dashboard, buildNothing});
    withPages.setPages(pages);
    for (const NavigationItem& item : withPages.getItems(true, false)) {
        SCOPED_TRACE(enumName(item.label).toStdString());
        EXPECT_EQ(item.icon.name, enumName(item.label) + "_icon");
        EXPECT_EQ(item.keep, item.label == PageLabel::dashboard);
        EXPECT_EQ(item.builder, (Callback<QWidget*(QWidget*)>(buildNothing)));
    }
}

}  // namespace
