// The proxies list, 300 unfolded groups of 40: one step of a viewport's height, pinned header
// included, to the painted frame, against the same step in a QListView of as many uniform rows.
#include <QScrollBar>

#include "bench_ratio.h"
#include "proxies_list_support.h"
#include "views/proxies/proxies_list_view.h"

namespace {

using namespace ostrune;
using namespace ostrune::bench;

// Building the view and painting its first frame happen before the loop, so the timing covers only
// the offset change and the repaint.
void BM_ProxiesListScroll(benchmark::State& state) {
    const auto container = listBenchContainer(listBenchState());
    {
        BenchWindow frame;
        auto* view = new ProxiesListView(&frame.window);
        frame.window.layout()->addWidget(view);
        frame.window.show();
        QApplication::processEvents();
        frame.render();
        // Read after the window is shown and painted, since the viewport has no laid-out height
        // before that.
        const double step = view->viewport()->height();
        for (auto _ : state) {
            double next = view->scrollOffset() + step;
            if (next > view->maxScrollOffset())
                next = 0;
            view->setScrollOffset(next);
            frame.render();
        }
        // Checked once after the timing, so it costs the loop nothing; without a pinned header the
        // run is reported as an error.
        if (!view->pinnedHeader())
            state.SkipWithError("no pinned header");
        delete view;
    }
    // Cleared while the container is still alive, so the global state never points at a destroyed
    // one.
    globalState().setContainer(nullptr);
}

void BM_BareListScroll(benchmark::State& state) {
    BenchWindow frame;
    // Each group gives one header row and 40 / 5 = 8 card rows, so 300 groups make 2,700 rows.
    QListView* list = bareList(&frame.window, bareListRows(listBenchState()));
    frame.window.show();
    QApplication::processEvents();
    frame.render();
    QScrollBar* bar = list->verticalScrollBar();
    const int step = list->viewport()->height();
    for (auto _ : state) {
        int next = bar->value() + step;
        if (next > bar->maximum())
            next = 0;
        bar->setValue(next);
        frame.render();
    }
}

}  // namespace

BENCHMARK(BM_ProxiesListScroll);
BENCHMARK(BM_BareListScroll);

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin from the environment as it is
    // constructed.
    startBenchApplication();
    QApplication app(argc, argv);
    ostrune::AppLocalizations::load(ostrune::Locale(QStringLiteral("en")));
    return runWithRatio(argc, argv, "BM_ProxiesListScroll", "BM_BareListScroll");
}
