// Painting 100 cards in a scroll area, against 100 plain frames of the same sizes with a flat
// fill in the same kind of scroll area.
#include <QApplication>
#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>

#include "bench_ratio.h"
#include "theme/app_theme.h"
#include "widgets/card/common_card.h"

namespace {

constexpr int kCards = 100;
constexpr QSize kCardSize(320, 64);

// What a card holds: nothing that paints, so the card's own painting is what is measured.
class CardBody final : public QWidget {
public:
    QSize sizeHint() const override { return kCardSize; }
    QSize minimumSizeHint() const override { return kCardSize; }
};

struct Column {
    QScrollArea area;
    QWidget* content = new QWidget;
    QImage target;

    explicit Column(const std::function<QWidget*(int)>& item) {
        ostrune::AppTheme::provideScope(&area, ostrune::AppTheme::of(nullptr));
        auto* layout = new QVBoxLayout(content);
        layout->setSpacing(8);
        for (int i = 0; i < kCards; ++i)
            layout->addWidget(item(i));
        area.setWidget(content);
        area.setWidgetResizable(true);
        area.resize(360, 480);
        area.show();
        QApplication::processEvents();
        target = QImage(content->size(), QImage::Format_ARGB32_Premultiplied);
    }
    // Every item painted once, as a scroll through the whole list would.
    void paint() { content->render(&target); }
};

QWidget* card(int i) {
    ostrune::CommonCardOptions options;
    options.onPressed = [] {};
    options.isSelected = i % 3 == 0;
    options.isDanger = i % 7 == 0;
    return new ostrune::CommonCard(
        i % 2 ? ostrune::CommonCardType::filled : ostrune::CommonCardType::plain, new CardBody,
        options);
}

QWidget* frame(int) {
    auto* f = new QFrame;
    f->setFixedSize(kCardSize);
    f->setAutoFillBackground(true);
    QPalette palette = f->palette();
    palette.setColor(QPalette::Window, QColor(0xF3, 0xED, 0xF7));
    f->setPalette(palette);
    return f;
}

void BM_CommonCardsPaint(benchmark::State& state) {
    Column column(card);
    for (auto _ : state) {
        column.paint();
        benchmark::DoNotOptimize(column.target.constBits());
    }
}

void BM_PlainFramesPaint(benchmark::State& state) {
    Column column(frame);
    for (auto _ : state) {
        column.paint();
        benchmark::DoNotOptimize(column.target.constBits());
    }
}

}  // namespace

BENCHMARK(BM_CommonCardsPaint);
BENCHMARK(BM_PlainFramesPaint);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return ostrune::bench::runWithRatio(argc, argv, "BM_CommonCardsPaint", "BM_PlainFramesPaint");
}
