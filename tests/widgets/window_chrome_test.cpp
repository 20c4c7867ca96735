/*
 * Checks when the window header appears and how it shares the space with its child, how mouse
 * events on it become window control calls, and how the header colour and the app icon come out.
 * Version and view size are fed in through provider overrides and the window control is a fake
 * that records its calls, so no real window state is touched. The container and the control are
 * declared before the widgets that use them and so outlive them.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>

#include "fake_window_control.h"
#include "providers/runtime.h"
#include "rx/rx.h"
#include "test_paths.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "widgets/window/app_icon.h"
#include "widgets/window/window_header.h"
#include "widgets/window/window_header_container.h"

using namespace ostrune;

namespace {

// Delivers the event synchronously and straight to the widget, so its effect can be checked on the
// next line. The point (20, 10) lies within the 28 pixel high header.
void sendMouse(QWidget* widget, QEvent::Type type) {
    QMouseEvent event(type, QPointF(20, 10), widget->mapToGlobal(QPointF(20, 10)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

TEST(WindowHeaderContainerTest, HeaderOnlyInTheNarrowLayoutOnNewerSystems) {
    struct Case {
        qint64 version;
        double width;
        bool header;
    };
    // Version 11 has the header and 10 does not, at widths that allow it; width 1200 removes it
    // even on version 14. Each condition therefore fails alone once.
    for (const Case c :
         {Case{14, 400, true}, Case{11, 600, true}, Case{10, 400, false}, Case{14, 1200, false}}) {
        // The layout is chosen from this provided size, not from the box, which stays 400 wide
        // even in the 1200 case.
        rx::Container container({versionProvider.overrideWithState(c.version),
                                 viewSizeProvider.overrideWithState(QSizeF(c.width, 700))});
        test::FakeWindowControl control;
        auto* child = new QWidget;
        WindowHeaderContainer box(container, control, child);
        box.resize(400, 700);
        box.show();
        EXPECT_EQ(box.header() != nullptr, c.header) << c.version << " " << c.width;
        // With a header the child starts below it and loses its height: 700 - 28 = 672.
        EXPECT_EQ(child->geometry(), c.header ? QRect(0, 28, 400, 672) : QRect(0, 0, 400, 700));
        if (c.header)
            EXPECT_EQ(box.header()->geometry(), QRect(0, 0, 400, 28));
    }
}

TEST(WindowHeaderContainerTest, FollowsTheLayoutWhenItChanges) {
    rx::Container container({versionProvider.overrideWithState(14),
                             viewSizeProvider.overrideWithState(QSizeF(400, 700))});
    test::FakeWindowControl control;
    auto* child = new QWidget;
    WindowHeaderContainer box(container, control, child);
    box.resize(400, 700);
    box.show();
    ASSERT_NE(box.header(), nullptr);
    // The change takes effect within set(): the header is gone and the child fills the box again
    // before any event loop turn.
    container.read(viewSizeProvider.notifier())->set(QSizeF(1200, 700));
    EXPECT_EQ(box.header(), nullptr);
    EXPECT_EQ(child->geometry(), QRect(0, 0, 400, 700));
}

TEST(WindowHeaderTest, DoubleClickTogglesAndReadsTheStateAgainPressDrags) {
    test::FakeWindowControl control;
    control.maximized = true;
    WindowHeader header(control);
    EXPECT_TRUE(header.isMaximized());
    sendMouse(&header, QEvent::MouseButtonDblClick);
    EXPECT_FALSE(header.isMaximized());
    sendMouse(&header, QEvent::MouseButtonDblClick);
    EXPECT_TRUE(header.isMaximized());
    sendMouse(&header, QEvent::MouseButtonPress);
    // The double clicks are sent without the press that a real mouse would produce first, so the
    // single press accounts for the only drag.
    EXPECT_EQ(control.calls, QStringList({"unmaximize", "maximize", "drag"}));
    EXPECT_EQ(header.height(), 28);
}

TEST(WindowHeaderTest, SurfaceIsTheSecondaryColourAtAlpha38) {
    QWidget root;
    const ColorScheme scheme =
        ColorScheme::fromSeed(0xFF665390, Brightness::light, DynamicSchemeVariant::tonalSpot);
    // The scope is set on the root before the header is created beneath it, so the theme is there
    // for the header to find.
    AppTheme::provideScope(&root, AppTheme::fromScheme(scheme));
    test::FakeWindowControl control;
    auto* header = new WindowHeader(control, &root);
    QColor expected = QColor::fromRgb(scheme.roles.secondary);
    expected.setAlpha(38);
    EXPECT_EQ(header->surfaceColor(), expected);
}

TEST(AppIconTest, FittedFiftyTwoSquareMovedUpWithTooltip) {
    AppIcon icon(ostrune::test::sourcePath(QStringLiteral("assets/images/calvisto_icon.svg")));
    EXPECT_EQ(icon.size(), QSize(52, 52));
    EXPECT_EQ(icon.toolTip(), QStringLiteral("Ostrune"));
    EXPECT_EQ(icon.imageRect(), QRectF(0, -1, 52, 52));
    QImage image(52, 52, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be cleared before the alpha checks can mean
    // anything.
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps the widget's background out of the image, so
    // pixels the icon does not cover stay transparent.
    icon.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The face of the icon is drawn; its corner outside the rounded square is not.
    EXPECT_GT(qAlpha(image.pixel(26, 10)), 200);
    EXPECT_EQ(qAlpha(image.pixel(1, 50)), 0);
}

}  // namespace
