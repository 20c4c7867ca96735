/*
 * Checks how ThemeManager turns the text scale setting and the surrounding theme into what its
 * page sees: a scaled AppTheme, view data, and the shared current CommonTheme and Measure. The
 * fixture puts a theme scope on root, places a manager with a page under it, and feeds the setting
 * through a container. A changed setting takes effect at the next build, while a changed outer
 * scope reaches the page without one. The last test checks that text cut by its parent gets a
 * tooltip.
 */
#include "theme/theme_manager.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

#include "providers/settings.h"
#include "rx/rx.h"
#include "theme/app_theme.h"
#include "theme/common_theme.h"
#include "theme/measure.h"
#include "theme/tooltip_text.h"

using namespace ostrune;

namespace {

TEST(ThemeManagerScale, FactorIsTheEnabledUserScaleOrThePlatformsHeldToRange) {
    struct Case {
        TextScale textScale;
        double platform;
        double factor;
    };
    // An enabled user scale replaces the platform's instead of multiplying it, so 1.2 on a
    // platform at 2.0 stays 1.2. Either one is then held between 0.8 and 1.4.
    const Case cases[] = {
        {{false, 1.0}, 2.0, 1.4},
        {{false, 1.2}, 1.0, 1.0},  // the user's scale counts only when
                                   // enabled
        {{false, 1.0}, 0.5, 0.8},
        {{true, 0.5}, 1.0, 0.8},
        {{true, 1.2}, 2.0, 1.2},
        {{true, 3.0}, 1.0, 1.4},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ThemeManager::textScaleFactorFor(c.textScale, c.platform), c.factor)
            << c.textScale.enable << " " << c.textScale.scale << " " << c.platform;
    }
}

struct ThemeManagerTest : ::testing::Test {
    rx::Container container{{themeSettingProvider.overrideWithState([] {
        ThemeProps props;
        props.textScale = {true, 1.2};
        return props;
    }())}};
    QWidget root;
    const AppTheme outer = AppTheme::fromScheme(
        ColorScheme::fromSeed(0xFFABD397, Brightness::dark, DynamicSchemeVariant::content));
    QWidget* page = new QWidget;
    ThemeManager* manager = nullptr;

    ThemeManagerTest() {
        // The scope has to be on root before the manager is made, so that its first build finds
        // these colours.
        AppTheme::provideScope(&root, outer);
        manager = new ThemeManager(container, page, &root);
    }
    ~ThemeManagerTest() override {
        // The current theme and measure are shared beyond this fixture, so they are reset for the
        // tests that follow. This body runs before the members, root among them, are destroyed.
        setCurrentCommonTheme(nullptr);
        setCurrentMeasure(nullptr);
    }
    void setScale(TextScale scale) {
        // Replaces only textScale in the props and keeps the other settings.
        container.read(themeSettingProvider.notifier())->update([&](ThemeProps p) {
            p.textScale = scale;
            return p;
        });
    }
};

TEST_F(ThemeManagerTest, EachBuildMakesNewMetricsAndAScaledThemeForTheSubtree) {
    EXPECT_DOUBLE_EQ(manager->textScaleFactor(), 1.2);
    EXPECT_DOUBLE_EQ(currentCommonTheme().textScaleFactor(), 1.2);
    EXPECT_DOUBLE_EQ(currentMeasure().textScaleFactor(), 1.2);
    const AppTheme& inside = AppTheme::of(page);
    EXPECT_EQ(inside.colorScheme, outer.colorScheme);
    EXPECT_DOUBLE_EQ(*inside.textTheme.bodyMedium.fontSize, 14 * 1.2);
    EXPECT_EQ(inside.floatingButtonShape,
              (FloatingButtonShape{ButtonShapeKind::roundedSuperellipse, 16}));
    EXPECT_EQ(ThemeManager::viewDataOf(page)->textScaleFactor, 1.2);

    Measure* before = &currentMeasure();
    // Uses the old measure once, so that the zero layout count after the rebuild tells of a new
    // cache.
    before->titleMediumHeight();
    setScale({true, 0.5});
    EXPECT_DOUBLE_EQ(manager->textScaleFactor(), 1.2) << "read, not watched";
    manager->build();
    // The setting asks for 0.5, which is held to 0.8.
    EXPECT_DOUBLE_EQ(manager->textScaleFactor(), 0.8);
    EXPECT_NE(&currentMeasure(), before);
    EXPECT_EQ(currentMeasure().layoutCount(), 0) << "caches of the old factor are gone";
    EXPECT_DOUBLE_EQ(*AppTheme::of(page).textTheme.bodyMedium.fontSize, 14 * 0.8);
}

