#pragma once

namespace ostrune {

enum class LogLevel { debug, info, warning, error, silent };

// Keys of the tagged throttle and debounce timers.
enum class FunctionTag {
    updateConfig,
    updateStatus,
    updateGroups,
    applyProfile,
    savePreferences,
    changeProxy,
    checkIp,
    handleWill,
    updateDelay,
    autoLaunch,
    renderPause,
    logs,
    requests,
    loadedProvider,
    suspend,
};

}  // namespace ostrune
