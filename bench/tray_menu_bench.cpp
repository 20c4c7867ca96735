// The tray menu of a large profile: Tray::update with 50 groups of 200 members (the model, then
// the QMenu the tray service draws from it), against a QMenu built straight from the names.
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include "bench_ratio.h"
#include "platform/tray.h"
#include "platform/ui/qt_tray_service.h"

namespace {

using namespace ostrune;

// Fifty groups of 200 give 10,000 member entries. Both benchmarks walk the same state, so their
// ratio compares equal menus.
constexpr int kGroups = 50;
constexpr int kMembers = 200;

// The state is built once, at the first call, and then kept for the whole process; callers get a
// reference and copy nothing.
const TrayState& bigState() {
    static const TrayState state = [] {
        TrayState s;
        s.isStart = true;
        for (int g = 0; g < kGroups; ++g) {
            Group group;
            group.name = QStringLiteral("Group %1").arg(g);
            for (int m = 0; m < kMembers; ++m) {
                Proxy proxy;
                proxy.name = QStringLiteral("Node %1-%2").arg(g).arg(m);
                group.all.append(proxy);
            }
            s.groups.append(group);
        }
        return s;
    }();
    return state;
}

void BM_TrayUpdate(benchmark::State& state) {
    QTemporaryDir dir;
    const QString iconPath = dir.filePath(QStringLiteral("icon.png"));
    QImage square(18, 18, QImage::Format_ARGB32);
    square.fill(Qt::blue);
    square.save(iconPath, "PNG");
    QtTrayService service;
    TrayActions actions;
    // The answer is the same for every group asked about, and BM_DirectQMenu checks the same name.
    actions.selectedProxyName = [](const QString&) { return QStringLiteral("Node 0-0"); };
    Tray tray(service, actions, iconPath, {});
    for (auto _ : state) {
        auto task = tray.update(bigState(), Traffic{});
        // No event loop runs here, so objects put aside with deleteLater would pile up over the
        // iterations; this destroys them within the timed pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        benchmark::DoNotOptimize(service.menu());
    }
    // A menu with fewer top-level entries than groups cannot hold one submenu per group, so the
    // run is reported as an error.
    if (!service.menu() || service.menu()->actions().size() < kGroups)
        state.SkipWithError("the menu was not built");
}

void BM_DirectQMenu(benchmark::State& state) {
    std::unique_ptr<QMenu> menu;
    for (auto _ : state) {
        auto next = std::make_unique<QMenu>();
        for (const Group& group : bigState().groups) {
            QMenu* sub = next->addMenu(group.name);
            for (const Proxy& proxy : group.all) {
                QAction* action = sub->addAction(proxy.name);
                action->setCheckable(true);
                action->setChecked(proxy.name == QStringLiteral("Node 0-0"));
                // With the new menu as the connection's context, the connection ends with that
                // menu.
                QObject::connect(action, &QAction::triggered, next.get(), [] {});
            }
        }
        // The old menu is released first so that deleteLater, not the unique_ptr, ends it; the
        // posted events below then destroy it. In the first pass there is none.
        if (menu)
            menu.release()->deleteLater();
        menu = std::move(next);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        benchmark::DoNotOptimize(menu.get());
    }
}

BENCHMARK(BM_TrayUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectQMenu)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A platform already chosen in the environment is kept; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return ostrune::bench::runWithRatio(argc, argv, "BM_TrayUpdate", "BM_DirectQMenu");
}
