#pragma once

// What the list benchmarks share: a window in the application's default light theme and the
// timing helpers around it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSize>
#include <QWidget>

#include "theme/app_theme.h"

namespace ostrune::bench {

// A top-level window of that size in the default seed's light theme, not yet shown.
struct ThemedWindow {
    QWidget window;
    explicit ThemedWindow(QSize size) {
        window.resize(size);
        AppTheme::provideScope(
            &window, AppTheme::fromScheme(ColorScheme::fromSeed(0xFF665390, Brightness::light,
                                                                DynamicSchemeVariant::tonalSpot)));
    }
};

inline double ms(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// Turns the event loop until done holds.
template <class Done>
void until(Done done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
}

}  // namespace ostrune::bench
