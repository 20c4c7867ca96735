#pragma once

#include "common/async.h"
#include "rx/notifier.h"

namespace ostrune {

// The exit, back-or-exit, the tray, the switches of launch at login, system proxy and TUN, the
// local IP address and the window's visibility.
class SystemAction : public rx::Notifier<Unit> {
public:
    Unit build() override { return {}; }
};

extern const rx::NotifierProvider<SystemAction> systemActionProvider;

}  // namespace ostrune
