// The DNS page's body (the override switch and twenty rows, each watching its own value) in a
// 420 x 760 window to its first frame, then one stored change (the fallback filter's geoip) to
// the next frame; against a plain scroll area of 21 rows of two labels and a check box to its
// first frame, then one check box toggled to the next frame.
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

#include "actions/global_state.h"
#include "bench_ratio.h"
#include "providers/settings.h"
#include "rx/container.h"
#include "views/dns/dns_list_view.h"
#include "widgets/scroll/base_scroll_behavior.h"

namespace {

constexpr int kRows = 21;
constexpr QSize kWindow{420, 760};

// What a turn of the event loop does before the window paints: posted events, and the widgets
// put aside with deleteLater.
void drawFrame(QWidget* page) {
    QApplication::sendPostedEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QImage target(kWindow, QImage::Format_ARGB32_Premultiplied);
    page->render(&target);
    benchmark::DoNotOptimize(target.constBits());
}

// One window for every run, shown once, so that both sides build only their page in it.
QWidget& window() {
    static QWidget* host = [] {
        auto* w = new QWidget;
        w->resize(kWindow);
        w->show();
        QApplication::sendPostedEvents();
        return w;
    }();
    return *host;
}

template <typename W>
W* place(W* page) {
    page->setParent(&window());
    page->setGeometry(QRect(QPoint(0, 0), kWindow));
    page->show();
    return page;
}

void BM_DnsListView(benchmark::State& state) {
    ostrune::rx::Container container;
    ostrune::globalState().setContainer(&container);
    for (auto _ : state) {
        std::unique_ptr<ostrune::DnsListView> page(place(new ostrune::DnsListView));
        drawFrame(page.get());
        container.read(ostrune::patchClashConfigProvider.notifier())
            ->update([](ostrune::PatchClashConfig c) {
                ostrune::Dns dns = c.dns;
                ostrune::FallbackFilter filter = dns.fallbackFilter;
                filter.geoip = !filter.geoip;
                dns.fallbackFilter = filter;
                c.dns = dns;
                return c;
            });
        drawFrame(page.get());
    }
    ostrune::globalState().setContainer(nullptr);
}

void BM_PlainRows(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<QScrollArea> page(place(new QScrollArea));
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setSpacing(0);
        QCheckBox* first = nullptr;
        for (int i = 0; i < kRows; ++i) {
            auto* row = new QWidget;
            auto* layout = new QHBoxLayout(row);
            auto* texts = new QVBoxLayout;
            texts->addWidget(new QLabel(QStringLiteral("Setting %1").arg(i)));
            texts->addWidget(new QLabel(QStringLiteral("What setting %1 does").arg(i)));
            layout->addLayout(texts, 1);
            auto* box = new QCheckBox;
            layout->addWidget(box);
            if (!first)
                first = box;
            column->addWidget(row);
        }
        page->setWidget(content);
        page->setWidgetResizable(true);
        drawFrame(page.get());
        first->toggle();
        drawFrame(page.get());
    }
}

}  // namespace

BENCHMARK(BM_DnsListView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRows)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Every scroll area of the process takes the application's scroll behaviour and bars, as at
    // the application's start: the page then shows the bar it shows there.
    ostrune::BaseScrollBehavior::install();
    return ostrune::bench::runWithRatio(argc, argv, "BM_DnsListView", "BM_PlainRows");
}
