// Pictures for people to look at: the narrow window with its header, and the tray menu as the
// desktop shows it, light and dark. A few pixels are checked against colours computed here.
#include <gtest/gtest.h>

#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>

#include "fake_window_control.h"
#include "l10n/app_localizations.h"
#include "platform/tray.h"
#include "platform/ui/qt_tray_service.h"
#include "providers/runtime.h"
#include "run_task.h"
#include "rx/rx.h"
#include "screenshots.h"
#include "temp_home.h"
#include "test_paths.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "widgets/window/app_icon.h"
#include "widgets/window/window_header.h"
#include "widgets/window/window_header_container.h"

using namespace ostrune;

namespace {

// Both tests derive their colours from this one fixed seed, so a run differs only by brightness,
// and the expected pixels come from the same roles that are handed to the widgets.
ColorScheme schemeFor(Brightness brightness) {
    return ColorScheme::fromSeed(0xFF665390, brightness, DynamicSchemeVariant::tonalSpot);
}

// The page under the header: the scheme's surface with the icon in the middle.
class Page final : public QWidget {
public:
    // The icon is a child of the page, so Qt deletes it along with the page.
    explicit Page(QRgb surface) : _surface(surface) {
        auto* icon = new AppIcon(
            ostrune::test::sourcePath(QStringLiteral("assets/images/calvisto_icon.svg")), this);
        icon->move(174, 200);
    }

protected:
    // The temporary painter ends at the semicolon, before the handler returns. QColor built from a
    // QRgb ignores alpha, so the fill is opaque and can be compared exactly.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(_surface)); }

private:
    QRgb _surface;
};

TEST(WindowScreenshotsTest, NarrowWindowWithHeader) {
    const ColorScheme scheme = schemeFor(Brightness::light);
    // The container and the control are declared before the window, so they are destroyed after it
    // and outlive the widgets built on them.
    rx::Container container({versionProvider.overrideWithState(14),
                             viewSizeProvider.overrideWithState(QSizeF(400, 600))});
    test::FakeWindowControl control;
    QMainWindow window;
    AppTheme::provideScope(&window, AppTheme::fromScheme(scheme));
    auto* page = new Page(scheme.roles.surface);
    auto* box = new WindowHeaderContainer(container, control, page);
    // The window takes ownership of the box, which is why nothing here deletes it.
    window.setCentralWidget(box);
    window.resize(400, 600);
    ASSERT_TRUE(test::showAndWaitExposed(&window));
    ASSERT_NE(box->header(), nullptr);
    const QImage image = test::grabFromScreen(&window);
    EXPECT_FALSE(test::saveScreenshot("window", "narrow_header_v14", image).isEmpty());

    // The strip: secondary at alpha 38 over what lies below it (the window's own background).
    const QPoint inStrip = box->mapTo(&window, QPoint(5, 14));
    const QColor below = window.palette().color(QPalette::Window);
    const QColor top = QColor::fromRgb(scheme.roles.secondary);
    // Source-over blending in whole numbers: 100 over 240 gives (3800 + 52080) / 255 = 219. The
    // division drops the fraction, so the checks below allow a difference of 2 per channel.
    const auto blend = [](int over, int under) { return (over * 38 + under * (255 - 38)) / 255; };
    const QColor got = image.pixelColor(inStrip);
    EXPECT_NEAR(got.red(), blend(top.red(), below.red()), 2);
    EXPECT_NEAR(got.green(), blend(top.green(), below.green()), 2);
    EXPECT_NEAR(got.blue(), blend(top.blue(), below.blue()), 2);
    // The page starts 28 pixels down.
    EXPECT_EQ(image.pixel(box->mapTo(&window, QPoint(5, 30))), scheme.roles.surface);
}

TEST(WindowScreenshotsTest, TrayMenuLightAndDark) {
    test::TempHome home;
    QFile icon(home.file("icon.png"));
    ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
    QImage square(18, 18, QImage::Format_ARGB32);
    square.fill(Qt::blue);
    square.save(&icon, "PNG");
    // Closing flushes the PNG to disk before the tray is given its path.
    icon.close();
    AppLocalizations::load(Locale(QStringLiteral("en")));
    QtTrayService service;
    TrayActions actions;
    // Answers Tokyo whatever group is asked about, which matches the second proxy added below.
    actions.selectedProxyName = [](const QString&) { return QStringLiteral("Tokyo"); };
    // Declared after the service it refers to, so the tray is destroyed first.
    Tray tray(service, actions, icon.fileName(), {});
    TrayState state;
    state.isStart = true;
    state.systemProxy = true;
    Group group;
    group.name = QStringLiteral("Proxy");
    for (const char* name : {"Hong Kong", "Tokyo"}) {
        Proxy proxy;
        proxy.name = QString::fromLatin1(name);
        group.all.append(proxy);
    }
    state.groups = {group};
    // The update has to run before the menu is looked at; the assertion then stops the test rather
    // than letting the loop use a null menu.
    test::runTask(tray.update(state, Traffic{}));
    ASSERT_NE(service.menu(), nullptr);

    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        const ColorScheme scheme = schemeFor(brightness);
        // Works on a copy, so roles not set here keep their values; the menu changes only at
        // setPalette. The second pass overwrites the same five roles.
        QPalette palette = service.menu()->palette();
        palette.setColor(QPalette::Window, QColor(scheme.roles.surfaceContainer));
        palette.setColor(QPalette::WindowText, QColor(scheme.roles.onSurface));
        palette.setColor(QPalette::Text, QColor(scheme.roles.onSurface));
        palette.setColor(QPalette::ButtonText, QColor(scheme.roles.onSurface));
        palette.setColor(QPalette::Base, QColor(scheme.roles.surfaceContainer));
        service.menu()->setPalette(palette);
        // popup returns at once, whereas exec would block here until the menu closed.
        service.menu()->popup(QPoint(10, 10));
        ASSERT_TRUE(test::showAndWaitExposed(service.menu()));
        const QImage image = test::grabFromScreen(service.menu());
        EXPECT_FALSE(test::saveScreenshot(
                         "window",
                         brightness == Brightness::light ? "tray_menu_light" : "tray_menu_dark",
                         image)
                         .isEmpty());
        // Counts the menu's own actions, separators included, but not entries inside submenus.
        // Adding or removing a top-level entry changes this number.
        EXPECT_EQ(service.menu()->actions().size(), 17);
        // The same menu serves both passes, so it is hidden to be popped up afresh with the dark
        // palette.
        service.menu()->hide();
    }
}

}  // namespace
