// Both editor pages in selection mode, light and dark, in real windows, saved for people to look
// at.
#include <gtest/gtest.h>

#include <QVBoxLayout>

#include "actions/global_state.h"
#include "providers/runtime.h"
#include "rx/container.h"
#include "screenshots.h"
#include "theme/app_theme.h"
#include "virtual_scheduler.h"
#include "widgets/editor/list_input_page.h"
#include "widgets/editor/map_input_page.h"

using namespace ostrune;

namespace {

// The outer loop saves one strip of images per brightness, and the inner loop builds the list
// window first and the map window second. Clock and container are created anew for the dark pass,
// so it starts with nothing left over from the light one.
TEST(EditorPagesScreenshots, SelectionModeLightAndDark) {
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
        test::VirtualScheduler clock;
        rx::Container container;
        // The global state receives a pointer to a container that lives for one pass of the loop,
        // so the pointer has to be cleared before that pass ends.
        globalState().setContainer(&container);
        const ColorScheme scheme = ColorScheme::fromSeed(static_cast<QRgb>(defaultPrimaryColor),
                                                         brightness, DynamicSchemeVariant::content);
        QList<QImage> frames;
        for (int which = 0; which < 2; ++which) {
            auto window = std::make_unique<QWidget>();
            AppTheme::provideScope(window.get(), AppTheme::fromScheme(scheme));
            QPalette palette = window->palette();
            // The window fills its own background from this palette, so the area behind the page
            // follows the scheme being shown.
            palette.setColor(QPalette::Window, scheme.color(&ColorRoles::surface));
            palette.setColor(QPalette::WindowText, scheme.color(&ColorRoles::onSurface));
            window->setPalette(palette);
            window->setAutoFillBackground(true);
            auto* layout = new QVBoxLayout(window.get());
            layout->setContentsMargins(0, 0, 0, 0);
            InputPage* page = nullptr;
            if (which == 0) {
                auto* list = new ListInputPage(
                    "Bypass domains", {"localhost", "*.local", "127.*", "10.*", "192.168.*"},
                    container);
                // Calling the handler directly selects two of the five entries without mouse
                // input; a non-empty selection is what puts the page in selection mode.
                list->_handleSelected(QStringLiteral("*.local"));
                list->_handleSelected(QStringLiteral("10.*"));
                page = list;
            } else {
                auto* map = new MapInputPage("Hosts",
                                             {{"router.lan", "192.168.1.1"},
                                              {"nas.lan", "192.168.1.20"},
                                              {"printer.lan", "192.168.1.30"}},
                                             container);
                map->_handleSelected(QStringLiteral("nas.lan"));
                page = map;
            }
            layout->addWidget(page);
            window->resize(420, 520);
            ASSERT_TRUE(test::showAndWaitExposed(window.get()));
            // Virtual time moves on by 400 ms so that running transitions can play before the
            // image is taken.
            clock.advance(std::chrono::milliseconds(400));
            // The image outlives the window, which is destroyed together with its page at the end
            // of this pass.
            frames << test::grabFromScreen(window.get());
            EXPECT_NE(page->editAction(), nullptr) << "delete is offered";
        }
        const QString mode = brightness == Brightness::light ? "light" : "dark";
        // The labels follow the order of the inner loop, list before map. The light pass saves
        // under the name selection_light.
        EXPECT_FALSE(test::saveScreenshot("editor", "selection_" + mode,
                                          test::strip(frames, {"list page", "map page"}))
                         .isEmpty());
        globalState().setContainer(nullptr);
    }
}

}  // namespace
