/*
 * Derives light or dark from the application palette at construction, then keeps it current by
 * filtering the application's events and signalling each change.
 */
#include "platform/ui/linux_platform_colours.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace ostrune {

LinuxPlatformColours::LinuxPlatformColours(QObject* parent)
    : PlatformColours(parent), _brightness(readBrightness()) {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

Brightness LinuxPlatformColours::readBrightness() {
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // Lightness runs from 0 (black) to 1 (white); exactly 0.5 counts as light.
    return window.lightnessF() < 0.5 ? Brightness::dark : Brightness::light;
}

bool LinuxPlatformColours::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() &&
        (event->type() == QEvent::ThemeChange ||
         event->type() == QEvent::ApplicationPaletteChange)) {
        const Brightness now = readBrightness();
        // A new palette may leave the result the same. The value is stored before the signal, so
        // slots calling brightness() see the new one.
        if (now != _brightness) {
            _brightness = now;
            emit brightnessChanged(now);
        }
    }
    return PlatformColours::eventFilter(watched, event);
}

}  // namespace ostrune
