// Dragging the text-scale slider of the theme page in a 1280 x 800 window: 20 steps from 1.0 to
// 1.4 (then back), each to its painted frame, with the store, the theme built again as the root
// builds it, the layout and the paint; against 20 one-pixel width changes of the same window,
// each to its painted frame.
#include <QApplication>
#include <QMouseEvent>
#include <memory>

#include "actions/global_state.h"
#include "bench_ratio.h"
#include "providers/color_scheme.h"
#include "providers/settings.h"
#include "rx/binding.h"
#include "rx/rx.h"
#include "theme/theme_controller.h"
#include "theme/theme_manager.h"
#include "views/theme/text_scale_slider.h"
#include "views/theme/theme_view.h"
#include "widgets/scroll/base_scroll_behavior.h"

namespace {

using namespace ostrune;

constexpr QSize kWindow{1280, 800};
constexpr int kSteps = 20;
constexpr double kFrom = 1.0;
constexpr double kTo = 1.4;

// What a turn of the event loop does before the window paints: posted events, and the widgets
// put aside with deleteLater.
void drawFrame(QWidget* window) {
    QApplication::sendPostedEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QImage target(window->size(), QImage::Format_ARGB32_Premultiplied);
    window->render(&target);
    benchmark::DoNotOptimize(target.constBits());
}

ColorScheme schemeOf(rx::Container& container, Brightness brightness) {
    return ColorScheme{brightness, container.read(genColorSchemeProvider(ColorSchemeKey{
                                       .brightness = brightness, .color = std::nullopt}))};
}

// The theme page under the theme as the application's root makes it, and builds it again on
// every change of the theme settings.
struct ThemePage {
    rx::Container container;
    QWidget window;
    ThemeController* controller = nullptr;
    ThemeManager* manager = nullptr;
    TextScaleSlider* slider = nullptr;

    ThemePage() {
        globalState().setContainer(&container);
        container.read(themeSettingProvider.notifier())->update([](ThemeProps p) {
            p.textScale = TextScale{.enable = true, .scale = kFrom};
            return p;
        });
        const ThemeProps props = container.read(themeSettingProvider);
        controller = new ThemeController(&window, nullptr, schemeOf(container, Brightness::light),
                                         schemeOf(container, Brightness::dark), props.themeMode,
                                         props.pureBlack);
        manager = new ThemeManager(container, new ThemeView, &window);
        manager->setGeometry(QRect(QPoint(), kWindow));
        window.resize(kWindow);
        window.show();
        manager->build();
        rx::listen(&window, container, themeSettingProvider, [this](const ThemeProps& p) {
            controller->setSchemes(schemeOf(container, Brightness::light),
                                   schemeOf(container, Brightness::dark));
            controller->setThemeMode(p.themeMode);
            controller->setPureBlack(p.pureBlack);
            manager->build();
        });
        slider = window.findChild<TextScaleSlider*>();
        for (int i = 0; i < 3; ++i)
            drawFrame(&window);
    }
    ~ThemePage() { globalState().setContainer(nullptr); }

    void mouse(QEvent::Type type, double value) {
        // The point of the track that stands for value.
        const double span = slider->width() - 2.0 * TextScaleSlider::kInset;
        const double x =
            TextScaleSlider::kInset + span * (value - TextScaleSlider::kMin) /
                                          (TextScaleSlider::kMax - TextScaleSlider::kMin);
        const QPointF local(x, slider->height() / 2.0);
        QMouseEvent event(type, local, slider->mapToGlobal(local), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(slider, &event);
    }
};

// The font the page's labels take from the scaled theme.
double percentFontSize(QWidget* window) {
    auto* percent = window->findChild<QWidget*>(QStringLiteral("TextScalePercent"));
    return percent ? percent->font().pixelSize() + percent->font().pointSizeF() : 0;
}

void BM_TextScaleDrag(benchmark::State& state) {
    ThemePage page;
    const double before = percentFontSize(&page.window);
    bool up = true;
    for (auto _ : state) {
        const double from = up ? kFrom : kTo;
        const double to = up ? kTo : kFrom;
        page.mouse(QEvent::MouseButtonPress, from);
        for (int i = 1; i <= kSteps; ++i) {
            page.mouse(QEvent::MouseMove, from + (to - from) * i / kSteps);
            drawFrame(&page.window);
        }
        page.mouse(QEvent::MouseButtonRelease, to);
        up = !up;
    }
    // An even number of runs ends where it began: one more drag up shows the text grown.
    const double scale = page.container.read(themeSettingProvider).textScale.scale;
    if (std::abs(scale - kFrom) > 1e-6 && std::abs(scale - kTo) > 1e-6)
        state.SkipWithError("the drag did not reach the end of the range");
    if (!up) {
        page.mouse(QEvent::MouseButtonPress, kTo);
        page.mouse(QEvent::MouseMove, kFrom);
        page.mouse(QEvent::MouseButtonRelease, kFrom);
    }
    page.mouse(QEvent::MouseButtonPress, kFrom);
    page.mouse(QEvent::MouseMove, kTo);
    page.mouse(QEvent::MouseButtonRelease, kTo);
    drawFrame(&page.window);
    if (!(percentFontSize(&page.window) > before))
        state.SkipWithError("the page's text did not grow with the scale");
}

void BM_WidthSteps(benchmark::State& state) {
    ThemePage page;
    int step = 1;
    for (auto _ : state) {
        for (int i = 0; i < kSteps; ++i) {
            page.window.resize(page.window.width() + step, kWindow.height());
            page.manager->resize(page.window.size());
            drawFrame(&page.window);
            step = -step;
        }
    }
}

}  // namespace

BENCHMARK(BM_TextScaleDrag)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WidthSteps)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Every scroll area of the process takes the application's scroll behaviour and bars, as at
    // the application's start: the page then shows the bar it shows there.
    ostrune::BaseScrollBehavior::install();
    return bench::runWithRatio(argc, argv, "BM_TextScaleDrag", "BM_WidthSteps");
}
