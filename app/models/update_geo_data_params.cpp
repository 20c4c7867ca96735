/*
 * Writes both fields as JSON under the keys set in fields().
 */
#include "models/update_geo_data_params.h"

#include "models/record_json.h"

namespace ostrune {

Json UpdateGeoDataParams::toJson() const {
    return recordToJson(*this);
}

}  // namespace ostrune
