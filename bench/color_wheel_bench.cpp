// One frame of a 250 x 250 colour wheel (square, thumbs and the cached ring), against drawing
// the cached ring picture alone on the same image.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "bench_ratio.h"
#include "widgets/color_wheel/color_notifier.h"
#include "widgets/color_wheel/palette.h"

namespace {

struct Wheel {
    ostrune::ColorNotifier notifier{QColor::fromHsvF(0.6f, 0.5f, 0.7f)};
    ostrune::Palette palette{&notifier};
    QImage target{250, 250, QImage::Format_ARGB32_Premultiplied};

    Wheel() {
        palette.resize(250, 250);
        target.fill(Qt::white);
        palette.trackPicture();  // the ring is drawn once, before the frames
    }
};

void BM_WheelFrame(benchmark::State& state) {
    Wheel wheel;
    for (auto _ : state) {
        QPainter p(&wheel.target);
        wheel.palette.paintFrame(p);
        p.end();
        benchmark::DoNotOptimize(wheel.target.constBits());
    }
}

// For the record, not the ratio: a frame of a drag on the ring, which draws the square anew.
void BM_WheelFrameNewHue(benchmark::State& state) {
    Wheel wheel;
    const QPoint centre = wheel.palette.mapToGlobal(QPoint(125, 125));
    int step = 0;
    for (auto _ : state) {
        // A press on the ring at a new angle each frame.
        const double a = (step++ % 360) * 3.14159265358979 / 180;
        const QPointF on(centre.x() + 115 * std::cos(a), centre.y() + 115 * std::sin(a));
        QMouseEvent press(QEvent::MouseButtonPress, wheel.palette.mapFromGlobal(on), on,
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&wheel.palette, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, wheel.palette.mapFromGlobal(on), on,
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&wheel.palette, &release);
        QPainter p(&wheel.target);
        wheel.palette.paintFrame(p);
        p.end();
        benchmark::DoNotOptimize(wheel.target.constBits());
    }
}

void BM_RingPicture(benchmark::State& state) {
    Wheel wheel;
    const QPixmap& ring = wheel.palette.trackPicture();
    for (auto _ : state) {
        QPainter p(&wheel.target);
        p.drawPixmap(0, 0, ring);
        p.end();
        benchmark::DoNotOptimize(wheel.target.constBits());
    }
}

}  // namespace

BENCHMARK(BM_WheelFrame);
BENCHMARK(BM_WheelFrameNewHue);
BENCHMARK(BM_RingPicture);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return ostrune::bench::runWithRatio(argc, argv, "BM_WheelFrame", "BM_RingPicture");
}
