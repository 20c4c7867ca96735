#pragma once

#include <QList>
#include <QString>
#include <tuple>
#include "models/record.h"

namespace ostrune {

// The inputs of the system-proxy manager, which sets or clears the system proxy on every change.
struct ProxyState {
    // A run time is set, the Wi-Fi name is not excluded and the core is connected.
    bool isStart = false;
    bool systemProxy = false;
    // The bypass domains.
    QList<QString> bassDomain;
    qint64 port = 0;

    bool operator==(const ProxyState&) const = default;
    OSTRUNE_RECORD(ProxyState);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(isStart), OSTRUNE_FIELD(systemProxy),
                          OSTRUNE_FIELD(bassDomain), OSTRUNE_FIELD(port)};
    }
};

}  // namespace ostrune
