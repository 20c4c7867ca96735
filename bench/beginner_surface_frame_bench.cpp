// One animation frame of the beginner home's branded surface at 1180 x 900 in the dark variant
// (the frame clock advanced one frame: the caustics and the hero's water move, then the window
// is painted), against one repaint of the same window with reduced motion, where both stand
// still.
#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <memory>

#include "bench_ratio.h"
#include "common/fixed_list.h"
#include "custom/beginner/beginner_providers.h"
#include "custom/ui/home/connection_hero.h"
#include "custom/ui/home/metric_cards.h"
#include "custom/ui/look/brand_header.h"
#include "custom/ui/look/home_surface.h"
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

namespace {

using namespace ostrune;

// A complete scene with fixed inputs, so the two benchmarks differ only in the motion setting and
// in whether the clock moves. Member order matters: destruction runs in reverse, so the widgets go
// before the container they were given by reference, and the clock outlives both.
struct SurfaceScene {
    test::VirtualScheduler clock;
    rx::Container container{{
        beginnerActiveModeProvider.overrideWithValue(std::optional(BeginnerHomeMode::deep)),
        beginnerActiveDelayTextProvider.overrideWithValue(QStringLiteral("很快 · 64 ms")),
        networkDetectionProvider.overrideWithState(
            NetworkDetectionState{false, IpInfo{QStringLiteral("1.2.3.4"), QStringLiteral("jp")}}),
        checkIpProvider.overrideWithValue(VM3<bool, qint64, bool>{true, 0, true}),
        trafficsProvider.overrideWithState(FixedList<Traffic>(30)),
    }};
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QImage target{1180, 900, QImage::Format_ARGB32_Premultiplied};

    explicit SurfaceScene(bool reduceMotion) {
        // Set before the widgets are built, so they are constructed with the chosen motion setting
        // already in place.
        container.read(reduceMotionProvider.notifier())->set(reduceMotion);
        container.read(runTimeProvider.notifier())->set(1000);
        container.read(currentProfileIdProvider.notifier())->set(1);
        BeginnerHomeProps props;
        props.profiles.insert(
            QStringLiteral("1"),
            BeginnerProfilePreset{
                .lanes = {ProxyLane{.scene = LaneScene::ai, .enable = true},
                          ProxyLane{.scene = LaneScene::streaming, .enable = true}}});
        container.read(beginnerHomeProvider.notifier())->set(props);
        // The remainders give an uneven but repeatable series. For i = 3 the values are 1000 x 3 =
        // 3000 and 30000 + 9000 x (15 % 11) = 66000; overall the first runs from 0 to 6000 and the
        // second from 30000 to 120000.
        for (int i = 0; i < 30; ++i)
            container.read(trafficsProvider.notifier())
                ->addTraffic(Traffic{1000.0 * (i % 7), 30000.0 + 9000 * ((i * 5) % 11)});

        // The theme is attached to the window before the surface joins it, so it is already there
        // when the widgets are first shown.
        AppTheme::provideScope(window.get(), AppTheme::fromScheme(ColorScheme::fromSeed(
                                                 static_cast<QRgb>(defaultPrimaryColor),
                                                 Brightness::dark, DynamicSchemeVariant::content)));
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(14);
        layout->addWidget(new OstruneBrandHeader);
        layout->addWidget(new OstruneConnectionHero(container));
        auto* cards = new QHBoxLayout;
        cards->addWidget(new OstruneNetworkSpeedCard(container), 2);
        auto* right = new QVBoxLayout;
        right->addWidget(new OstruneNetworkDetectionCard(container));
        right->addWidget(new OstruneTrafficUsageCard(container, [] {}));
        cards->addLayout(right, 1);
        layout->addLayout(cards);
        layout->addStretch(1);
        auto* outer = new QVBoxLayout(window.get());
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(new OstruneHomeSurface(container, column, 18));
        window->resize(1180, 900);
        window->show();
        // Delivers the show and layout events first, so the clock steps that follow act on widgets
        // that have their final size.
        QApplication::processEvents();
        // Into the run: the lanes' labels and the glow have eased in.
        for (int i = 0; i < 200; ++i)
            clock.advance(std::chrono::milliseconds(16));
        // The loop above covers 200 x 16 = 3200 ms of virtual time. Painting once here, still in
        // the setup, keeps the work of a first paint out of the measured iterations.
        paint();
    }
    // Renders the whole widget tree synchronously, whether or not anything asked for an update, so
    // a still scene costs a full paint too. DoNotOptimize keeps the pixels from being treated as
    // unused.
    void paint() {
        window->render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(target.constBits());
    }
};

void BM_AnimatedSurfaceFrame(benchmark::State& state) {
    SurfaceScene scene(false);
    for (auto _ : state) {
        // Time moves only through this call, so an iteration is one 16 ms step however long the
        // painting takes. The step comes before the paint, so the new positions are what gets
        // drawn.
        scene.clock.advance(std::chrono::milliseconds(16));
        scene.paint();
    }
}

// The clock is left alone in the loop, so an iteration is the paint by itself; the animated
// benchmark's extra time therefore includes advancing the animations as well as any added
// painting.
void BM_StillSurfaceRepaint(benchmark::State& state) {
    SurfaceScene scene(true);
    for (auto _ : state)
        scene.paint();
}

}  // namespace

BENCHMARK(BM_AnimatedSurfaceFrame);
BENCHMARK(BM_StillSurfaceRepaint);

int main(int argc, char** argv) {
    // The platform is read when QApplication is constructed, so the default must be set before
    // that; an existing choice wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Both names have to stay equal to those of the registered functions.
    return ostrune::bench::runWithRatio(argc, argv, "BM_AnimatedSurfaceFrame",
                                        "BM_StillSurfaceRepaint");
}
