// One frame of a 400 x 300 child shown scaled, turned and faded by SnapshotTransformHost, against
// the floor of such a frame: the same picture, drawn once, painted with the same transform,
// opacity and smooth-pixmap hint.
#include <QApplication>
#include <QLinearGradient>
#include <QPainter>

#include "bench_ratio.h"
#include "widgets/motion/snapshot_transform_host.h"

namespace {

// Both benchmarks paint this same content, so they differ only in who applies the transform.
class Content final : public QWidget {
public:
    QSize sizeHint() const override { return {400, 300}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(0x19, 0x76, 0xD2));
        g.setColorAt(1, QColor(0xD3, 0x2F, 0x2F));
        p.fillRect(rect(), g);
        p.setPen(Qt::white);
        // At a height of 300 the baselines run from 20 to 284, which makes twelve rows of text.
        for (int y = 20; y < height(); y += 24)
            p.drawText(16, y, QStringLiteral("Proxy group"));
    }
};

struct Scene {
    // Declared before the host, which takes its address as parent and is deleted along with it.
    QWidget window;
    ostrune::SnapshotTransformHost* host = new ostrune::SnapshotTransformHost(&window);
    Content* content = new Content;
    QImage target{400, 300, QImage::Format_ARGB32_Premultiplied};

    Scene() {
        host->setChild(content);
        host->setGeometry(0, 0, 400, 300);
        window.resize(400, 300);
        window.show();
        QApplication::processEvents();
    }
    // Renders the child directly, so the host's scale, turn and opacity stay out of the pixmap.
    // The transparent fill is needed because a new QPixmap starts with undefined contents.
    QPixmap picture() const {
        QPixmap pixmap(content->size());
        pixmap.fill(Qt::transparent);
        content->render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::IgnoreMask);
        return pixmap;
    }
};

// A new turn every frame, as while an animation runs.
ostrune::SnapshotTransform frameTransform(int frame) {
    // The turns repeat every ten frames: frame 13 gives 0.053, the same as frame 3.
    return {.scale = 0.9, .turns = 0.05 + 0.001 * (frame % 10), .opacity = 0.8};
}

void BM_TransformedHostFrame(benchmark::State& state) {
    Scene scene;
    scene.host->setSnapshotTransform(frameTransform(0));
    scene.host->render(&scene.target, QPoint(), QRegion(), QWidget::DrawChildren);  // the grab
    int frame = 0;
    for (auto _ : state) {
        // Counting starts at 1, so even the first timed frame differs from the transform set
        // before the loop.
        scene.host->setSnapshotTransform(frameTransform(++frame));
        scene.host->render(&scene.target, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(scene.target.constBits());
    }
}

void BM_TransformedPictureFrame(benchmark::State& state) {
    Scene scene;
    const QPixmap picture = scene.picture();
    QList<QTransform> transforms;
    for (int i = 0; i < 10; ++i) {
        // The host computes its own matrices ahead of the loop, so the floor paints exactly the
        // same geometry without paying for the calculation.
        scene.host->setSnapshotTransform(frameTransform(i));
        transforms.append(scene.host->paintTransform());
    }
    int frame = 0;
    for (auto _ : state) {
        QPainter p(&scene.target);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Must equal the opacity in frameTransform, or the two benchmarks blend differently.
        p.setOpacity(0.8);
        // The index follows the host benchmark's frames: frame 13 takes entry 3.
        p.setTransform(transforms[++frame % 10]);
        p.drawPixmap(0, 0, picture);
        p.end();
        benchmark::DoNotOptimize(scene.target.constBits());
    }
}

}  // namespace

BENCHMARK(BM_TransformedHostFrame);
BENCHMARK(BM_TransformedPictureFrame);

int main(int argc, char** argv) {
    // Has to come before QApplication, whose constructor picks the platform plugin. A value
    // already set wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return ostrune::bench::runWithRatio(argc, argv, "BM_TransformedHostFrame",
                                        "BM_TransformedPictureFrame");
}
