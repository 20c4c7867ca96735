// A settings page, the three dialogs and an open container half way, in real windows in light
// and dark, saved to <build>/screenshots/list/ for people to look at; a few pixels are checked
// against the scheme.
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

#include "actions/global_state.h"
#include "models/theme_props.h"
#include "providers/runtime.h"
#include "rx/rx.h"
#include "screenshots.h"
#include "theme/app_theme.h"
#include "theme/motion/curves.h"
#include "virtual_scheduler.h"
#include "widgets/card/common_card.h"
#include "widgets/dialog/add_dialog.h"
#include "widgets/dialog/input_dialog.h"
#include "widgets/list/decoration_list_item.h"
#include "widgets/list/list_item.h"
#include "widgets/list/sections.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/navigation/common_route.h"
#include "widgets/navigation/navigator.h"
#include "widgets/transition/open_container.h"

using namespace ostrune;
using namespace std::chrono_literals;

namespace {

// Renders one settings page, its dialogs and a half-open container in a real window, once per
// theme, and saves each picture for people while a few pixels are compared with colours taken from
// the same scheme. SetUp builds the window and pushes a route whose builder, settingsPage, also
// records pointers to the rows and the section that the tests look at later. Time moves only
// through the virtual clock, so a test starts something, advances the clock and then takes the
// picture. The pure helpers cornerCoverage and blend work out what a smooth corner should look
// like, independently of the painting code.
struct Theme {
    const char* name;
    bool dark;
};

// Plain text is set explicitly because a QLabel otherwise detects the format and would render text
// that looks like markup as rich text.
QLabel* label(const QString& text) {
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A page in one colour with its title, so the container's content is easy to see.
QWidget* filledPage(QColor colour) {
    auto* page = new QWidget;
    // A plain child widget doesn't paint its own palette background by default; without this the
    // colour below would not show.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, colour);
    page->setPalette(palette);
    auto* column = new QVBoxLayout(page);
    column->addWidget(label(QStringLiteral("Theme")));
    // The stretch takes the spare height, so the title stays at the top and the rest of the page
    // is one flat colour for the pixel check.
    column->addStretch();
    return page;
}

class ListScreenshots : public ::testing::TestWithParam<Theme> {
protected:
    test::VirtualScheduler clock;
    // The same size as the resize in SetUp. The view size is overridden here by hand, so the two
    // pairs of numbers must be changed together.
    rx::Container container{{viewSizeProvider.overrideWithState(QSizeF(420, 760))}};
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Has no owner until SetUp adds it to the window's layout, which makes it a child of the
    // window; resetting the window then deletes it.
    Navigator* navigator = new Navigator;
    ColorScheme scheme;
    // This pointer and the two members below are filled by settingsPage, so they are null or empty
    // until the route's builder has run. The widgets belong to the page, not to the fixture.
    ListItem* openRow = nullptr;
    QList<DecorationListItem*> decorated;
    QWidget* coreSection = nullptr;

    void SetUp() override {
        globalState().setContainer(&container);
        // Computed first because the theme scope, the palette and the expected colours in the
        // tests all read this one scheme.
        scheme = ColorScheme::fromSeed(static_cast<QRgb>(defaultPrimaryColor),
                                       GetParam().dark ? Brightness::dark : Brightness::light,
                                       DynamicSchemeVariant::content);
        AppTheme::provideScope(window.get(), AppTheme::fromScheme(scheme));
        QPalette palette = window->palette();
        // The corner tests expect exactly this surface colour wherever a card's corner is cut
        // away.
        palette.setColor(QPalette::Window, scheme.color(&ColorRoles::surface));
        palette.setColor(QPalette::WindowText, scheme.color(&ColorRoles::onSurface));
        window->setPalette(palette);
        window->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        window->resize(420, 760);
        // showCommonDialog and showOptionsDialog are given no navigator, yet the tests pop their
        // dialogs from this one; the root has to be set before they are called.
        Navigator::setApplicationRoot(navigator);
        (void)navigator->push<int>(new CommonRoute([this] { return settingsPage(); }));
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown, so
        // no pixels are read from a window that never appeared.
        ASSERT_TRUE(test::showAndWaitExposed(window.get()));
        // Lets the page's entrance run out, so that pictures start from a page at rest.
        clock.advance(400ms);
    }
    void TearDown() override {
        window.reset();
        Navigator::setApplicationRoot(nullptr);
        QCoreApplication::processEvents();
        // processEvents does not handle deferred deletions when no event loop is running, so
        // objects given to deleteLater are flushed explicitly, while the container still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The container is a member of the fixture and dies with it; the global state must not
        // keep its address into the next test.
        globalState().setContainer(nullptr);
    }
    // Puts the theme in the file name so that the two runs don't overwrite each other:
    // "settings_page" becomes "settings_page_light" or "settings_page_dark".
    QString name(const char* what) const {
        return QStringLiteral("%1_%2").arg(what, GetParam().name);
    }
    // Returns the very image that was saved, so pixel checks and people look at the same picture.
    // The check is an EXPECT because ASSERT macros can't be used in a function that returns a
    // value.
    QImage shot(const char* what) {
        const QImage image = test::grabFromScreen(window.get());
        EXPECT_FALSE(test::saveScreenshot("list", name(what), image).isEmpty());
        return image;
    }

    QWidget* settingsPage() {
        const auto text = [](const std::optional<QString>& v) {
            return v.value_or(QStringLiteral("Default"));
        };
        openRow = new ListItem(ListItemProps{.leading = nullptr,
                                             .title = label(QStringLiteral("Theme")),
                                             .subtitle = label(QStringLiteral("Colours and text"))},
                               OpenDelegate{.page = [this] {
                                   // Runs when the row is opened, not when it is built.
                                   // AnOpenContainerHalfWay looks for this colour inside the
                                   // growing container.
                                   return filledPage(scheme.color(&ColorRoles::primaryContainer));
                               }});
        QList<QWidget*> views = generateSection(
            {new ListItem(ListItemProps{.title = label(QStringLiteral("Allow LAN")),
                                        .subtitle = label(QStringLiteral("Accept other devices"))},
                          SwitchDelegate{.value = true}),
             new ListItem(ListItemProps{.title = label(QStringLiteral("Mixed port")),
                                        .subtitle = label(QStringLiteral("7890"))},
                          InputDelegate{.title = QStringLiteral("Mixed port"),
                                        .value = QStringLiteral("7890")}),
             new ListItem(ListItemProps{.title = label(QStringLiteral("User agent")),
                                        .subtitle = label(QStringLiteral("Default"))},
                          OptionsDelegate<QString>{.title = QStringLiteral("User agent"),
                                                   .options = {std::nullopt},
                                                   .textBuilder = text}),
             openRow},
            true, QStringLiteral("General"));
        // Exactly two items: the corner test asserts that it finds two cards in this section.
        coreSection =
            generateSectionV2({new ListItem(ListItemProps{
                                   .title = label(QStringLiteral("Log level")), .onTap = [] {}}),
                               new ListItem(ListItemProps{
                                   .title = label(QStringLiteral("Keep alive")), .onTap = [] {}})},
                              QStringLiteral("Core"));
        views.append(coreSection);
        // The rows are kept twice, as plain widgets for the section builder and with their type in
        // decorated for the tests. Three rules are the fewest that give a first, a middle and a
        // last row.
        QList<QWidget*> rules;
        for (const char* rule :
             {"DOMAIN,a.com,DIRECT", "DOMAIN-SUFFIX,b.org,PROXY", "MATCH,PROXY"}) {
            decorated.append(new DecorationListItem(DecorationListItemProps{
                .title = label(QString::fromLatin1(rule)), .onPressed = [] {}}));
            rules.append(decorated.back());
        }
        views.append(generateSectionV3(rules, QStringLiteral("Rules")));
        return generateListView(views);
    }
};

TEST_P(ListScreenshots, SettingsPageWithThreeKindsOfSection) {
    const QImage image = shot("settings_page");
    DecorationListItem* middle = decorated[1];
    // The image is indexed with window coordinates, which needs one image pixel per window unit.
    const QPoint inside = middle->card()->mapTo(window.get(), QPoint(6, 6));
    const QColor expected =
        CommonCardColors::resolve(scheme.roles, CommonCardType::filled, false, false, true, false)
            .background;
    EXPECT_EQ(image.pixelColor(inside).rgb(), expected.rgb()) << "a square middle corner";
    // A square corner would show the card at this point; the page's surface shows only if the
    // corner is cut away.
    const QPoint corner = decorated[0]->card()->mapTo(window.get(), QPoint(1, 1));
    EXPECT_EQ(image.pixelColor(corner).rgb(), scheme.roles.surface) << "rounded start corner";
}

// The share of the pixel at (x, y) that lies inside a rounded rectangle of radius r at the
// origin, counted on a 16 by 16 grid; only the top-left corner is asked about.
double cornerCoverage(int x, int y, double r) {
    int inside = 0;
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < 16; ++j) {
            // Samples sit in the middle of each grid cell, at 1/32, 3/32 and so on up to 31/32 of
            // the pixel, so none lies on a pixel's border.
            const double px = x + (i + 0.5) / 16;
            const double py = y + (j + 0.5) / 16;
            // Past the arc's centre the distance on that axis counts as zero, which makes the
            // straight edges fully inside. With r = 18, pixel (4,4) gives 0, (5,5) is crossed by
            // the arc and gives a share between, and (6,6) gives 1.
            const double dx = std::max(0.0, r - px);
            const double dy = std::max(0.0, r - py);
            inside += dx * dx + dy * dy <= r * r ? 1 : 0;
        }
    }
    return inside / 256.0;
}

