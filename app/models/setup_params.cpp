/*
 * Writes the setup parameters to JSON through their field list.
 */
#include "models/setup_params.h"

#include "models/record_json.h"

namespace ostrune {

Json SetupParams::toJson() const {
    return recordToJson(*this);
}

}  // namespace ostrune
