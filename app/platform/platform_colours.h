#pragma once

// The system's colours: the accent colour and dynamic palette start-up seeds the scheme with,
// and the light or dark appearance the theme follows in system mode.

#include <QObject>
#include <optional>

#include "models/brightness.h"

namespace ostrune {

// Key colours (0xAARRGGBB) of the five tonal palettes a platform may hand out.
struct DynamicCorePalette {
    quint32 primary = 0;
    quint32 secondary = 0;
    quint32 tertiary = 0;
    quint32 neutral = 0;
    quint32 neutralVariant = 0;
    bool operator==(const DynamicCorePalette&) const = default;
};

class PlatformColours : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PlatformColours() override;

    // 0xAARRGGBB, or none when the system has no accent colour to offer.
    virtual std::optional<quint32> accentColor() const = 0;
    // Neither macOS nor Linux has one; kept so the seed order stays whole.
    virtual std::optional<DynamicCorePalette> corePalette() const = 0;
    virtual Brightness brightness() const = 0;

signals:
    void brightnessChanged(ostrune::Brightness brightness);
};

}  // namespace ostrune
