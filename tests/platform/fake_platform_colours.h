#pragma once

#include "platform/platform_colours.h"

namespace ostrune::test {

// System colours set by the test; a brightness change is announced like the real one's.
class FakePlatformColours final : public PlatformColours {
public:
    std::optional<quint32> accent;
    std::optional<DynamicCorePalette> palette;

    std::optional<quint32> accentColor() const override { return accent; }
    std::optional<DynamicCorePalette> corePalette() const override { return palette; }
    Brightness brightness() const override { return _brightness; }

    void setBrightness(Brightness brightness) {
        if (brightness == _brightness)
            return;
        _brightness = brightness;
        emit brightnessChanged(brightness);
    }

private:
    Brightness _brightness = Brightness::light;
};

}  // namespace ostrune::test
