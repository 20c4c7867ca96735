// The proxies list at 1280 x 800, 300 unfolded groups of 40, from the state set to its first
// painted frame, against a QListView over a QStringListModel with as many uniform rows (headers
// and card rows) in the same window.
#include "bench_ratio.h"
#include "proxies_list_support.h"
#include "views/proxies/proxies_list_view.h"

namespace {

using namespace ostrune;
using namespace ostrune::bench;

void BM_ProxiesListFirstFrame(benchmark::State& state) {
    const ProxiesListState listState = listBenchState();
    const auto container = listBenchContainer(listState);
    {
        BenchWindow frame;
        frame.window.show();
        QApplication::processEvents();
        for (auto _ : state) {
            auto* view = new ProxiesListView(&frame.window);
            frame.window.layout()->addWidget(view);
            // A layout shows what it takes only once the event loop turns: shown now, so the
            // frame holds the list's rows.
            view->show();
            frame.render();
            state.PauseTiming();
            delete view;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            state.ResumeTiming();
        }
    }
    globalState().setContainer(nullptr);
}

void BM_BareListFirstFrame(benchmark::State& state) {
    const QStringList rows = bareListRows(listBenchState());
    BenchWindow frame;
    frame.window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        QListView* list = bareList(&frame.window, rows);
        list->show();
        frame.render();
        state.PauseTiming();
        delete list;
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_ProxiesListFirstFrame);
BENCHMARK(BM_BareListFirstFrame);

int main(int argc, char** argv) {
    startBenchApplication();
    QApplication app(argc, argv);
    ostrune::AppLocalizations::load(ostrune::Locale(QStringLiteral("en")));
    return runWithRatio(argc, argv, "BM_ProxiesListFirstFrame", "BM_BareListFirstFrame");
}
