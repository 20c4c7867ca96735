// The editable grid mid-drag (the preview, the wobble, the delete buttons, the raised copy) in
// real windows, light and dark, saved for people to look at; a few pixels are checked against
// the scheme.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "screenshots.h"
#include "theme/app_theme.h"
#include "virtual_scheduler.h"
#include "widgets/card/common_card.h"
#include "widgets/grid/grid_item.h"
#include "widgets/grid/super_grid.h"

using namespace ostrune;

namespace {

QWidget* dashboardCard(const QString& title) {
    auto* label = new QLabel(title);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    return new CommonCard(CommonCardType::plain, label, {.onPressed = [] {}});
}

TEST(SuperGridScreenshots, MidDragLightAndDark) {
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
        test::VirtualScheduler clock;
        const ColorScheme scheme = ColorScheme::fromSeed(static_cast<QRgb>(defaultPrimaryColor),
                                                         brightness, DynamicSchemeVariant::content);
        auto window = std::make_unique<QWidget>();
        AppTheme::provideScope(window.get(), AppTheme::fromScheme(scheme));
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, scheme.color(&ColorRoles::surface));
        palette.setColor(QPalette::WindowText, scheme.color(&ColorRoles::onSurface));
        window->setPalette(palette);
        window->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(16, 16, 8, 16);
        const struct {
            const char* title;
            int columns;
        } cards[] = {{"Network speed", 2}, {"Outbound mode", 1}, {"Traffic", 1},
                     {"Memory", 1},        {"Exit IP", 1},       {"Intranet IP", 2}};
        QList<GridItem*> items;
        for (const auto& c : cards)
            items.append(new GridItem(dashboardCard(c.title), c.columns, 1));
        auto* grid = new SuperGrid(items, 16, 16, 4, [] {});
        layout->addWidget(grid);
        layout->addStretch();
        window->resize(640, 520);
        ASSERT_TRUE(test::showAndWaitExposed(window.get()));
        clock.advance(std::chrono::milliseconds(50));

        // Drag "Traffic" over "Exit IP" and let the preview settle half way.
        QWidget* source = grid->slotAt(2);
        const QWidget* layer = source->parentWidget();
        QTest::mousePress(source, Qt::LeftButton, {}, source->rect().center());
        QTest::mouseMove(source, source->rect().center() + QPoint(6, 6));
        const QPoint over = grid->slotAt(4)->geometry().center() + QPoint(10, 10);
        QTest::mouseMove(source, source->mapFrom(layer, over));
        clock.advance(std::chrono::milliseconds(300 + 120));
        ASSERT_EQ(grid->order(), (QList<int>{0, 1, 3, 4, 2, 5}));

        const QImage image = test::grabFromScreen(window.get());
        QWidget* button = grid->deleteButtonAt(0);
        ASSERT_NE(button, nullptr);
        // The button's fill, above the card's top edge.
        const QPoint fill = button->mapTo(window.get(), QPoint(12, 3));
        EXPECT_EQ(QColor(image.pixel(fill)), scheme.color(&ColorRoles::primary));
        EXPECT_EQ(grid->deleteButtonAt(2), nullptr);
        // Once the preview has settled the half-transparent card waits in its new place.
        clock.advance(std::chrono::milliseconds(300));
        const QImage settled = test::grabFromScreen(window.get());
        // Memory went up to the last column of the first row (columns 156 apart).
        EXPECT_EQ(grid->slotAt(3)->pos(), QPoint(3 * 156, 0));
        const QString mode = brightness == Brightness::light ? "light" : "dark";
        EXPECT_FALSE(test::saveScreenshot("super_grid", "mid_drag_" + mode,
                                          test::strip({image, settled}, {"half way", "settled"}))
                         .isEmpty());
        QTest::mouseRelease(source, Qt::LeftButton, {}, source->mapFrom(layer, over));
        clock.advance(std::chrono::milliseconds(2000));
    }
}

}  // namespace