QColor blend(QColor over, QColor under, double coverage) {
    // A linear mix per channel: 200 over 100 with coverage 0.25 gives 50 + 75 = 125.
    const auto mix = [&](int a, int b) {
        return int(std::lround(a * coverage + b * (1 - coverage)));
    };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()),
                  mix(over.blue(), under.blue()));
}

// The group of a card section is cut to corners of 18 with smooth edges: a pixel the arc
// crosses mixes the card and the page by the share of it inside, where a mask would give one
// or the other.
TEST_P(ListScreenshots, ASectionGroupsCornersBlendIntoThePage) {
    const QImage image = shot("settings_page");
    const QList<CommonCard*> cards = coreSection->findChildren<CommonCard*>();
    ASSERT_EQ(cards.size(), 2);
    // The cards' common parent carries the rounded outline, so the corners are measured from it
    // and not from a single card.
    QWidget* group = cards[0]->parentWidget();
    const QPoint origin = group->mapTo(window.get(), QPoint(0, 0));
    // Four times as large, for people to look at: the top-left and bottom-right corners.
    const auto zoom = [&](QPoint at, const char* what) {
        // The 24 pixel square holds the whole arc of 18 with some straight edge. Fast
        // transformation repeats pixels instead of smoothing them, so any blending seen in the
        // enlarged picture comes from the widget.
        const QImage corner = image.copy(QRect(at, QSize(24, 24)));
        EXPECT_FALSE(test::saveScreenshot("list", name(what),
                                          corner.scaled(corner.size() * 8, Qt::IgnoreAspectRatio,
                                                        Qt::FastTransformation))
                         .isEmpty());
    };
    zoom(origin, "group_corner_top_left");
    zoom(origin + QPoint(group->width() - 24, group->height() - 24), "group_corner_bottom_right");

    const QColor card =
        CommonCardColors::resolve(scheme.roles, CommonCardType::filled, false, false, false, false)
            .background;
    const QColor page = QColor::fromRgb(scheme.roles.surface);
    int blended = 0;
    // The bounds equal the radius, so the square covers the whole arc; beyond it the edges are
    // straight.
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 18; ++x) {
            const double coverage = cornerCoverage(x, y, 18);
            // Mirrored to the bottom-right corner, which must look the same.
            for (const QPoint at :
                 {origin + QPoint(x, y),
                  origin + QPoint(group->width() - 1 - x, group->height() - 1 - y)}) {
                const QColor expected = blend(card, page, coverage);
                const QColor found = image.pixelColor(at);
                // The worst channel decides. The tolerance of 2 leaves room for the grid being an
                // estimate and for rounding in the painting.
                const int off = std::max({std::abs(found.red() - expected.red()),
                                          std::abs(found.green() - expected.green()),
                                          std::abs(found.blue() - expected.blue())});
                EXPECT_LE(off, 2) << "pixel " << x << "," << y << " covered " << coverage
                                  << ": expected " << expected.name().toStdString() << ", found "
                                  << found.name().toStdString();
            }
            // Counted from the geometry, once per position and not from the image. It guards the
            // loop itself: if hardly any pixel were partly covered, a hard mask could pass the
            // comparisons above.
            blended += coverage > 0.2 && coverage < 0.8 ? 1 : 0;
        }
    }
    EXPECT_GE(blended, 10) << "the arc crosses pixels only partly";
}

