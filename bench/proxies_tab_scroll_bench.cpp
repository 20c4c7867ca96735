// Global mode, the "GLOBAL" tab (every node and group): one step of a viewport's height to the
// painted frame, against the same step in an icon-mode QListView over the same names.
#include <QScrollBar>

#include "bench_ratio.h"
#include "proxies_tab_support.h"
#include "views/proxies/proxies_tab_view.h"
#include "views/proxies/proxy_grid_view.h"
#include "views/proxies/proxy_group_view.h"

namespace {

using namespace ostrune;
using namespace ostrune::bench;

// The container is declared outside the inner block, so the view and the window are destroyed
// before the state they read.
void BM_ProxiesTabScroll(benchmark::State& state) {
    const auto container = benchContainer(Mode::global);
    {
        BenchWindow frame;
        auto* view = new ProxiesTabView(&frame.window);
        frame.window.layout()->addWidget(view);
        frame.window.show();
        QApplication::processEvents();
        frame.render();
        ProxyGroupView* page = view->currentPage();
        // Guards the comparison: another tab would hold about 33 cards, while "GLOBAL" holds 300
        // groups and 10,000 nodes.
        if (!page || page->group().name != QStringLiteral("GLOBAL")) {
            state.SkipWithError("the GLOBAL tab is not shown");
            return;
        }
        ProxyGridView* grid = page->grid();
        const int step = grid->viewport()->height();
        for (auto _ : state) {
            int next = grid->scrollOffset() + step;
            // A step past the end goes back to the top instead of stopping at the end: with a step
            // of 300 and a maximum of 1,000 the offsets run 300, 600, 900, 0.
            if (next > grid->maxScrollOffset())
                next = 0;
            grid->setScrollOffset(next);
            frame.render();
        }
        delete view;
    }
    globalState().setContainer(nullptr);
}

void BM_ListViewScroll(benchmark::State& state) {
    const QList<Group> groups = benchGroups(true);
    BenchWindow frame;
    // Index 0 is "GLOBAL", which benchGroups(true) puts first, so the list has the same 10,300
    // names. The widgets belong to the window, which deletes them.
    BareProxiesPage page(&frame.window, groups, 0);
    frame.window.show();
    QApplication::processEvents();
    frame.render();
    QScrollBar* bar = page.list->verticalScrollBar();
    const int step = page.list->viewport()->height();
    for (auto _ : state) {
        int next = bar->value() + step;
        // Wraps by the same rule as the grid, so both sides paint full steps.
        if (next > bar->maximum())
            next = 0;
        bar->setValue(next);
        frame.render();
    }
}

}  // namespace

BENCHMARK(BM_ProxiesTabScroll);
BENCHMARK(BM_ListViewScroll);

int main(int argc, char** argv) {
    startBenchApplication();
    QApplication app(argc, argv);
    ostrune::AppLocalizations::load(ostrune::Locale(QStringLiteral("en")));
    return runWithRatio(argc, argv, "BM_ProxiesTabScroll", "BM_ListViewScroll");
}
