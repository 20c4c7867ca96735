#pragma once

#include <QString>
#include <tuple>

#include "models/record.h"

namespace ostrune {

// Body of changeProxy: select proxyName in groupName; sent only.
struct ChangeProxyParams {
    QString groupName;
    QString proxyName;

    bool operator==(const ChangeProxyParams&) const = default;
    OSTRUNE_RECORD(ChangeProxyParams);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(groupName).key("group-name"),
                          OSTRUNE_FIELD(proxyName).key("proxy-name")};
    }
    Json toJson() const;
};

}  // namespace ostrune
