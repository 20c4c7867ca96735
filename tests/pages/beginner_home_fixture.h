#pragma once

// The real application under Xvfb showing its start page, with helpers to press what a person
// presses and to read the stored module list.

#include <QAbstractButton>
#include <QTest>

#include "app_window.h"
#include "custom/ui/home/connection_hero.h"
#include "enum/enum_ext.h"
#include "pages/beginner_home/add_module_sheet.h"
#include "pages/beginner_home/beginner_home_view.h"
#include "pages/beginner_home/mode_card.h"
#include "pages/beginner_home/onboarding_card.h"
#include "print.h"
#include "providers/settings.h"
#include "widgets/grid/super_grid.h"

namespace ostrune::test {

class BeginnerHomeFixture : public AppWindowFixture {
public:
    // Starts the application at size on its start page, in the theme asked for.
    BeginnerHomeView* openHome(QSize size = QSize(1000, 700), ThemeMode mode = ThemeMode::light,
                               std::optional<BeginnerHomeProps> props = std::nullopt) {
        Config config;
        config.appSettingProps.disclaimerAccepted = true;
        config.themeProps.themeMode = mode;
        if (props)
            config.beginnerHomeProps = *props;
        storeConfig(config.toJson());
        if (!mountAt(size))
            return nullptr;
        settle([&] { return find<BeginnerHomeView>() != nullptr; });
        drawFrames(20);
        return find<BeginnerHomeView>();
    }
    QList<BeginnerHomeModule> stored() const {
        return rootContainer().read(beginnerHomeProvider).modules;
    }
    // Clicks where a person would: on the deepest widget under the point.
    void click(QWidget* widget, std::optional<QPoint> at = std::nullopt) {
        ASSERT_NE(widget, nullptr);
        const QPoint point = at.value_or(widget->rect().center());
        QWidget* target = widget->childAt(point);
        if (!target)
            target = widget;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(widget, point));
        drawFrames(5);
    }
    void advance(int ms) { drawFrames(ms / 16 + 1); }
    // Drags the card at from over the slot of over and drops it there.
    void dragCard(SuperGrid* grid, int from, int over) {
        QWidget* source = grid->slotAt(from);
        ASSERT_NE(source, nullptr);
        const QWidget* layer = source->parentWidget();
        QTest::mousePress(source, Qt::LeftButton, {}, source->rect().center());
        QTest::mouseMove(source, source->rect().center() + QPoint(6, 6));
        const QPoint target = grid->slotAt(over)->geometry().center() + QPoint(4, 4);
        QTest::mouseMove(source, source->mapFrom(layer, target));
        advance(SuperGrid::kHoverDelay.count() + 200);
        QTest::mouseRelease(source, Qt::LeftButton, {}, source->mapFrom(layer, target));
        advance(SuperGrid::kTransformDuration.count() + 100);
    }
};

}  // namespace ostrune::test