TEST_F(ThemeManagerTest, FollowsTheThemeAroundIt) {
    const AppTheme light = AppTheme::fromScheme(
        ColorScheme::fromSeed(0xFFABD397, Brightness::light, DynamicSchemeVariant::content));
    // No build is called here: the page takes on the light scheme by itself and keeps its 1.2
    // scale.
    AppTheme::provideScope(&root, light);
    EXPECT_EQ(AppTheme::of(page).colorScheme, light.colorScheme);
    EXPECT_DOUBLE_EQ(*AppTheme::of(page).textTheme.bodyMedium.fontSize, 14 * 1.2);
}

TEST_F(ThemeManagerTest, TopPaddingAboveThirtyPercentOfTheHeightBecomesTwenty) {
    struct Case {
        double inset;
        int height;
        double padding;
    };
    // The limit is strict: 30 in 100 is exactly 30 percent and stays, while 40 in 100 is over it
    // and becomes 20.
    const Case cases[] = {{28, 600, 28}, {0, 600, 0}, {40, 100, 20}, {30, 100, 30}};
    for (const Case& c : cases) {
        manager->resize(400, c.height);
        manager->setTopInset(c.inset);
        EXPECT_DOUBLE_EQ(ThemeManager::viewDataOf(page)->topPadding, c.padding)
            << c.inset << " in " << c.height;
    }
}

TEST_F(ThemeManagerTest, EveryResizeIsReportedAndTheChildFillsTheView) {
    QList<QSizeF> reported;
    manager->setViewSizeCallback([&](QSizeF size) { reported.append(size); });
    manager->resize(800, 600);
    root.show();
    EXPECT_EQ(reported, (QList<QSizeF>{{800, 600}})) << "the first layout";
    // The two sizes differ by a single pixel in height, so even the smallest change must be
    // reported.
    for (QSize size : {QSize(500, 400), QSize(500, 401)})
        manager->resize(size);
    EXPECT_EQ(reported, (QList<QSizeF>{{800, 600}, {500, 400}, {500, 401}}));
    EXPECT_EQ(page->geometry(), QRect(0, 0, 500, 401));
}

TEST_F(ThemeManagerTest, TooltipOnlyWhenTheParentCutsTheText) {
    const QString text = QStringLiteral("<b>Japan</b> & Tokyo relay 01 | long node name");
    auto* row = new QWidget(page);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new TooltipText(
        {text, AppTheme::of(page).textTheme.bodyMedium, 1, Qt::LeftToRight, {}}, row);
    layout->addWidget(label);
    row->resize(1000, 40);
    root.show();
    // Applies the layout at once; otherwise the label would keep its old width until the event
    // loop ran.
    layout->activate();
    EXPECT_FALSE(label->isCut());
    EXPECT_TRUE(label->toolTip().isEmpty());

    row->resize(80, 40);
    layout->activate();
    EXPECT_TRUE(label->isCut());
    EXPECT_EQ(label->tooltipMessage(), text);
    // Qt tooltips render text that looks like HTML as rich text, so the markup is escaped there,
    // while tooltipMessage keeps the raw text.
    EXPECT_TRUE(label->toolTip().contains("&lt;b&gt;Japan&lt;/b&gt; &amp; Tokyo"))
        << "shown as plain text: " << label->toolTip().toStdString();
}

}  // namespace
