// One poll of the connections page with 10,000 connections, 5 % of them new at each poll and
// every byte count growing: the process CPU time from reading the core's reply to the painted
// frame, against the same reply read into a QListView over a QAbstractListModel of one text per
// connection, updated with dataChanged for the rows that changed and painted. Median of 30 polls
// each. Last line: "ratio=<ours/baseline>".
#include <QAbstractListModel>
#include <QApplication>
#include <QListView>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "actions/global_state.h"
#include "connections_bench_support.h"
#include "l10n/app_localizations.h"
#include "providers/settings.h"
#include "rx/rx.h"
#include "views/connection/connections_view.h"
#include "views/connection/tracker_infos_list.h"
#include "widgets/list/live_list_view.h"

namespace {

using namespace ostrune;
using namespace ostrune::bench;

constexpr int kPolls = 30;

// Counts the CPU time of all threads in this process and leaves out time spent waiting.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Works on its own copy, which must not be empty. With an even count it takes the upper middle
// value: of 30 times, the sixteenth smallest.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<double> pollPage() {
    rx::Container container{{appSettingProvider.overrideWithState(AppSettingProps{})}};
    globalState().setContainer(&container);
    std::vector<double> times;
    {
        // The enclosing block destroys the page and its window while the global state still has
        // the container.
        Feed feed;
        Window frame;
        auto* page = new ConnectionsView(&frame.window);
        page->setGeometry(0, 0, kWidth, kHeight);
        frame.window.show();
        QApplication::processEvents();
        // One round more than is recorded: the first fills an empty page and is left out, so 30
        // updates of a full page remain.
        for (int i = 0; i < kPolls + 1; ++i) {
            const std::string reply = feed.nextReply();
            // The clock starts after the reply is made and before it is parsed, so parsing counts
            // on both sides.
            const double start = cpuSeconds();
            page->takeConnections(readReply(reply), QString());
            frame.paint();
            if (i > 0)
                times.push_back(cpuSeconds() - start);
        }
        // Guards against timing a page that drew nothing: it must hold every connection and have
        // built at least one row. It only prints a notice; the times are still returned.
        if (page->shown().size() != kConnections || !page->body()->list()->builtRowCount())
            std::printf("the page did not show the connections\n");
    }
    globalState().setContainer(nullptr);
    return times;
}

// A flat list model with one ready-made text per row. The two lists run in parallel, the same
// index meaning the same connection.
class Connections final : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& parent) const override {
        // A flat list has rows only under the invalid root index.
        return parent.isValid() ? 0 : int(_texts.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return _texts.value(index.row());
    }
    void take(const QList<TrackerInfo>& list) {
        // A change of length resets the whole model. With this feed that happens once, from 0 to
        // 10,000 rows in the untimed round; later replies take the row-by-row path below.
        if (list.size() != _ids.size()) {
            beginResetModel();
            _ids.clear();
            _texts.clear();
            for (const TrackerInfo& info : list) {
                _ids << info.id;
                _texts << text(info);
            }
            endResetModel();
            return;
        }
        // Rows are matched by position, which fits a feed that replaces connections in place. A
        // kept connection's counts grow at each poll, so its text differs and its row is
        // signalled.
        for (qsizetype i = 0; i < list.size(); ++i) {
            QString next = text(list[i]);
            if (next == _texts[i])
                continue;
            _ids[i] = list[i].id;
            _texts[i] = std::move(next);
            emit dataChanged(index(int(i)), index(int(i)));
        }
    }

private:
    static QString text(const TrackerInfo& info) {
        return TrackerInfoExt::desc(info) +
               QStringLiteral(" %1 %2").arg(info.upload).arg(info.download);
    }
    QStringList _ids;
    QStringList _texts;
};

std::vector<double> pollBaseline() {
    std::vector<double> times;
    // A new feed starts again from the first reply, so the baseline sees the same data as the
    // page.
    Feed feed;
    Window frame;
    auto* view = new QListView(&frame.window);
    view->setGeometry(0, 0, kWidth, kHeight);
    // Lets the view measure one row instead of all 10,000, which keeps the baseline fast.
    view->setUniformItemSizes(true);
    Connections model;
    view->setModel(&model);
    frame.window.show();
    QApplication::processEvents();
    for (int i = 0; i < kPolls + 1; ++i) {
        const std::string reply = feed.nextReply();
        const double start = cpuSeconds();
        model.take(readReply(reply));
        frame.paint();
        if (i > 0)
            times.push_back(cpuSeconds() - start);
    }
    // The model was declared after the window and is destroyed before it, so the view lets go of
    // it first.
    view->setModel(nullptr);
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppLocalizations::load(Locale(QStringLiteral("en")));
    // The sides run one after the other, and the page's window is gone before the baseline starts.
    const double ours = median(pollPage());
    const double baseline = median(pollBaseline());
    std::printf("connections page poll: %.2f ms CPU (median of %d)\n", ours * 1e3, kPolls);
    std::printf("QListView poll: %.2f ms CPU (median of %d)\n", baseline * 1e3, kPolls);
    std::printf("ratio=%.3f\n", ours / baseline);
    std::fflush(stdout);
    return 0;
}
