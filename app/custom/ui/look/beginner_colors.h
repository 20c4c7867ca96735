#pragma once

// The colours the beginner screens give a delay: by the expert screens' bounds, and by the
// smart proxy engine's bands.

#include <QColor>
#include <optional>

#include "custom/smart_proxy/smart_proxy_models.h"

class QWidget;

namespace ostrune {

struct ColorScheme;

namespace beginner {

inline constexpr QRgb kDelayGreen = 0xFF4CAF50;
inline constexpr QRgb kDelayAmber = 0xFFC57F0A;
inline constexpr QRgb kDelayOrange = 0xFFFF9800;

// None or 0: on-surface variant; below 0: the scheme's error; green below 600 ms, amber from.
QColor delayColor(const ColorScheme& scheme, std::optional<qint64> delay);
QColor delayColor(const QWidget* widget, std::optional<qint64> delay);
// fast green, normal amber, slow orange, hidden the scheme's error, unknown on-surface variant.
QColor delayBandColor(const ColorScheme& scheme, SmartProxyDelayBand band);
QColor delayBandColor(const QWidget* widget, SmartProxyDelayBand band);

}  // namespace beginner

}  // namespace ostrune
