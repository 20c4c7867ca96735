#pragma once

// Small values derived from the runtime state and the settings; each lives while used.

#include "rx/provider.h"

namespace ostrune {

// The proxy is switched on (the run time is set); the per-second ticks do not recompute it.
extern const rx::Provider<bool> isStartProvider;
// The current Wi-Fi name is one of the excluded names, by exact text; false without a name.
extern const rx::Provider<bool> suspendProvider;
// The view width less the side bar.
extern const rx::Provider<double> contentWidthProvider;
// The toolbar, plus the header on macOS 11 and later in the mobile layout.
extern const rx::Provider<double> overlayTopOffsetProvider;

}  // namespace ostrune
