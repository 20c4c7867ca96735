#pragma once

// The real application in a real window under Xvfb, driven as a person would: a profile
// imported through the file picker, pages reached through the rail or the bottom bar, clicks and
// wheel turns as Qt events, screenshots for people to look at.

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include "actions/profiles_action.h"
#include "app_fixture.h"
#include "models/config.h"
#include "pages/home/app_sidebar_container.h"
#include "pages/home/home_navigation_bar.h"
#include "providers/navigation_state.h"
#include "providers/runtime.h"
#include "screenshots.h"

namespace ostrune::test {

class AppWindowFixture : public AppFixture {
public:
    // Starts the application in a window of the given size, shown on the display, past the
    // first start's agreement. A configuration the test stored first is kept.
    Application* mountAt(QSize size) {
        if (storedConfig().is_null()) {
            Config config;
            config.appSettingProps.disclaimerAccepted = true;
            storeConfig(config.toJson());
        }
        Application* root = mount();
        if (!root)
            return nullptr;
        if (!showAndWaitExposed(window)) {
            ADD_FAILURE() << "the window was never exposed";
            return root;
        }
        // The start restores the stored window size; the test's size comes after it.
        resize(size);
        if (!settle([&] { return rootContainer().read(initProvider); }))
            ADD_FAILURE() << "the application did not finish its start";
        drawFrames(10);
        return root;
    }

    // Resizes the window and waits until the content has taken the new width.
    void resize(QSize size) {
        window->resize(size);
        if (!settle([&] {
                return window->size() == size && rootContainer().read(viewSizeProvider).width() ==
                                                     window->centralWidget()->width();
            }))
            ADD_FAILURE() << "the window did not take the size";
        drawFrames(10);
    }

    // Imports the text as a profile file as a person would (the picker answers with a file in
    // the downloads folder) and waits until the core reports its groups.
    bool importProfile(const QByteArray& yaml, const QString& name = QStringLiteral("test.yaml")) {
        const QString relative = QStringLiteral("downloads/") + name;
        writeFile(relative, yaml);
        fileDialogs->answers << home.file(relative);
        const std::shared_ptr<ProfilesAction> action =
            rootContainer().read(profilesActionProvider.notifier());
        bool done = false;
        auto adding = [](std::shared_ptr<ProfilesAction> action, bool& done) -> QCoro::Task<> {
            co_await action->addProfileFormFile();
            done = true;
        }(action, done);
        if (!settle([&] { return done; })) {
            ADD_FAILURE() << "the import did not finish";
            return false;
        }
        runTask(std::move(adding));
        if (!settle([&] { return !rootContainer().read(groupsProvider).isEmpty(); })) {
            ADD_FAILURE() << "the core never reported groups";
            return false;
        }
        drawFrames(10);
        return true;
    }

    // Clicks the page's destination on whichever navigation is shown: the rail beside the
    // content, or the bottom bar in the mobile view.
    bool goTo(PageLabel label) {
        const NavigationState state = rootContainer().read(navigationStateProvider);
        int index = -1;
        for (int i = 0; i < state.navigationItems.size(); ++i) {
            if (state.navigationItems[i].label == label)
                index = i;
        }
        if (index < 0) {
            ADD_FAILURE() << "no destination for " << enumName(label).toStdString();
            return false;
        }
        QWidget* target = nullptr;
        QRect rect;
        if (state.viewMode == ViewMode::mobile) {
            auto* bar = window->findChild<HomeNavigationBar*>();
            if (bar && bar->isVisible()) {
                target = bar;
                rect = bar->destinationRect(index);
            }
        } else {
            auto* rail = window->findChild<AppNavigationRail*>();
            if (rail && rail->isVisible()) {
                target = rail;
                rect = rail->destinationRect(index);
            }
        }
        if (!target || rect.isEmpty()) {
            ADD_FAILURE() << "the navigation is not shown";
            return false;
        }
        QTest::mouseClick(target, Qt::LeftButton, {}, rect.center());
        const bool arrived =
            settle([&] { return rootContainer().read(currentPageLabelProvider) == label; });
        drawFrames(20);
        return arrived;
    }

    // The visible widget of that type and name in the window; null when there is none.
    template <typename T>
    T* find(const QString& objectName = {}) const {
        for (T* widget : window->findChildren<T*>(objectName)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    // Turns the wheel over point (in the widget's coordinates): delta in eighths of a degree,
    // 120 to a notch; negative scrolls down.
    void wheel(QWidget* widget, QPoint point, int delta) {
        const QPointF global = widget->mapToGlobal(QPointF(point));
        QWheelEvent event(QPointF(point), global, QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &event);
        drawFrames(3);
    }

    // The window as the display shows it, saved as <build>/screenshots/views/<name>.png.
    QImage shot(const QString& name) {
        drawFrames(3);
        const QImage image = grabFromScreen(window);
        if (saveScreenshot(QStringLiteral("views"), name, image).isEmpty())
            ADD_FAILURE() << "screenshot " << name.toStdString() << " not written";
        return image;
    }
};

}  // namespace ostrune::test