TEST_P(ListScreenshots, TheThreeDialogs) {
    (void)showCommonDialog<QString>([] {
        return new InputDialog(InputDialogProps{.title = QStringLiteral("Mixed port"),
                                                .value = QStringLiteral("7890"),
                                                .suffix = QStringLiteral("port"),
                                                .resetValue = QStringLiteral("7890")});
    });
    clock.advance(400ms);
    shot("input_dialog");
    // Each dialog is popped and its exit run out before the next opens, so no picture shows two of
    // them.
    navigator->pop();
    clock.advance(400ms);
    (void)showCommonDialog<KeyValue>([] {
        return new AddDialog(
            QStringLiteral("Add host"),
            Field{.label = QStringLiteral("Key"), .value = QStringLiteral("a.com")},
            Field{.label = QStringLiteral("Value")});
    });
    clock.advance(400ms);
    shot("add_dialog");
    navigator->pop();
    clock.advance(400ms);
    // Thirteen choices, the absent one first and then 1 to 12, with 6 passed as the current value.
    QList<std::optional<int>> options{std::nullopt};
    for (int i = 1; i <= 12; ++i)
        options.append(i);
    (void)showOptionsDialog<int>(QStringLiteral("Concurrency"), options, 6,
                                 [](const std::optional<int>& v) {
                                     return v ? QString::number(*v) : QStringLiteral("Default");
                                 });
    clock.advance(400ms);
    shot("options_dialog");
    navigator->pop();
    clock.advance(400ms);
}

