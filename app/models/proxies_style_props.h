#pragma once

#include <tuple>

#include "enum/enum.h"
#include "models/record.h"

namespace ostrune {

// Look of the proxies page. Read strictly.
struct ProxiesStyleProps {
    ProxiesType type = ProxiesType::tab;
    ProxiesSortType sortType = ProxiesSortType::none;
    ProxiesLayout layout = ProxiesLayout::standard;
    ProxiesIconStyle iconStyle = ProxiesIconStyle::standard;
    ProxyCardType cardType = ProxyCardType::expand;

    bool operator==(const ProxiesStyleProps&) const = default;
    OSTRUNE_RECORD(ProxiesStyleProps);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(type), OSTRUNE_FIELD(sortType), OSTRUNE_FIELD(layout),
                          OSTRUNE_FIELD(iconStyle), OSTRUNE_FIELD(cardType)};
    }
    Json toJson() const;
    // Null gives the default group; anything else is read strictly.
    static ProxiesStyleProps fromJson(const Json& json);
};

}  // namespace ostrune
