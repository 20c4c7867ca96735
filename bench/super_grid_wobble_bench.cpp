// One wobble frame of the editable grid with 24 cards (the tick that turns them and the paint
// of their turned pictures and delete buttons on a cleared target), against the floor of such a
// frame: the same 24 pictures, drawn once, each painted on a cleared target with the transform
// and smooth-pixmap hint its card has in that frame.
#include <QApplication>
#include <QGraphicsEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include "bench_ratio.h"
#include "virtual_scheduler.h"
#include "widgets/grid/grid_item.h"
#include "widgets/grid/super_grid.h"
#include "widgets/motion/snapshot_transform_host.h"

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

void BM_TurnedPicturesFrame(benchmark::State& state) {
    WobbleScene scene;
    // Into the wobble, so the cards stand turned.
    for (int i = 0; i < 5; ++i)
        scene.clock.advance(std::chrono::milliseconds(16));
    QList<QPixmap> pictures;
    QList<QTransform> transforms;
    const auto take = [&](QWidget* widget, const QTransform& transform) {
        QPixmap pixmap(widget->size());
        pixmap.fill(Qt::transparent);
        // The card as it is, not as its host hides it.
        QGraphicsEffect* hiding = widget->graphicsEffect();
        if (hiding)
            hiding->setEnabled(false);
        widget->render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::IgnoreMask);
        if (hiding)
            hiding->setEnabled(true);
        pictures.append(pixmap);
        transforms.append(transform);
    };
    for (int i = 0; i < scene.grid->length(); ++i) {
        auto* host = scene.grid->slotAt(i)->findChild<ostrune::SnapshotTransformHost*>();
        QWidget* card = host->child();
        const QPoint hostInGrid = host->mapTo(scene.grid, QPoint());
        take(card, QTransform::fromTranslate(card->x(), card->y()) * host->paintTransform() *
                       QTransform::fromTranslate(hostInGrid.x(), hostInGrid.y()));
    }
    for (int i = 0; i < scene.grid->length(); ++i) {
        QWidget* button = scene.grid->deleteButtonAt(i);
        if (button)
            take(button, QTransform::fromTranslate(button->x(), button->y()));
    }
    for (auto _ : state) {
        scene.target.fill(Qt::white);
        QPainter p(&scene.target);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        for (qsizetype i = 0; i < pictures.size(); ++i) {
            p.setTransform(transforms[i]);
            p.drawPixmap(0, 0, pictures[i]);
        }
        p.end();
        benchmark::DoNotOptimize(scene.target.constBits());
    }
}

}  // namespace

BENCHMARK(BM_WobbleFrame);
BENCHMARK(BM_TurnedPicturesFrame);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return ostrune::bench::runWithRatio(argc, argv, "BM_WobbleFrame", "BM_TurnedPicturesFrame");
}
