#pragma once

// The beginner home's look in a themed window on virtual time, with the real container and the
// beginner state it reads; what comes from elsewhere (the mode in force, the delay text, the
// IP check) is set by the test.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <optional>

#include "common/fixed_list.h"
#include "custom/beginner/beginner_providers.h"
#include "custom/ui/look/ostrune_theme.h"
#include "models/network_detection_state.h"
#include "models/theme_props.h"
#include "models/vm.h"
#include "providers/manager_inputs.h"
#include "providers/network_detection.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/rx.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "virtual_scheduler.h"
#include "widgets/motion/frame_clock.h"

namespace ostrune::test {

inline ColorScheme lookScheme(bool dark, QRgb seed = static_cast<QRgb>(defaultPrimaryColor)) {
    return ColorScheme::fromSeed(seed, dark ? Brightness::dark : Brightness::light,
                                 DynamicSchemeVariant::content);
}

// What the test sets before the container is made.
struct LookState {
    std::optional<BeginnerHomeMode> mode;
    QString delayText = QStringLiteral("未测试");
    NetworkDetectionState detection{false, IpInfo{QStringLiteral("1.2.3.4"), QStringLiteral("jp")}};
    bool checkWanted = true;
};

struct BeginnerLookFixture : ::testing::Test {
    VirtualScheduler clock;
    std::unique_ptr<rx::Container> container;
    std::unique_ptr<QWidget> window;
    ColorScheme scheme = lookScheme(false);

    void makeContainer(const LookState& state = {}) {
        window.reset();
        container = std::make_unique<rx::Container>(std::vector<rx::Override>{
            beginnerActiveModeProvider.overrideWithValue(state.mode),
            beginnerActiveDelayTextProvider.overrideWithValue(state.delayText),
            networkDetectionProvider.overrideWithState(state.detection),
            checkIpProvider.overrideWithValue(VM3<bool, qint64, bool>{true, 0, state.checkWanted}),
            trafficsProvider.overrideWithState(FixedList<Traffic>(30)),
        });
    }
    // A window in the light or dark theme, laid out as a column.
    QWidget* makeWindow(bool dark, QSize size = {480, 320}) {
        if (!container)
            makeContainer();
        scheme = lookScheme(dark);
        window = std::make_unique<QWidget>();
        AppTheme::provideScope(window.get(), AppTheme::fromScheme(scheme));
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        window->resize(size);
        // Its first frame drawn, as the application's window has long before anything moves
        // on it: from here on every frame is one step of 16 ms.
        FrameClock::of(window.get())->requestFrame();
        advance(0);
        return window.get();
    }
    void setDark(bool dark) {
        scheme = lookScheme(dark);
        AppTheme::provideScope(window.get(), AppTheme::fromScheme(scheme));
    }
    OstruneTheme theme() const { return OstruneTheme::ofScheme(scheme); }
    void setRunning(bool running) {
        container->read(runTimeProvider.notifier())
            ->set(running ? std::optional<qint64>(1000) : std::nullopt);
    }
    void advance(int ms) { clock.advance(std::chrono::milliseconds(ms)); }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            advance(16);
    }
};

// A widget drawn onto a transparent image of its size.
inline QImage renderWidget(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// A painter's picture at a size, on transparent.
template <typename Paint>
QImage paintImage(QSize size, Paint&& paint) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter);
    painter.end();
    return image;
}

}  // namespace ostrune::test
