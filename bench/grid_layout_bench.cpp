// One layout pass of a Grid with 200 cards of mixed spans, against a QGridLayout placing the
// same 200 widgets with the same spans.
#include <QApplication>
#include <QGridLayout>
#include <QWidget>

#include "bench_ratio.h"
#include "widgets/grid/grid.h"
#include "widgets/grid/grid_item.h"

namespace {

constexpr int kItems = 200;
constexpr int kColumns = 8;

// Spans 1..4 columns, some with a fixed row count and some at their natural height.
int spanOf(int i) {
    return 1 + (i * 7) % 4;
}
std::optional<int> rowsOf(int i) {
    return i % 3 == 0 ? std::nullopt : std::optional<int>(1 + i % 2);
}

class Card final : public QWidget {
public:
    QSize sizeHint() const override { return {40, 60}; }
};

struct GridScene {
    QWidget host;
    ostrune::Grid* grid = new ostrune::Grid(&host, kColumns, 8, 8);
    GridScene() {
        for (int i = 0; i < kItems; ++i)
            grid->addWidget(new ostrune::GridItem(new Card, spanOf(i), rowsOf(i)));
        host.resize(1200, 4000);
    }
};

struct QGridScene {
    QWidget host;
    QGridLayout* grid = new QGridLayout(&host);
    QGridScene() {
        grid->setSpacing(8);
        grid->setContentsMargins(0, 0, 0, 0);
        int row = 0;
        int column = 0;
        for (int i = 0; i < kItems; ++i) {
            const int span = spanOf(i);
            if (column + span > kColumns) {
                ++row;
                column = 0;
            }
            grid->addWidget(new Card, row, column, rowsOf(i).value_or(1), span);
            column += span;
        }
        host.resize(1200, 4000);
    }
};

template <class Scene>
void layoutPasses(benchmark::State& state) {
    Scene scene;
    int width = 1200;
    for (auto _ : state) {
        // Another width each time, so nothing is reused from the pass before.
        width = width == 1200 ? 1199 : 1200;
        scene.grid->invalidate();
        scene.grid->setGeometry(QRect(0, 0, width, 4000));
        benchmark::ClobberMemory();
    }
}

void BM_GridLayoutPass(benchmark::State& state) {
    layoutPasses<GridScene>(state);
}
void BM_QGridLayoutPass(benchmark::State& state) {
    layoutPasses<QGridScene>(state);
}

BENCHMARK(BM_GridLayoutPass);
BENCHMARK(BM_QGridLayoutPass);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return ostrune::bench::runWithRatio(argc, argv, "BM_GridLayoutPass", "BM_QGridLayoutPass");
}
