// Ten simulated seconds of the dashboard with the proxy running (a traffic sample, new totals
// and a run-time tick each second, the memory card's refresh every 2 s), the frames drawn as
// the window asks for them, in process CPU time; against a bare widget that repaints, each in
// its own rectangle, a 32-point polyline, a two-segment donut animated over 300 ms each second
// and an eight-character time text, for the same seconds and frames.
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <ctime>

#include "actions/global_state.h"
#include "bench_ratio.h"
#include "common/fixed_list.h"
#include "platform/process_memory.h"
#include "providers/network_detection.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/rx.h"
#include "theme/app_theme.h"
#include "views/dashboard/dashboard_view.h"
#include "virtual_scheduler.h"
#include "widgets/motion/frame_clock.h"

namespace {

using namespace ostrune;

// Both benchmarks install a virtual scheduler, so ten seconds of timers and frames run without
// waiting, and each reports the processor time spent as its iteration time. BM_DashboardTick
// pushes new values into the container's providers and lets the view react. BM_BareWidgetTick
// changes the fields of BareTicks and asks for the matching rectangles itself. In both, time moves
// first and the event loop then delivers the paints.
constexpr int kWidth = 1000;
constexpr int kHeight = 700;
constexpr int kSeconds = 10;
// Integer division gives 62, so a simulated second is 62 steps of 16 ms, or 992 ms.
constexpr int kFramesPerSecond = 1000 / 16;

// Counts processor time across all threads of the process and leaves out time spent waiting. 2 s
// and 500,000,000 ns give 2.5.
double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A fixed reading of 83,886,080 bytes, so what the memory card shows does not vary with the
// process being measured.
class SteadyMemory final : public ProcessMemory {
public:
    qint64 residentBytes() override { return 80 * 1024 * 1024; }
};

AppTheme benchTheme() {
    return AppTheme::fromScheme(
        ColorScheme::fromSeed(0xFF665390, Brightness::light, DynamicSchemeVariant::tonalSpot));
}

// One simulated second of frames: time moves 16 ms, then the window paints what it asked for.
void runFrames(test::VirtualScheduler& clock, int frames) {
    for (int i = 0; i < frames; ++i) {
        // Timers due in this step run here, and the updates they request are then painted by
        // processEvents in the same frame.
        clock.advance(FrameClock::kFrameInterval);
        QCoreApplication::processEvents();
    }
}

void BM_DashboardTick(benchmark::State& state) {
    test::VirtualScheduler clock;
    // Installed before the container and the view exist, so timers they start through the
    // scheduler follow the virtual clock. It is removed only after the view is gone.
    setScheduler(&clock);
    SteadyMemory memory;
    setProcessMemory(&memory);
    AppSettingProps app;
    app.isAnimateToPage = false;
    rx::Container container({appSettingProvider.overrideWithState(app),
                             viewSizeProvider.overrideWithState(QSizeF(kWidth, kHeight))});
    globalState().setContainer(&container);
    {
        container.read(trafficsProvider.notifier())->set(FixedList<Traffic>(30));
        // Equal to the start value of runTime below, so the first measured tick moves it from 1000
        // to 2000.
        container.read(runTimeProvider.notifier())->set(1000);
        // A machine with an address and a known exit: no loader turns.
        container.read(localIpProvider.notifier())->set(QStringLiteral("192.168.1.23"));
        container.read(networkDetectionProvider.notifier())
            ->set(NetworkDetectionState{
                .isLoading = false,
                .ipInfo = IpInfo{QStringLiteral("203.0.113.9"), QStringLiteral("jp")}});
        QWidget window;
        window.resize(kWidth, kHeight);
        AppTheme::provideScope(&window, benchTheme());
        auto* view = new DashboardView(&window);
        view->setGeometry(0, 0, kWidth, kHeight);
        window.show();
        // Sixty frames, 960 ms of simulated time, let the first layout and paint happen before
        // measuring.
        runFrames(clock, 60);
        // These counters live outside the loop, so values keep growing across iterations and every
        // tick delivers new numbers.
        double up = 1000;
        qint64 runTime = 1000;
        for (auto _ : state) {
            const double start = processCpuSeconds();
            for (int second = 0; second < kSeconds; ++second) {
                up += 1024;
                runTime += 1000;
                container.read(trafficsProvider.notifier())->addTraffic(Traffic{up, up * 2});
                container.read(totalTrafficProvider.notifier())->set(Traffic{up * 10, up * 20});
                container.read(runTimeProvider.notifier())->set(runTime);
                runFrames(clock, kFramesPerSecond);
            }
            // Reported by hand, in seconds, as UseManualTime requires. One iteration covers 10
            // seconds of 62 frames, 620 in all.
            state.SetIterationTime(processCpuSeconds() - start);
        }
    }
    globalState().setContainer(nullptr);
    setProcessMemory(nullptr);
    setScheduler(nullptr);
}

// The same changes painted by hand: each in its own rectangle, the donut eased over 300 ms.
class BareTicks final : public QWidget {
public:
    QRect lineRect{16, 72, 440, 160};
    QRect donutRect{16, 260, 120, 120};
    QRect textRect{800, 630, 160, 40};
    QList<QPointF> points;
    // The donut shows from + (to - from) * t. A t of 1 means the animation is at rest.
    double from = 0.5;
    double to = 0.5;
    double t = 1;
    QString text = QStringLiteral("00:00:01");

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // event->rect() bounds everything due for repaint, so a frame that only moves the donut
        // skips the line and the text.
        if (event->rect().intersects(lineRect) && points.size() > 1) {
            painter.fillRect(lineRect, Qt::white);
            // Starting at 1 keeps the division below from being by zero when all samples are 0.
            double high = 1;
            for (const QPointF& p : points)
                high = std::max(high, p.y());
            QPolygonF line;
            for (const QPointF& p : points) {
                // 32 points have x from 0 to 31, so dividing by 31 spreads them over the full
                // width. The highest sample lands on the top edge.
                line << QPointF(lineRect.left() + p.x() / 31 * lineRect.width(),
                                lineRect.bottom() - p.y() / high * lineRect.height());
            }
            painter.setPen(QPen(QColor(0xFF665390), 2));
            painter.drawPolyline(line);
        }
        if (event->rect().intersects(donutRect)) {
            painter.fillRect(donutRect, Qt::white);
            const double share = from + (to - from) * t;
            // The 16 px pen is centred on the arc and reaches 8 px outwards, so an inset of 10
            // keeps the ring inside donutRect.
            const QRectF ring = QRectF(donutRect).adjusted(10, 10, -10, -10);
            painter.setPen(QPen(QColor(0xFF4F378B), 16, Qt::SolidLine, Qt::FlatCap));
            // Qt counts arcs in sixteenths of a degree, with 90 degrees at the top and negative
            // spans clockwise. A share of 0.25 spans -1440 here, and the second arc starts at 0
            // and spans -4320.
            painter.drawArc(ring, 90 * 16, qRound(-share * 360 * 16));
            painter.setPen(QPen(QColor(0xFF625B71), 16, Qt::SolidLine, Qt::FlatCap));
            painter.drawArc(ring, qRound((90 - share * 360) * 16), qRound(-(1 - share) * 360 * 16));
        }
        if (event->rect().intersects(textRect)) {
            painter.fillRect(textRect, Qt::white);
            painter.setPen(Qt::black);
            painter.drawText(textRect, Qt::AlignCenter, text);
        }
    }
};

