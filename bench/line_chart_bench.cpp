// One frame of a 60-point line chart (new painter, path, gradient fill, stroke), against
// QPainter::drawPolyline of the same 60 points with the same pen on the same image.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "bench_ratio.h"
#include "widgets/chart/line_chart.h"

namespace {

constexpr QSize kSize(360, 120);
const QColor kColor(0x19, 0x76, 0xD2);

QList<ostrune::Point> samplePoints() {
    QList<ostrune::Point> points;
    // Point 0 is (0, 1000) and point 1 about (1, 1326): 800 * sin(0.37) is 289, plus 37. The i % 7
    // term adds a sawtooth of up to 222.
    for (int i = 0; i < 60; ++i)
        points.append({static_cast<double>(i), 1000 + 800 * std::sin(i * 0.37) + 37.0 * (i % 7)});
    return ostrune::LineChart::renderPoints(points);
}

void BM_LineChartFrame(benchmark::State& state) {
    QImage target(kSize, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    const QList<ostrune::Point> previous = samplePoints();
    // The same points back to front, so the painter gets two lists of equal length.
    const QList<ostrune::Point> current(previous.rbegin(), previous.rend());
    double progress = 0.5;
    for (auto _ : state) {
        ostrune::LineChartPainter painter(previous, current, progress, kColor);
        QPainter p(&target);
        painter.paint(p, kSize);
        p.end();
        // Climbs by 0.01 a frame and drops to 0.1 once past 0.9, so progress stays within 0 to 1
        // and successive frames differ.
        progress = progress > 0.9 ? 0.1 : progress + 0.01;
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_Polyline(benchmark::State& state) {
    QImage target(kSize, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    QPolygonF line;
    // Takes both coordinates as fractions: x = 1 lands at 360, y = 1 at the top and y = 0 at 84,
    // 70% of the height. Done before the loop, so the scaling is not timed.
    for (const auto& point : samplePoints())
        line.append({point.x * kSize.width(), (1 - point.y) * kSize.height() * 0.7});
    for (auto _ : state) {
        QPainter p(&target);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kColor, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p.drawPolyline(line);
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}

}  // namespace

BENCHMARK(BM_LineChartFrame);
BENCHMARK(BM_Polyline);

int main(int argc, char** argv) {
    // Must precede QApplication, which picks its platform plugin when constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return ostrune::bench::runWithRatio(argc, argv, "BM_LineChartFrame", "BM_Polyline");
}