TEST_P(ListScreenshots, AnOpenContainerHalfWay) {
    openRow->container()->openContainer();
    // Long enough to have started and short enough to be still under way, so the rectangle lies
    // between its two ends.
    clock.advance(150ms);
    auto* route = dynamic_cast<OpenContainerRoute*>(navigator->topRoute());
    ASSERT_NE(route, nullptr);
    const QImage image = shot("open_container_half");
    const QRectF rect = route->containerRect();
    // The expected rectangle is worked out from the animation's current value, so the check
    // doesn't depend on how 150ms relates to the full duration.
    EXPECT_EQ(rect, lerpValue(route->beginRect(), route->endRect(),
                              Curves::fastOutSlowIn()->transform(route->animation()->value())));
    EXPECT_EQ(route->openOpacity(), 1.0);
    // The container's rectangle is in the navigator's coordinates and has to be mapped to the
    // window before the image is read.
    const QPoint centre = navigator->mapTo(window.get(), rect.center().toPoint() + QPoint(0, 20));
    EXPECT_EQ(image.pixelColor(centre).rgb(), scheme.roles.primaryContainer)
        << "the page's picture inside the container";
    navigator->pop();
    clock.advance(400ms);
}

// Runs each test once per theme. The names become part of the test names, so they must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Themes, ListScreenshots,
                         ::testing::Values(Theme{"light", false}, Theme{"dark", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