void BM_BareWidgetTick(benchmark::State& state) {
    test::VirtualScheduler clock;
    setScheduler(&clock);
    {
        BareTicks widget;
        widget.resize(kWidth, kHeight);
        widget.show();
        runFrames(clock, 60);
        double up = 1000;
        int seconds = 1;
        for (auto _ : state) {
            const double start = processCpuSeconds();
            for (int second = 0; second < kSeconds; ++second) {
                up += 1024;
                ++seconds;
                widget.points.clear();
                widget.points << QPointF(0, 0) << QPointF(1, 0);
                for (int i = 0; i < 30; ++i)
                    widget.points << QPointF(i + 2, up + i * 97 % 1000);
                // Starts the new animation from the share now on screen, so it must be computed
                // before to and t change.
                widget.from = widget.from + (widget.to - widget.from) * widget.t;
                // Alternates between 1/3 and 1/3 + 0.01, so there is a change to animate each
                // second.
                widget.to = 1.0 / 3 + (second % 2) * 0.01;
                widget.t = 0;
                widget.text = QStringLiteral("00:00:%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
                widget.update(widget.lineRect);
                widget.update(widget.textRect);
                for (int frame = 0; frame < kFramesPerSecond; ++frame) {
                    clock.advance(FrameClock::kFrameInterval);
                    if (widget.t < 1) {
                        // Each frame adds 16/300, so t reaches 1 on the 19th frame, and later
                        // frames of that second request no donut repaint.
                        widget.t = std::min(1.0, widget.t + 16.0 / 300);
                        widget.update(widget.donutRect);
                    }
                    QCoreApplication::processEvents();
                }
            }
            state.SetIterationTime(processCpuSeconds() - start);
        }
    }
    setScheduler(nullptr);
}

// The fixed iteration count and manual time become suffixes of the benchmark's name, and main must
// pass the names with them.
BENCHMARK(BM_DashboardTick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareWidgetTick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return ostrune::bench::runWithRatio(argc, argv, "BM_DashboardTick/iterations:5/manual_time",
                                        "BM_BareWidgetTick/iterations:5/manual_time");
}
