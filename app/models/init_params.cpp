/*
 * Writes the core's start parameters as JSON through the shared record helper.
 */
#include "models/init_params.h"

#include "models/record_json.h"

namespace ostrune {

Json InitParams::toJson() const {
    return recordToJson(*this);
}

}  // namespace ostrune
