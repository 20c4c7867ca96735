// One frame of a 400 x 300 child shown scaled and turned by SnapshotTransformHost, against
// drawing the same picture untransformed.
#include <QApplication>
#include <QLinearGradient>
#include <QPainter>

#include "bench_ratio.h"
#include "widgets/motion/snapshot_transform_host.h"

namespace {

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
        for (int y = 20; y < height(); y += 24)
            p.drawText(16, y, QStringLiteral("Proxy group"));
    }
};

struct Scene {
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
    QPixmap picture() const {
        QPixmap pixmap(content->size());
        pixmap.fill(Qt::transparent);
        content->render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
        return pixmap;
    }
};

void BM_TransformedHostFrame(benchmark::State& state) {
    Scene scene;
    scene.host->setSnapshotTransform({.scale = 0.9, .turns = 0.05, .opacity = 0.8});
    scene.host->render(&scene.target, QPoint(), QRegion(), QWidget::DrawChildren);  // the grab
    for (auto _ : state) {
        scene.host->render(&scene.target, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(scene.target.constBits());
    }
}

void BM_UntransformedPictureFrame(benchmark::State& state) {
    Scene scene;
    const QPixmap picture = scene.picture();
    for (auto _ : state) {
        QPainter p(&scene.target);
        p.drawPixmap(0, 0, picture);
        p.end();
        benchmark::DoNotOptimize(scene.target.constBits());
    }
}

}  // namespace

BENCHMARK(BM_TransformedHostFrame);
BENCHMARK(BM_UntransformedPictureFrame);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return ostrune::bench::runWithRatio(argc, argv, "BM_TransformedHostFrame",
                                        "BM_UntransformedPictureFrame");
}
