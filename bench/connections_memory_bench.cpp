// The resident memory the connections page adds with 10,000 connections (read from
// /proc/self/statm before the page is built and after its first frame), against a QListView
// over a QStandardItemModel of the same row texts. Each side runs in a child process of its own.
// Google Benchmark's flags are ignored. Last line: "ratio=<ours/baseline>".
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QListView>
#include <QProcess>
#include <QStandardItemModel>
#include <cstdio>

#include "actions/global_state.h"
#include "connections_bench_support.h"
#include "l10n/app_localizations.h"
#include "providers/settings.h"
#include "rx/rx.h"
#include "views/connection/connections_view.h"

namespace {

using namespace ostrune;
using namespace ostrune::bench;

long long residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field is the resident size in pages: 25,000 pages of 4096 bytes make 102,400,000
    // bytes. A failed read gives -1.
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

// The memory one side adds; runs in the child.
long long side(bool ours) {
    Feed feed;
    // Parsed before the first reading, so the feed and this list, which both sides need, are not
    // counted.
    const QList<TrackerInfo> connections = readReply(feed.nextReply());
    // Declared before the window, so it outlives the page that the window owns.
    rx::Container container{{appSettingProvider.overrideWithState(AppSettingProps{})}};
    globalState().setContainer(&container);
    Window frame;
    // Showing and painting the empty window first puts the start-up cost of the toolkit into the
    // first reading.
    frame.window.show();
    QApplication::processEvents();
    frame.paint();
    const long long before = residentBytes();
    if (ours) {
        auto* page = new ConnectionsView(&frame.window);
        page->setGeometry(0, 0, kWidth, kHeight);
        // A child added to a window already on show stays hidden until it is shown itself.
        page->show();
        page->takeConnections(connections, QString());
    } else {
        auto* model = new QStandardItemModel(&frame.window);
        for (const TrackerInfo& info : connections)
            model->appendRow(
                new QStandardItem(TrackerInfoExt::desc(info) +
                                  QStringLiteral(" %1 %2").arg(info.upload).arg(info.download)));
        auto* view = new QListView(&frame.window);
        view->setGeometry(0, 0, kWidth, kHeight);
        view->setModel(model);
        view->show();
    }
    frame.paint();
    // Read while the page or view is still alive. If both readings failed this is -1 - -1 = 0,
    // which main rejects as a baseline.
    const long long added = residentBytes() - before;
    globalState().setContainer(nullptr);
    return added;
}

long long runChild(const QString& program, const char* which) {
    QProcess child;
    child.start(program, {QStringLiteral("--side"), QString::fromLatin1(which)});
    // A child that does not finish within two minutes counts as failed.
    if (!child.waitForFinished(120000))
        return -1;
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    // The figure is found by its prefix, so other output from the child does no harm: "added=5000"
    // gives 5000.
    for (const QByteArray& line : lines) {
        if (line.startsWith("added="))
            return line.mid(6).toLongLong();
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    // Set before any application object exists, and inherited by the child processes started
    // below.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program starts itself again with these arguments; this branch is the child, which
    // measures one side and prints it.
    if (argc == 3 && QByteArray(argv[1]) == "--side") {
        QApplication app(argc, argv);
        AppLocalizations::load(Locale(QStringLiteral("en")));
        std::printf("added=%lld\n", side(QByteArray(argv[2]) == "ours"));
        std::fflush(stdout);
        return 0;
    }
    // The parent builds no widgets, so the core application is enough for finding its own path and
    // running the children.
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    // In a shared process, memory freed by the first side could be reused by the second and hide
    // part of its cost.
    const long long ours = runChild(self, "ours");
    const long long baseline = runChild(self, "baseline");
    std::printf("connections page adds %.1f MB\n", double(ours) / (1 << 20));
    std::printf("QListView over QStandardItemModel adds %.1f MB\n", double(baseline) / (1 << 20));
    // A failed side is negative, and a baseline of zero cannot be divided by.
    if (ours < 0 || baseline <= 0) {
        std::printf("ratio=unavailable\n");
        return 1;
    }
    std::printf("ratio=%.3f\n", double(ours) / double(baseline));
    std::fflush(stdout);
    return 0;
}
