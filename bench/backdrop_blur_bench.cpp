// Blurring a 1280 x 800 window grab with sigma 5 (what a dialog shows behind its barrier), against
// what showing the grab unblurred costs: one copy and one draw of the same picture.
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>

#include "bench_ratio.h"
#include "widgets/navigation/common_filter.h"

namespace {

// A window-like picture: bars, text and a gradient, so the blur has edges to soften.
QImage windowGrab() {
    QImage image(1280, 800, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient g(0, 0, 1280, 800);
    g.setColorAt(0, QColor(0xFD, 0xF7, 0xF8));
    g.setColorAt(1, QColor(0xE8, 0xDE, 0xF8));
    p.fillRect(image.rect(), g);
    for (int y = 80; y < 800; y += 48) {
        p.fillRect(QRect(24, y, 1232, 32), QColor(0x43, 0xA0, 0x47));
        p.setPen(Qt::white);
        p.drawText(40, y + 22, QStringLiteral("Proxy group %1").arg(y));
    }
    return image;
}

void BM_BlurGrab(benchmark::State& state) {
    const QImage grab = windowGrab();
    for (auto _ : state) {
        QImage blurred = ostrune::commonFilter.apply(grab);
        benchmark::DoNotOptimize(blurred.constBits());
    }
}

void BM_CopyAndDrawGrab(benchmark::State& state) {
    const QImage grab = windowGrab();
    QImage target(grab.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QImage copy = grab.copy();
        QPainter p(&target);
        p.drawImage(0, 0, copy);
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}

}  // namespace

BENCHMARK(BM_BlurGrab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyAndDrawGrab)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return ostrune::bench::runWithRatio(argc, argv, "BM_BlurGrab", "BM_CopyAndDrawGrab");
}
