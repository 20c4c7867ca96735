// The logs page shown and following while 1,000 lines a second arrive through the log list for
// 10 s: the process CPU time, against a QListView over a list model of at most 1,000 rows that
// every 300 ms inserts the new lines at the top, removes the oldest and stays scrolled to the
// top. Both windows are painted as their frames come. Last line: "ratio=<ours/baseline>".
#include <QAbstractListModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <ctime>

#include "actions/global_state.h"
#include "l10n/app_localizations.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/rx.h"
#include "theme/app_theme.h"
#include "views/logs/logs_view.h"

namespace {

using namespace ostrune;

constexpr int kWidth = 1000;
constexpr int kHeight = 700;
constexpr int kLinesPerSecond = 1000;
constexpr int kSeconds = 10;
constexpr int kCapacity = 1000;

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

Log lineNumber(long long n) {
    return Log{.logLevel = n % 7 == 0 ? LogLevel::warning : LogLevel::info,
               .payload = QStringLiteral("[TCP] 192.168.1.20:%1 --> host%2.example.com:443 match "
                                         "DomainSuffix(example.com) using Proxy[Tokyo 01]")
                              .arg(50000 + n % 10000)
                              .arg(n),
               .dateTime = QStringLiteral("2026-01-02 03:04:05")};
}

struct Window {
    QWidget window;
    Window() {
        window.resize(kWidth, kHeight);
        AppTheme::provideScope(
            &window, AppTheme::fromScheme(ColorScheme::fromSeed(0xFF665390, Brightness::light,
                                                                DynamicSchemeVariant::tonalSpot)));
    }
};

// Runs add for every line due by real time, pumping events, for kSeconds; the CPU time spent.
template <typename Add>
double feed(Add add) {
    QElapsedTimer real;
    real.start();
    const double start = cpuSeconds();
    long long sent = 0;
    while (real.elapsed() < kSeconds * 1000) {
        const long long due = real.elapsed() * kLinesPerSecond / 1000;
        for (; sent < due; ++sent)
            add(lineNumber(sent));
        QCoreApplication::processEvents();
        // Idle until the next line is due, so that the time measured is the work alone.
        QThread::usleep(500);
    }
    return cpuSeconds() - start;
}

double runPage() {
    rx::Container container{{appSettingProvider.overrideWithState(AppSettingProps{})}};
    container.read(logsProvider.notifier())->set(FixedList<Log>(kCapacity));
    globalState().setContainer(&container);
    double spent = 0;
    {
        Window frame;
        auto* page = new LogsView(&frame.window);
        page->setGeometry(0, 0, kWidth, kHeight);
        frame.window.show();
        QApplication::processEvents();
        std::shared_ptr<Logs> logs = container.read(logsProvider.notifier());
        spent = feed([&](Log log) { logs->add(std::move(log)); });
        if (page->shown().isEmpty())
            std::printf("the page showed nothing\n");
    }
    globalState().setContainer(nullptr);
    return spent;
}

class Lines final : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(_rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return _rows.value(index.row());
    }
    // Newest on top: the pending lines go in at row 0, the oldest leave at the end.
    void flush() {
        if (_pending.isEmpty())
            return;
        const int count = int(std::min<qsizetype>(_pending.size(), kCapacity));
        beginInsertRows({}, 0, count - 1);
        for (int i = 0; i < count; ++i)
            _rows.prepend(_pending[_pending.size() - count + i]);
        endInsertRows();
        _pending.clear();
        if (_rows.size() > kCapacity) {
            beginRemoveRows({}, kCapacity, int(_rows.size()) - 1);
            _rows.resize(kCapacity);
            endRemoveRows();
        }
    }
    QStringList _pending;

private:
    QStringList _rows;
};

double runBaseline() {
    Window frame;
    auto* view = new QListView(&frame.window);
    view->setGeometry(0, 0, kWidth, kHeight);
    Lines model;
    view->setModel(&model);
    QTimer every;
    every.setInterval(300);
    QObject::connect(&every, &QTimer::timeout, [&] {
        model.flush();
        view->scrollToTop();
    });
    every.start();
    frame.window.show();
    QApplication::processEvents();
    const double spent = feed([&](Log log) { model._pending << log.payload; });
    view->setModel(nullptr);
    return spent;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppLocalizations::load(Locale(QStringLiteral("en")));
    const double ours = runPage();
    const double baseline = runBaseline();
    std::printf("logs page: %.2f s CPU over %d s\n", ours, kSeconds);
    std::printf("QListView: %.2f s CPU over %d s\n", baseline, kSeconds);
    std::printf("ratio=%.3f\n", ours / baseline);
    std::fflush(stdout);
    return 0;
}
