// Jumping between the ten main pages of the home shell's page view (the dashboard and placeholder
// pages, kept and not kept, each on its own navigator as in the wide views) to the first frame of
// the new page, against a QStackedWidget switching between the same ten pages, all built once.
// Each side handles the events a jump posts before its frame, as the event loop would.
#include <QApplication>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "bench_ratio.h"
#include "bench_window.h"
#include "l10n/app_localizations.h"
#include "pages/home/home_page_view.h"
#include "pages/home/navigation_pages.h"
#include "platform/process_memory.h"
#include "providers/navigation.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/rx.h"
#include "theme/app_theme.h"

namespace {

using namespace ostrune;

constexpr int kWidth = 1000;
constexpr int kHeight = 700;

QList<NavigationItem> allItems() {
    installNavigationPages();
    return navigation().getItems(true, true);
}

struct Frame : bench::ThemedWindow {
    QImage target{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};

    Frame() : ThemedWindow(QSize(kWidth, kHeight)) {}
    void render() {
        window.render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(target.constBits());
    }
};

// The application's own memory as the dashboard's memory card reads it; no core is there.
class SteadyMemory final : public ProcessMemory {
public:
    qint64 residentBytes() override { return 80 * 1024 * 1024; }
};

// The settings, the view size and a memory reader, for as long as the pages live.
struct PageScope {
    SteadyMemory memory;
    rx::Container container{{appSettingProvider.overrideWithState(settings()),
                             viewSizeProvider.overrideWithState(QSizeF(kWidth, kHeight))}};
    PageScope() {
        setProcessMemory(&memory);
        globalState().setContainer(&container);
    }
    ~PageScope() {
        globalState().setContainer(nullptr);
        setProcessMemory(nullptr);
    }
    static AppSettingProps settings() {
        AppSettingProps app;
        app.isAnimateToPage = false;
        return app;
    }
};

void BM_HomePageViewJump(benchmark::State& state) {
    PageScope scope;
    {
        Frame frame;
        auto* view = new HomePageView(&frame.window);
        view->setGeometry(0, 0, kWidth, kHeight);
        const QList<NavigationItem> items = allItems();
        view->setItems(items, false);
        frame.window.show();
        QApplication::processEvents();
        const auto jump = [&](int to) {
            view->_toPage(items[to].label, true);
            // The events the jump posted are handled before the frame, as the event loop does:
            // layouts settle and what a left page that is not kept leaves behind goes. Left in
            // the queue they pile up, and every later post and delete scans them.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            frame.render();
        };
        // Every kept page built once, as the stacked widget's pages are before it is timed.
        for (int i = 1; i <= items.size(); ++i)
            jump(i % static_cast<int>(items.size()));
        int next = 0;
        for (auto _ : state) {
            next = (next + 1) % static_cast<int>(items.size());
            jump(next);
        }
    }
}

void BM_StackedWidgetSwitch(benchmark::State& state) {
    PageScope scope;
    Frame frame;
    auto* stack = new QStackedWidget(&frame.window);
    stack->setGeometry(0, 0, kWidth, kHeight);
    const QList<NavigationItem> items = allItems();
    for (const NavigationItem& item : items)
        stack->addWidget(item.builder(nullptr));
    frame.window.show();
    QApplication::processEvents();
    int next = 0;
    for (auto _ : state) {
        next = (next + 1) % static_cast<int>(items.size());
        stack->setCurrentIndex(next);
        QCoreApplication::sendPostedEvents();
        frame.render();
    }
}

}  // namespace

BENCHMARK(BM_HomePageViewJump);
BENCHMARK(BM_StackedWidgetSwitch);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ostrune::AppLocalizations::load(ostrune::Locale(QStringLiteral("en")));
    return ostrune::bench::runWithRatio(argc, argv, "BM_HomePageViewJump",
                                        "BM_StackedWidgetSwitch");
}
