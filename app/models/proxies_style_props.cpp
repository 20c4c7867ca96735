/*
 * Converts the proxies page's look to and from JSON through the record functions, with null read
 * as the defaults.
 */
#include "models/proxies_style_props.h"

#include "models/record_json.h"

namespace ostrune {

Json ProxiesStyleProps::toJson() const {
    return recordToJson(*this);
}

ProxiesStyleProps ProxiesStyleProps::fromJson(const Json& json) {
    if (json.is_null())
        return {};
    return recordFromJson<ProxiesStyleProps>(json);
}

}  // namespace ostrune
