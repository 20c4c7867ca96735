/*
 * Checks that brightness follows the window colour of the application palette and that a signal
 * reports its changes. The test sets a palette, lets Qt deliver the pending events, then looks at
 * the value and at the signals heard so far.
 */
#include "platform/ui/linux_platform_colours.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

using namespace ostrune;

namespace {

// The palette belongs to the whole application, so it must be put back for later tests. Declared
// first in the test, this is destroyed last, after colours and heard are gone.
struct PaletteRestore {
    QPalette saved = QApplication::palette();
    ~PaletteRestore() { QApplication::setPalette(saved); }
};

QPalette paletteWithWindow(QColor window) {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, window);
    return palette;
}

TEST(LinuxPlatformColours, NoAccentAndBrightnessFromTheWindowColour) {
    PaletteRestore restore;
    QApplication::setPalette(paletteWithWindow(QColor(0xEF, 0xEF, 0xEF)));
    LinuxPlatformColours colours;
    EXPECT_FALSE(colours.accentColor());
    EXPECT_FALSE(colours.corePalette());
    EXPECT_EQ(colours.brightness(), Brightness::light);

    QList<Brightness> heard;
    QObject::connect(&colours, &PlatformColours::brightnessChanged,
                     [&](Brightness b) { heard.append(b); });
    QApplication::setPalette(paletteWithWindow(QColor(0x20, 0x20, 0x24)));
    QCoreApplication::processEvents();
    EXPECT_EQ(colours.brightness(), Brightness::dark);
    // Goes from dark to dark: the palette changes but the brightness does not, so heard must stay
    // at one entry.
    QApplication::setPalette(paletteWithWindow(QColor(0x30, 0x30, 0x30)));
    QCoreApplication::processEvents();
    QApplication::setPalette(paletteWithWindow(QColor(0xFA, 0xFA, 0xFA)));
    QCoreApplication::processEvents();
    EXPECT_EQ(heard, (QList<Brightness>{Brightness::dark, Brightness::light}))
        << "announced once per change of appearance";
}

}  // namespace
