// The application's window as people see it, under Xvfb: after start-up in light and dark, the
// first start's agreement, the failure frame with a long error, an icon from the web, and a page
// that follows theme changes. Written to the build folder.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>

#include "app_fixture.h"
#include "loopback_http_server.h"
#include "main.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "screenshots.h"
#include "test_images.h"
#include "theme/color_scheme.h"
#include "widgets/icon/common_target_icon.h"
#include "widgets/icon/file_cache.h"
#include "widgets/list/list_item.h"
#include "widgets/list/sections.h"
#include "widgets/material/app_bar.h"
#include "widgets/material/material_button.h"
#include "widgets/material/material_style.h"
#include "widgets/material/material_switch.h"
#include "widgets/navigation/common_filter.h"
#include "widgets/navigation/common_route.h"
#include "widgets/navigation/modal_route.h"
#include "widgets/scaffold/common_scaffold.h"

namespace ostrune::test {
namespace {

// Starts the application through the fixture's mount, waits with settle for a provider or route to
// reach the wanted state, then takes the window's pixels from the screen, saves them and in
// several tests compares them with expected colours. A configuration has to be stored before
// mount, since the start-up reads it; with none stored the first-start agreement opens over the
// page. Values read through rootContainer() or navigator() need a mounted root, so the mount is
// asserted first. The failure frame's test does without the fixture and its virtual time, and lets
// real time pass instead.
class AppScreenshotsTest : public AppFixture {
public:
    // Accepts the agreement as well, so that no dialog covers the page in the pictures.
    void storeTheme(ThemeMode mode) {
        Config config;
        config.appSettingProps.disclaimerAccepted = true;
        config.themeProps.themeMode = mode;
        storeConfig(config.toJson());
    }

    QImage capture() {
        // EXPECT rather than ASSERT: a fatal gtest assertion returns without a value, which a
        // function returning QImage cannot do.
        EXPECT_TRUE(showAndWaitExposed(window));
        // The theme's and the dialog's motions end.
        drawFrames(40);
        // The image is in device pixels, so callers scale widget coordinates by its
        // devicePixelRatio before reading a pixel.
        return grabFromScreen(window);
    }
};

TEST_F(AppScreenshotsTest, TheWindowAfterStartUpLightAndDark) {
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        SCOPED_TRACE(enumName(mode).toStdString());
        // Does nothing in the first round, when no root is mounted; in the second it ends the
        // light application, so that the dark one goes through a whole start-up of its own.
        unmount();
        // The end just made has left its code here. The next unmount takes any recorded code as a
        // sign that the deferred start-up is over, so a leftover one would cut that wait short.
        endCodes.clear();
        storeTheme(mode);
        ASSERT_TRUE(mount());
        ASSERT_TRUE(settle([&] { return rootContainer().read(initProvider); }));
        ASSERT_TRUE(window->isVisible());
        const QImage image = capture();
        // Compares in window units: at a ratio of 2, an 800 by 600 window gives a 1600 by 1200
        // image.
        EXPECT_EQ(image.size() / image.devicePixelRatio(), window->size());
        EXPECT_FALSE(saveScreenshot("app", "started_" + enumName(mode), image).isEmpty());
    }
}

TEST_F(AppScreenshotsTest, TheFirstStartAgreement) {
    ASSERT_TRUE(mount());
    // Two routes: the page at the bottom and the agreement above it.
    ASSERT_TRUE(settle([&] { return navigator()->routes().size() == 2; }));
    EXPECT_FALSE(saveScreenshot("app", "first_start_disclaimer", capture()).isEmpty());
}

// The dialog's blurred picture of the page under it is the page as the window lays it out, not
// as it was before the window's size reached it.
TEST_F(AppScreenshotsTest, TheFirstStartAgreementBlursThePageAtTheWindowsSize) {
    ASSERT_TRUE(mount());
    ASSERT_TRUE(settle([&] { return navigator()->routes().size() == 2; }));
    auto* route = dynamic_cast<ModalRoute*>(navigator()->topRoute());
    ASSERT_NE(route, nullptr);
    // The backdrop may still be null when the route is already on top, so its picture is waited
    // for separately.
    ASSERT_TRUE(settle([&] { return !route->backdrop().isNull(); }));
    drawFrames(40);
    // Shows that the window's width has reached the page. If both the page and the backdrop were
    // still in the mobile layout, they would match and the comparison below would prove nothing.
    EXPECT_NE(rootContainer().read(viewModeProvider), ViewMode::mobile);
    QWidget* page = navigator()->routes().front()->view();
    // Puts a fresh picture of the page through the filter too, so that blurred is compared with
    // blurred.
    const QImage now = commonFilter.apply(
        page->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    const QImage& backdrop = route->backdrop();
    // Fatal, because the loop below reads both images at the same coordinates.
    ASSERT_EQ(backdrop.size(), now.size());
    // The largest difference found in a single colour channel. Colours (10, 20, 30) and (12, 15,
    // 30) differ by 2, 5 and 0, which counts as 5. Sampling starts at 4 and goes in steps of 12,
    // so a page 800 pixels wide is read at x = 4, 16 and so on to 796, 67 columns.
    int worst = 0;
    for (int y = 4; y < now.height(); y += 12) {
        for (int x = 4; x < now.width(); x += 12) {
            const QColor a = backdrop.pixelColor(x, y);
            const QColor b = now.pixelColor(x, y);
            worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                              std::abs(a.blue() - b.blue())});
        }
    }
    EXPECT_LE(worst, 12) << "the backdrop shows another layout than the page under it";
    EXPECT_FALSE(saveScreenshot("app", "first_start_disclaimer_backdrop", capture()).isEmpty());
}

