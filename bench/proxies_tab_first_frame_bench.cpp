// The proxies page's tab layout at 1280 x 800 in rule mode, from the groups set to its first
// painted frame, against a QTabBar of the 300 names over an icon-mode QListView of the first
// group's names, in the same window.
#include "bench_ratio.h"
#include "proxies_tab_support.h"
#include "views/proxies/proxies_tab_view.h"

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
            frame.render();
            state.PauseTiming();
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
        frame.render();
        state.PauseTiming();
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
