// The resident memory the proxies page adds showing the "GLOBAL" tab in global mode (10,000
// nodes in 300 groups plus "GLOBAL"), read from /proc/self/statm before the page is built and
// after its first frame, against a QTabBar of the same group names over an icon-mode QListView
// of the "GLOBAL" group's names. Each side runs in a child process of its own; the groups are in
// memory before the first reading on both sides. Google Benchmark's flags are ignored. Last
// line: "ratio=<ours/baseline>".
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <cstdio>

#include "proxies_tab_support.h"
#include "views/proxies/proxies_tab_view.h"
#include "views/proxies/proxies_view.h"
#include "views/proxies/proxy_group_view.h"

namespace {

using namespace ostrune;
using namespace ostrune::bench;

long long residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

// The memory one side adds; runs in the child. -1 when the page does not show "GLOBAL".
long long side(bool ours) {
    const auto container = benchContainer(Mode::global);
    const QList<Group> groups = benchGroups(true);
    long long added = -1;
    {
        BenchWindow frame;
        frame.window.show();
        QApplication::processEvents();
        frame.render();
        const long long before = residentBytes();
        bool shown = true;
        if (ours) {
            auto* page = new ProxiesView(&frame.window);
            frame.window.layout()->addWidget(page);
            // A layout shows what it takes only once the event loop turns.
            page->show();
            frame.render();
            ProxiesTabView* tabs = page->tabView();
            ProxyGroupView* current = tabs ? tabs->currentPage() : nullptr;
            shown = current && current->group().name == QStringLiteral("GLOBAL");
        } else {
            BareProxiesPage page(&frame.window, groups, 0);
            page.root->show();
            frame.render();
            shown = page.tabs->tabText(page.tabs->currentIndex()) == QStringLiteral("GLOBAL");
        }
        if (shown)
            added = residentBytes() - before;
    }
    globalState().setContainer(nullptr);
    return added;
}

long long runChild(const QString& program, const char* which) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {QStringLiteral("--side"), QString::fromLatin1(which)});
    if (!child.waitForFinished(120000))
        return -1;
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("added="))
            return line.mid(6).toLongLong();
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    startBenchApplication();
    if (argc == 3 && QByteArray(argv[1]) == "--side") {
        QApplication app(argc, argv);
        AppLocalizations::load(Locale(QStringLiteral("en")));
        std::printf("added=%lld\n", side(QByteArray(argv[2]) == "ours"));
        std::fflush(stdout);
        return 0;
    }
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    const long long ours = runChild(self, "ours");
    const long long baseline = runChild(self, "baseline");
    std::printf("proxies page on GLOBAL adds %.1f MB\n", double(ours) / (1 << 20));
    std::printf("QTabBar over an icon-mode QListView adds %.1f MB\n", double(baseline) / (1 << 20));
    if (ours < 0 || baseline <= 0) {
        std::printf("ratio=unavailable\n");
        return 1;
    }
    std::printf("ratio=%.3f\n", double(ours) / double(baseline));
    std::fflush(stdout);
    return 0;
}