// A page with one icon given by a web address, 48 by 48 at its top left.
class IconPage final : public QWidget {
public:
    explicit IconPage(const QString& url) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        icon = new CommonTargetIcon(url);
        icon->setFixedSize(48, 48);
        column->addWidget(icon, 0, Qt::AlignLeft | Qt::AlignTop);
        column->addStretch();
    }
    // False while the icon shows some other content than the cached image. A finished stream is
    // not enough, the file must be there too.
    bool loaded() const {
        const auto* view = qobject_cast<ImageCacheWidget*>(icon->content());
        return view && view->stream() && view->stream()->isFinished() && view->file();
    }
    CommonTargetIcon* icon;
};

TEST_F(AppScreenshotsTest, AnIconFromTheWebIsDownloadedOnceThenReadFromTheCache) {
    const QColor colour(0, 160, 255);
    LoopbackHttpServer server;
    server.answer({.body = test::pngOf(colour, 8)});
    const QString url = server.url("/icon.png");

    storeTheme(ThemeMode::light);
    ASSERT_TRUE(mount());
    ASSERT_TRUE(settle([&] { return rootContainer().read(initProvider); }));
    // Each round builds a new page and a new icon for the same address, so the counts staying at 1
    // in the second round show that the cache answered.
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        // Null until the route's builder has run, and null again once the page is deleted; hence
        // the check before loaded() is called.
        QPointer<IconPage> page;
        (void)navigator()->push<Unit>(new CommonRoute([&]() -> QWidget* {
            page = new IconPage(url);
            return page;
        }));
        ASSERT_TRUE(settle([&] { return page && page->loaded(); }));
        const QImage image = capture();
        // (24, 24) is the middle of the 48 by 48 icon, mapped to the window and then to device
        // pixels.
        const QPoint centre = page->icon->mapTo(window, QPoint(24, 24)) * image.devicePixelRatio();
        EXPECT_EQ(image.pixelColor(centre), colour);
        if (showing == 1)
            EXPECT_FALSE(saveScreenshot("app", "icon_from_the_web", image).isEmpty());
        EXPECT_EQ(server.requests().size(), 1) << "the second showing reads the file";
        EXPECT_EQ(cacheManager().downloadCount(), 1);
        // The frames after the pop let the first page leave before the second is pushed.
        navigator()->pop();
        drawFrames(40);
    }
    // The file lies in the application's own cache folder.
    EXPECT_TRUE(QFileInfo::exists(home.file("cache/icons/" + FileCache::fileNameFor(url))));
    // Ended here, before TearDown, to look at what remains; TearDown's own unmount then finds no
    // root and returns.
    unmount();
    EXPECT_THROW(cacheManager(), std::logic_error) << "the root's end removes the cache";
}

QLabel* plainLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A settings page in its scaffold: a section of two rows (a plain one and a switch that is on),
// then a filled button with a tooltip and a plain note.
struct SettingsPage {
    // These pointers are null until build() runs and do not own the widgets, which belong to the
    // page's widget tree and are gone when it is deleted.
    CommonScaffoldState* scaffold = nullptr;
    ListItem* plainRow = nullptr;
    ListItem* switchRow = nullptr;
    MaterialButton* button = nullptr;
    QLabel* note = nullptr;
    QAbstractScrollArea* list = nullptr;

