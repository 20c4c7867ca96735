// Opening a list of 5,000 settings rows to its first painted frame, against a QListView with
// uniform item sizes over a QStringListModel of the same texts.
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QStringListModel>
#include <memory>

#include "bench_ratio.h"
#include "widgets/list/lazy_list_view.h"
#include "widgets/list/list_item.h"
#include "widgets/list/sections.h"

namespace {

constexpr int kRows = 5000;
constexpr QSize kWindow{420, 760};

const QStringList& texts() {
    static const QStringList list = [] {
        QStringList out;
        for (int i = 0; i < kRows; ++i)
            out << QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250);
        return out;
    }();
    return list;
}

// Shows the list and draws its first frame.
void firstFrame(QWidget* list) {
    list->resize(kWindow);
    list->show();
    // Delivers the layout requests posted by the resize and show, so the frame is drawn with
    // settled geometry.
    QApplication::sendPostedEvents();
    QImage target(kWindow, QImage::Format_ARGB32_Premultiplied);
    list->render(&target);
    benchmark::DoNotOptimize(target.constBits());
}

void BM_LazyListViewOpen(benchmark::State& state) {
    for (auto _ : state) {
        // The unique_ptr deletes the list at the end of each pass, so teardown is timed along with
        // opening, as it is for the baseline.
        std::unique_ptr<QWidget> list(ostrune::generateListView(kRows, [](qsizetype i) {
            auto* title = new QLabel(texts()[i]);
            title->setTextFormat(Qt::PlainText);
            return new ostrune::ListItem(ostrune::ListItemProps{.title = title, .onTap = [] {}});
        }));
        firstFrame(list.get());
    }
}

void BM_QListViewOpen(benchmark::State& state) {
    for (auto _ : state) {
        auto list = std::make_unique<QListView>();
        QStringListModel model(texts());
        // Lets the view use one row's size for the whole list instead of measuring each row.
        list->setUniformItemSizes(true);
        list->setModel(&model);
        firstFrame(list.get());
        // The model is declared after the list and would be destroyed first; this ends the view
        // while its model still exists.
        list.reset();
    }
}

}  // namespace

BENCHMARK(BM_LazyListViewOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QListViewOpen)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The names must follow the registered functions, so renaming a benchmark means changing it
    // here too.
    return ostrune::bench::runWithRatio(argc, argv, "BM_LazyListViewOpen", "BM_QListViewOpen");
}
