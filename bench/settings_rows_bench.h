#pragma once

// A settings page in a 420 x 760 window to its first frame, then one stored change to the next
// frame; against a plain scroll area of rows of two labels and a check box to its first frame,
// then one check box toggled to the next frame.

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "actions/global_state.h"
#include "bench_ratio.h"
#include "providers/settings.h"
#include "rx/container.h"
#include "widgets/scroll/base_scroll_behavior.h"

namespace ostrune::bench {

inline constexpr QSize kSettingsWindow{420, 760};

// What a turn of the event loop does before the window paints: posted events, and the widgets
// put aside with deleteLater.
inline void drawSettingsFrame(QWidget* page) {
    QApplication::sendPostedEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QImage target(kSettingsWindow, QImage::Format_ARGB32_Premultiplied);
    page->render(&target);
    benchmark::DoNotOptimize(target.constBits());
}

// One window for every run, shown once, so that both sides build only their page in it.
inline QWidget& settingsWindow() {
    static QWidget* host = [] {
        auto* w = new QWidget;
        w->resize(kSettingsWindow);
        w->show();
        QApplication::sendPostedEvents();
        return w;
    }();
    return *host;
}

template <typename W>
W* placeInSettingsWindow(W* page) {
    page->setParent(&settingsWindow());
    page->setGeometry(QRect(QPoint(0, 0), kSettingsWindow));
    page->show();
    return page;
}

// Our page to its first frame, then change applied to the stored configuration to the next.
template <typename Page>
void runSettingsPage(benchmark::State& state,
                     const std::function<PatchClashConfig(PatchClashConfig)>& change) {
    rx::Container container;
    globalState().setContainer(&container);
    for (auto _ : state) {
        std::unique_ptr<Page> page(placeInSettingsWindow(new Page));
        drawSettingsFrame(page.get());
        container.read(patchClashConfigProvider.notifier())->update(change);
        drawSettingsFrame(page.get());
    }
    globalState().setContainer(nullptr);
}

inline void runPlainRows(benchmark::State& state, int rows) {
    for (auto _ : state) {
        std::unique_ptr<QScrollArea> page(placeInSettingsWindow(new QScrollArea));
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setSpacing(0);
        QCheckBox* first = nullptr;
        for (int i = 0; i < rows; ++i) {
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
        drawSettingsFrame(page.get());
        first->toggle();
        drawSettingsFrame(page.get());
    }
}

inline int runSettingsBench(int argc, char** argv, const char* ours, const char* baseline) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Every scroll area of the process takes the application's scroll behaviour and bars, as at
    // the application's start: the page then shows the bar it shows there.
    BaseScrollBehavior::install();
    return runWithRatio(argc, argv, ours, baseline);
}

}  // namespace ostrune::bench
