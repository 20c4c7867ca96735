// One scroll frame of a column of 200 switch rows built from our controls, under the
// application's scroll behaviour, against the same column of plain check box rows in a plain
// scroll area.
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <functional>

#include "bench_ratio.h"
#include "widgets/material/divider.h"
#include "widgets/material/material_switch.h"
#include "widgets/scroll/base_scroll_behavior.h"

namespace {

// Column takes a row factory, builds the whole scrolled column in its constructor and keeps it
// alive for the run. Each benchmark creates one Column outside its timing loop, so only frame() is
// measured: it moves the scroll bar, delivers posted events and paints into an image.
constexpr int kRows = 200;

struct Column {
    QScrollArea area;
    QImage target{360, 480, QImage::Format_ARGB32_Premultiplied};
    int step = 0;

    explicit Column(const std::function<QWidget*(int)>& row) {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->setSpacing(0);
        for (int i = 0; i < kRows; ++i)
            layout->addWidget(row(i));
        // The layout must already be on content when it is handed over, and the area then owns
        // content and its rows.
        area.setWidget(content);
        area.setWidgetResizable(true);
        area.resize(360, 480);
        area.show();
        // Layout has to run before the first frame(), since the bar has no range until the
        // content's height is known.
        QApplication::processEvents();
    }
    // Moves by a frame's worth of a fling and draws what the window would show.
    void frame() {
        QScrollBar* bar = area.verticalScrollBar();
        // With a maximum of 1000, step runs 37, 74 and so on, and 999 wraps to 36. If nothing can
        // scroll, the divisor is 1 and step stays 0.
        step = (step + 37) % std::max(1, bar->maximum());
        bar->setValue(step);
        QApplication::sendPostedEvents();
        area.render(&target);
    }
};

QWidget* switchRow(int i) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("Setting %1").arg(i)), 1);
    auto* toggle = new ostrune::MaterialSwitch;
    toggle->setChecked(i % 2 == 0);
    layout->addWidget(toggle);
    // The row keeps its own margins while this outer widget has none, so the line below spans the
    // full width.
    auto* wrap = new QWidget;
    auto* column = new QVBoxLayout(wrap);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(row);
    column->addWidget(new ostrune::Divider(1));
    return wrap;
}

QWidget* checkBoxRow(int i) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("Setting %1").arg(i)), 1);
    auto* box = new QCheckBox;
    box->setChecked(i % 2 == 0);
    layout->addWidget(box);
    auto* wrap = new QWidget;
    auto* column = new QVBoxLayout(wrap);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(row);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);
    return wrap;
}

void BM_SwitchRowsScrollFrame(benchmark::State& state) {
    ostrune::BaseScrollBehavior::install();
    Column column(switchRow);
    for (auto _ : state) {
        column.frame();
        benchmark::DoNotOptimize(column.target.constBits());
    }
}

void BM_PlainCheckBoxRowsScrollFrame(benchmark::State& state) {
    Column column(checkBoxRow);
    for (auto _ : state) {
        column.frame();
        benchmark::DoNotOptimize(column.target.constBits());
    }
}

}  // namespace

BENCHMARK(BM_SwitchRowsScrollFrame);
BENCHMARK(BM_PlainCheckBoxRowsScrollFrame);

int main(int argc, char** argv) {
    // The platform plugin is picked in the QApplication constructor, so the variable must be set
    // before it. A value given by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return ostrune::bench::runWithRatio(argc, argv, "BM_SwitchRowsScrollFrame",
                                        "BM_PlainCheckBoxRowsScrollFrame");
}
