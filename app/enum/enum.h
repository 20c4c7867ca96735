#pragma once

#include "enum/enum_info.h"

namespace ostrune {

OSTRUNE_ENUM(LogLevel, debug, info, warning, error, silent);

// Keys of the tagged throttle and debounce timers.
OSTRUNE_ENUM(FunctionTag, updateConfig, updateStatus, updateGroups, applyProfile, savePreferences,
             changeProxy, checkIp, handleWill, updateDelay, autoLaunch, renderPause, logs, requests,
             loadedProvider, suspend);

}  // namespace ostrune
