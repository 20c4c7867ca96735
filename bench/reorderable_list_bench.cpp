// 10,000 rows in the reorderable list (the model handed over and one frame after a scroll),
// against a QListView over a QStringListModel with the same texts.
#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>

#include "bench_ratio.h"
#include "widgets/list/reorderable_list.h"

namespace {

const QStringList& benchTexts() {
    static const QStringList texts = [] {
        QStringList list;
        for (int i = 0; i < 10000; ++i)
            list << QStringLiteral("DOMAIN-SUFFIX,example%1.com,Proxy").arg(i);
        return list;
    }();
    return texts;
}

template <typename View, typename Setup>
void loadAndScroll(benchmark::State& state, Setup setup) {
    QImage target(400, 600, QImage::Format_ARGB32_Premultiplied);
    QStyledItemDelegate delegate;
    for (auto _ : state) {
        QStringListModel model(benchTexts());
        View view;
        view.resize(400, 600);
        setup(view, model, delegate);
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
        view.viewport()->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_ReorderableList(benchmark::State& state) {
    loadAndScroll<ostrune::ReorderableList>(
        state,
        [](ostrune::ReorderableList& view, QStringListModel& model, QStyledItemDelegate& delegate) {
            view.setRowHeight(view.fontMetrics().height() + 4);
            view.setModel(&model);
            view.setItemDelegate(&delegate);
        });
}

void BM_QListView(benchmark::State& state) {
    loadAndScroll<QListView>(
        state, [](QListView& view, QStringListModel& model, QStyledItemDelegate& delegate) {
            view.setUniformItemSizes(true);
            view.setModel(&model);
            view.setItemDelegate(&delegate);
            // The view lays its rows out when shown; do it here, as a shown view would.
            view.doItemsLayout();
        });
}

}  // namespace

BENCHMARK(BM_ReorderableList);
BENCHMARK(BM_QListView);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return ostrune::bench::runWithRatio(argc, argv, "BM_ReorderableList", "BM_QListView");
}
