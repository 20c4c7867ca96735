#pragma once

#include "platform/platform_colours.h"

namespace ostrune {

// No accent colour; the appearance is read from the lightness of the palette's window colour
// and read again when the style or palette changes (Qt 6.4 has no colour-scheme hint).
class LinuxPlatformColours final : public PlatformColours {
    Q_OBJECT
public:
    explicit LinuxPlatformColours(QObject* parent = nullptr);

    std::optional<quint32> accentColor() const override { return std::nullopt; }
    std::optional<DynamicCorePalette> corePalette() const override { return std::nullopt; }
    Brightness brightness() const override { return _brightness; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static Brightness readBrightness();
    Brightness _brightness;
};

}  // namespace ostrune
