// One frame of a side sheet opening over a 1280 x 800 window (the blurred page, the barrier and
// the panel), against one frame of the same window without the sheet.
#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>

#include "bench_ratio.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/navigation/modal_side_sheet_route.h"
#include "widgets/navigation/navigator.h"
#include "widgets/navigation/page_route.h"

namespace {

using namespace ostrune;

// A page of cards with text, like the profiles page.
QWidget* busyPage() {
    auto* page = new QWidget;
    // A child widget does not fill its background by default, so this makes the page paint its
    // whole area.
    page->setAutoFillBackground(true);
    auto* grid = new QGridLayout(page);
    for (int i = 0; i < 24; ++i) {
        auto* card = new QLabel(
            QStringLiteral("Profile %1\n12.4 GB of 100 GB\nupdated 3 min ago").arg(i + 1));
        card->setAlignment(Qt::AlignCenter);
        card->setAutoFillBackground(true);
        QPalette p = card->palette();
        // Steps the hue by 37 degrees so that neighbouring cards differ, wrapping at 360: card 10
        // gets 370 % 360 = 10.
        p.setColor(QPalette::Window, QColor::fromHsv((i * 37) % 360, 60, 230));
        card->setPalette(p);
        // Four columns and six rows: card 23 lands in row 5, column 3.
        grid->addWidget(card, i / 4, i % 4);
    }
    return page;
}

QWidget* sheetContent() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    for (int i = 0; i < 12; ++i)
        column->addWidget(new QLabel(QStringLiteral("Setting %1").arg(i + 1)));
    column->addStretch(1);
    return content;
}

// Ignores both animations and returns a default transform for either layout direction, so the
// page's own transition adds no changing position to the frames.
class NoMotion final : public PageTransitionBuilder {
public:
    void setAnimations(Animation&, Animation&) override {}
    SnapshotTransform pageTransform(Qt::LayoutDirection) const override { return {}; }
};

// The window with the busy page in a navigator, shared by both benchmarks so that they differ only
// by the sheet. window is declared first because the navigator's initializer takes its address.
struct Scene {
    QWidget window;
    Navigator* navigator = new Navigator(&window);
    QImage target{1280, 800, QImage::Format_ARGB32_Premultiplied};

    Scene() {
        window.resize(1280, 800);
        navigator->setGeometry(0, 0, 1280, 800);
        (void)navigator->push<int>(
            new PageRoute([] { return busyPage(); }, std::make_unique<NoMotion>(), Duration(1)));
        window.show();
        // Lets the showing and layout events run here, before timing starts.
        QApplication::processEvents();
    }
    void frame() {
        // Passing only DrawChildren leaves out the window's own background, which the default
        // flags would also draw.
        window.render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(target.constBits());
    }
};

void BM_OpeningSideSheetFrame(benchmark::State& state) {
    Scene scene;
    (void)showModalSideSheet<int>(
        scene.navigator, [] { return sheetContent(); }, BoxConstraints{0, 360}, true);
    // The sheet was just pushed on this navigator, so its route is the top one; the cast gives
    // access to its backdrop and animation.
    auto* route = qobject_cast<ModalSideSheetRoute*>(scene.navigator->topRoute());
    QElapsedTimer waited;
    waited.start();
    // Waits for the backdrop before timing, so that preparing it is not charged to the frames. The
    // wait is limited to about 10 seconds, after which the run goes on regardless.
    while (route->backdrop().isNull() && waited.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    // Climbs by 0.01 from 0.3 until it passes 0.9, then starts again, so the sheet stays partly
    // open and never reaches either end.
    double value = 0.3;
    for (auto _ : state) {
        // A new place every frame, as while the panel slides in.
        value = value > 0.9 ? 0.3 : value + 0.01;
        // The timed loop processes no events, so the position comes from this call and not from a
        // running animation.
        route->animation()->setValue(value);
        scene.frame();
    }
}

void BM_PlainWindowFrame(benchmark::State& state) {
    Scene scene;
    for (auto _ : state)
        scene.frame();
}

}  // namespace

BENCHMARK(BM_OpeningSideSheetFrame);
BENCHMARK(BM_PlainWindowFrame);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Needed before the benchmarks run, because each of them builds its widgets in a Scene of its
    // own.
    QApplication app(argc, argv);
    return ostrune::bench::runWithRatio(argc, argv, "BM_OpeningSideSheetFrame",
                                        "BM_PlainWindowFrame");
}
