#pragma once

#include <QString>
#include <optional>
#include <tuple>
#include "models/record.h"

namespace ostrune {

// The real node behind a proxy or group name.
struct SelectedProxyState {
    // The name reached.
    QString proxyName;
    // Set once a non-empty name has gone through the resolution.
    bool group = false;
    // The own test URL of the last group passed through.
    std::optional<QString> testUrl;

    bool operator==(const SelectedProxyState&) const = default;
    OSTRUNE_RECORD(SelectedProxyState);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(proxyName), OSTRUNE_FIELD(group), OSTRUNE_FIELD(testUrl)};
    }
};

}  // namespace ostrune
