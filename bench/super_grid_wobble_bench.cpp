// One wobble frame of the editable grid with 24 cards (the tick that turns them and the paint
// of their turned pictures and delete buttons on a cleared target), against painting the same
// 24 pictures unturned on a cleared target.
#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include "bench_ratio.h"
#include "virtual_scheduler.h"
#include "widgets/grid/grid_item.h"
#include "widgets/grid/super_grid.h"

namespace {

class WobbleCardContent final : public QWidget {
public:
    explicit WobbleCardContent(int hue) : _hue(hue) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor::fromHsv(_hue, 160, 230));
        g.setColorAt(1, QColor::fromHsv((_hue + 40) % 360, 200, 180));
        p.fillRect(rect(), g);
        p.setPen(Qt::white);
        p.drawText(12, 24, QStringLiteral("Traffic"));
    }

private:
    int _hue;
};

struct WobbleScene {
    ostrune::test::VirtualScheduler clock;
    QWidget window;
    ostrune::SuperGrid* grid;
    QImage target;

    WobbleScene() {
        QList<ostrune::GridItem*> items;
        for (int i = 0; i < 24; ++i)
            items.append(new ostrune::GridItem(new WobbleCardContent(i * 15), 1 + i % 2, 1));
        grid = new ostrune::SuperGrid(items, 16, 16, 8, [] {});
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(grid);
        window.resize(1200, 900);
        window.show();
        QApplication::processEvents();
        target = QImage(grid->size(), QImage::Format_ARGB32_Premultiplied);
        // The first paint takes the pictures.
        grid->render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
    }
};

void BM_WobbleFrame(benchmark::State& state) {
    WobbleScene scene;
    for (auto _ : state) {
        scene.clock.advance(std::chrono::milliseconds(16));
        scene.target.fill(Qt::white);
        scene.grid->render(&scene.target, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(scene.target.constBits());
    }
}

void BM_UnturnedPicturesFrame(benchmark::State& state) {
    WobbleScene scene;
    QList<QPixmap> pictures;
    QList<QPoint> places;
    for (int i = 0; i < scene.grid->length(); ++i) {
        QWidget* slot = scene.grid->slotAt(i);
        QPixmap pixmap(slot->size());
        pixmap.fill(Qt::transparent);
        slot->render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::IgnoreMask);
        pictures.append(pixmap);
        places.append(slot->pos() + scene.grid->gridOrigin());
    }
    for (auto _ : state) {
        scene.target.fill(Qt::white);
        QPainter p(&scene.target);
        for (qsizetype i = 0; i < pictures.size(); ++i)
            p.drawPixmap(places[i], pictures[i]);
        p.end();
        benchmark::DoNotOptimize(scene.target.constBits());
    }
}

}  // namespace

BENCHMARK(BM_WobbleFrame);
BENCHMARK(BM_UnturnedPicturesFrame);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return ostrune::bench::runWithRatio(argc, argv, "BM_WobbleFrame", "BM_UnturnedPicturesFrame");
}