    QWidget* build() {
        plainRow = new ListItem(
            ListItemProps{.title = plainLabel("Language"), .subtitle = plainLabel("English")});
        switchRow = new ListItem(ListItemProps{.title = plainLabel("Pure black"),
                                               .subtitle = plainLabel("In the dark theme")},
                                 SwitchDelegate{.value = true});
        auto* actions = new QWidget;
        auto* row = new QHBoxLayout(actions);
        row->setContentsMargins(16, 8, 16, 8);
        button = new MaterialButton(ButtonKind::filled, "Apply");
        button->setToolTip("Applies the theme");
        row->addWidget(button);
        note = plainLabel("Changes show at once");
        // The stretch gives the spare width to the note.
        row->addWidget(note, 1);
        QList<QWidget*> views = generateSection({plainRow, switchRow}, true, "Look");
        views << actions;
        list = generateListView(views);
        scaffold = new CommonScaffoldState(CommonScaffold{.body = list, .title = "Appearance"});
        return scaffold;
    }
};

struct ThemeStep {
    const char* name;
    // Edits the properties in place; empty for a step that checks the state as it already is.
    std::function<void(ThemeProps&)> change;
    Brightness brightness;
    QRgb seed;
    double textScale;
};

TEST_F(AppScreenshotsTest, AThemeChangeReachesThePageAlreadyShown) {
    Config config;
    config.appSettingProps.disclaimerAccepted = true;
    config.themeProps.themeMode = ThemeMode::light;
    config.themeProps.primaryColor = defaultPrimaryColor;
    storeConfig(config.toJson());
    ASSERT_TRUE(mount());
    ASSERT_TRUE(settle([&] { return rootContainer().read(initProvider); }));
    SettingsPage page;
    (void)navigator()->push<Unit>(new CommonRoute([&] { return page.build(); }));
    drawFrames(40);
    ASSERT_TRUE(page.scaffold);

    const QRgb seed = static_cast<QRgb>(defaultPrimaryColor);
    const QRgb otherSeed = 0xFF03A9F4;
    // The steps build on each other, and the expected values follow from all changes so far:
    // "seed" is still dark because of the step before it, and "light_again" keeps the other seed.
    const ThemeStep steps[] = {
        {"light", {}, Brightness::light, seed, 1.0},
        {"dark", [](ThemeProps& p) { p.themeMode = ThemeMode::dark; }, Brightness::dark, seed, 1.0},
        {"seed", [&](ThemeProps& p) { p.primaryColor = otherSeed; }, Brightness::dark, otherSeed,
         1.0},
        {"light_again", [](ThemeProps& p) { p.themeMode = ThemeMode::light; }, Brightness::light,
         otherSeed, 1.0},
        {"text_scale", [](ThemeProps& p) { p.textScale = TextScale{.enable = true, .scale = 1.3}; },
         Brightness::light, otherSeed, 1.3},
    };
    for (const ThemeStep& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.change) {
            // The function gets the current properties and returns the new ones, so fields a step
            // leaves alone keep their values.
            rootContainer().read(themeSettingProvider.notifier())->update([&](ThemeProps props) {
                step.change(props);
                return props;
            });
        }
        const ColorScheme scheme =
            ColorScheme::fromSeed(step.seed, step.brightness, DynamicSchemeVariant::content);
        const QImage image = capture();
        EXPECT_FALSE(
            saveScreenshot("app", QStringLiteral("theme_change_") + step.name, image).isEmpty());
        // Reads from the image taken above, so the widgets must not move between that capture and
        // these checks.
        const auto pixel = [&](QWidget* widget, QPoint at) {
            return image.pixelColor(widget->mapTo(window, at) * image.devicePixelRatio());
        };

        // The list's own background below its last row, the track of the switch that is on,
        // and the filled button beside its label.
        QWidget* body = page.list->viewport();
        EXPECT_EQ(pixel(body, QPoint(body->width() / 2, body->height() - 4)),
                  scheme.color(&ColorRoles::surface));
        auto* toggle = qobject_cast<MaterialSwitch*>(page.switchRow->control());
        ASSERT_TRUE(toggle);
        // The middle of the track's left end; the thumb of a switch that is on sits at the right.
        const int trackLeft = (toggle->width() - MaterialSwitch::kTrackWidth) / 2;
        // Half the track's height in from its left edge is the centre of the rounded end. A widget
        // 8 pixels wider than its track has that edge at 4.
        EXPECT_EQ(pixel(toggle,
                        QPoint(trackLeft + MaterialSwitch::kTrackHeight / 2, toggle->height() / 2)),
                  scheme.color(&ColorRoles::primary));
        EXPECT_EQ(
            pixel(page.button, QPoint(MaterialStyle::kFocusMargin + 8, page.button->height() / 2)),
            scheme.color(&ColorRoles::primary));

        // Text colours of the plain note and the row's title.
        EXPECT_EQ(page.note->palette().color(QPalette::WindowText),
                  scheme.color(&ColorRoles::onSurface));
        EXPECT_EQ(page.plainRow->tile()->title()->palette().color(QPalette::WindowText),
                  scheme.color(&ColorRoles::onSurface));

        // The type scale at the text scale.
        const auto px = [&](double size) { return int(std::lround(size * step.textScale)); };
        // At a scale of 1.3 the sizes 14, 16 and 22 become 18.2, 20.8 and 28.6, rounded to 18, 21
        // and 29.
        EXPECT_EQ(page.button->font().pixelSize(), px(14)) << "label large";
        EXPECT_EQ(page.plainRow->tile()->title()->font().pixelSize(), px(16)) << "body large";
        EXPECT_EQ(page.scaffold->ownBar()->titleLabel()->font().pixelSize(), px(22))
            << "title large";

        // A tooltip shown over the button.
        QToolTip::showText(page.button->mapToGlobal(page.button->rect().center()),
                           page.button->toolTip(), page.button);
        QPointer<QWidget> tip;
        // Qt's tooltip label is a private class, so it is found by its class name among the
        // top-level windows.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->inherits("QTipLabel") && top->isVisible())
                tip = top;
        }
        ASSERT_TRUE(tip);
        ASSERT_TRUE(showAndWaitExposed(tip));
        // Paints at once instead of waiting for the event loop, so the grab shows the current
        // colours.
        tip->repaint();
        // The tooltip's own window does not grab; the screen where it lies does.
        const QImage tipImage =
            tip->screen()->grabWindow(0, tip->x(), tip->y(), tip->width(), tip->height()).toImage();
        // Near the left edge at half height, beside the text and not on it.
        EXPECT_EQ(tipImage.pixelColor(QPoint(2, tipImage.height() / 2)),
                  scheme.color(&ColorRoles::inverseSurface));
        EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipText),
                  scheme.color(&ColorRoles::onInverseSurface));
        EXPECT_FALSE(
            saveScreenshot("app", QStringLiteral("theme_change_tooltip_") + step.name, tipImage)
                .isEmpty());
        // Qt hides the label after a short delay, not within this call.
        QToolTip::hideText();
        // Gone before the next step's window is taken.
        EXPECT_TRUE(waitUntil([&] { return !tip || !tip->isVisible(); }));
    }
}

