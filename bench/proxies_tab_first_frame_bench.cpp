// The proxies page's tab layout at 1280 x 800 in rule mode, from the groups set to its first
// painted frame, against a QTabBar of the 300 names over an icon-mode QListView of the first
// group's names, in the same window.
#include "bench_ratio.h"
#include "proxies_tab_support.h"
#include "views/proxies/proxies_tab_view.h"
#include "views/proxies/proxy_grid_view.h"
#include "views/proxies/proxy_group_view.h"

namespace {

using namespace ostrune;
using namespace ostrune::bench;

void BM_ProxiesTabFirstFrame(benchmark::State& state) {
    const auto container = benchContainer(Mode::rule);
    {
        BenchWindow frame;
        frame.window.show();
        QApplication::processEvents();
        for (auto _ : state) {
            auto* view = new ProxiesTabView(&frame.window);
            frame.window.layout()->addWidget(view);
            // A layout shows what it takes only once the event loop turns: shown now, so the
            // frame holds the tabs and the cards.
            view->show();
            frame.render();
            state.PauseTiming();
            ProxyGroupView* page = view->currentPage();
            if (!page || !page->grid()->viewport()->isVisible()) {
                state.SkipWithError("the first group's cards are not shown");
                break;
            }
            if (qEnvironmentVariableIsSet("BENCH_SHOT"))
                frame.target.save(qEnvironmentVariable("BENCH_SHOT") + "_ours.png");
            delete view;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            state.ResumeTiming();
        }
    }
    globalState().setContainer(nullptr);
}

void BM_TabBarOverListView(benchmark::State& state) {
    const QList<Group> groups = benchGroups(false);
    BenchWindow frame;
    frame.window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        BareProxiesPage page(&frame.window, groups, 0);
        page.root->show();
        frame.render();
        state.PauseTiming();
        if (!page.list->viewport()->isVisible()) {
            state.SkipWithError("the list is not shown");
            break;
        }
        if (qEnvironmentVariableIsSet("BENCH_SHOT"))
            frame.target.save(qEnvironmentVariable("BENCH_SHOT") + "_bare.png");
        delete page.root;
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_ProxiesTabFirstFrame);
BENCHMARK(BM_TabBarOverListView);

int main(int argc, char** argv) {
    startBenchApplication();
    QApplication app(argc, argv);
    ostrune::AppLocalizations::load(ostrune::Locale(QStringLiteral("en")));
    return runWithRatio(argc, argv, "BM_ProxiesTabFirstFrame", "BM_TabBarOverListView");
}
