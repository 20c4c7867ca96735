/*
 * Writes the request body through its field list, which supplies the hyphenated keys.
 */
#include "models/change_proxy_params.h"

#include "models/record_json.h"

namespace ostrune {

Json ChangeProxyParams::toJson() const {
    return recordToJson(*this);
}

}  // namespace ostrune