TEST(AppFailureScreenshotTest, TheFailureFrameWithALongError) {
    QMainWindow window;
    window.resize(800, 600);
    // Takes the exit codes in place of a real process end, which would stop the test program.
    QList<int> ends;
    QString error;
    for (int i = 0; i < 12; ++i)
        error += QStringLiteral("Local data is damaged. A reset is required to fix this issue. ");
    QString stack;
    // Forty lines, from "#0 ... (start_up.cpp:300)" to "#39 ... (start_up.cpp:339)", to give the
    // frame far more text than its 600 pixels of height can show.
    for (int i = 0; i < 40; ++i)
        stack += QStringLiteral("#%1 at GlobalState.init (start_up.cpp:%2)\n").arg(i).arg(300 + i);
    showFailureFrame(FailureFrameHost{.window = &window,
                                      .windowControl = nullptr,
                                      .platformColours = nullptr,
                                      .endProcess = [&](int code) { ends << code; }},
                     error, stack.trimmed());
    ASSERT_TRUE(showAndWaitExposed(&window));
    // No virtual clock is advanced here, so 400 ms of real time pass with events handled before
    // the picture is taken.
    QElapsedTimer themeChange;
    themeChange.start();
    while (themeChange.elapsed() < 400)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(
        saveScreenshot("app", "failure_frame_long_error", grabFromScreen(&window)).isEmpty());
}

}  // namespace
}  // namespace ostrune::test
