#pragma once

// The colour of a smart recommendation's headline, by the stability it reports.

#include <QColor>
#include <optional>

#include "custom/smart_proxy/smart_proxy_models.h"

class QWidget;

namespace ostrune {

struct ColorScheme;

// Down or risky: the error colour; excellent or stable: primary; otherwise on-surface variant.
QColor smartProxyColor(const ColorScheme& scheme,
                       const std::optional<SmartProxyRecommendation>& recommendation);
QColor smartProxyColor(const QWidget* context,
                       const std::optional<SmartProxyRecommendation>& recommendation);

}  // namespace ostrune
