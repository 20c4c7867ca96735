// The basic configuration page in a 420 x 760 window to its first frame, then one stored change
// (IPv6) to the next frame; against a plain scroll area of 14 rows of two labels and a check box
// to its first frame, then one check box toggled to the next frame.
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
#include "views/config/config_view.h"
#include "widgets/scroll/base_scroll_behavior.h"

namespace {

constexpr int kRows = 14;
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

void BM_ConfigView(benchmark::State& state) {
    ostrune::rx::Container container;
    ostrune::globalState().setContainer(&container);
    for (auto _ : state) {
        std::unique_ptr<ostrune::ConfigView> page(place(new ostrune::ConfigView));
        drawFrame(page.get());
        container.read(ostrune::patchClashConfigProvider.notifier())
            ->update([](ostrune::PatchClashConfig c) {
                c.ipv6 = !c.ipv6;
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

BENCHMARK(BM_ConfigView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRows)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Every scroll area of the process takes the application's scroll behaviour and bars, as at
    // the application's start: the page then shows the bar it shows there.
    ostrune::BaseScrollBehavior::install();
    return ostrune::bench::runWithRatio(argc, argv, "BM_ConfigView", "BM_PlainRows");
}
