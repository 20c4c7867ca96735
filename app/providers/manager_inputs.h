#pragma once

// The small records the managers act on: each manager compares a new value with the old one
// and acts only on a difference.

#include "enum/enum.h"
#include "models/hot_key_action.h"
#include "models/proxy_state.h"
#include "models/tray_state.h"
#include "models/tray_title_state.h"
#include "models/vm.h"
#include "rx/provider.h"

namespace ostrune {

// isStart: switched on, not suspended on this Wi-Fi and the core connected.
extern const rx::Provider<ProxyState> proxyStateProvider;
// isStart follows the user's switch alone.
extern const rx::Provider<TrayState> trayStateProvider;
// The newest traffic sample (a zero one while there is none) and the title setting.
extern const rx::Provider<TrayTitleState> trayTitleStateProvider;
// (TUN really runs while switched on, the automatic-DNS setting).
extern const rx::Provider<VM2<bool, bool>> autoSetSystemDnsStateProvider;
// (start-up finished, the check counter, a network-detection card or module is shown).
extern const rx::Provider<VM3<bool, qint64, bool>> checkIpProvider;
// The stored binding of the action, or one with no key and no modifiers.
extern const rx::ProviderFamily<HotAction, HotKeyAction> getHotKeyActionProvider;

}  // namespace ostrune
