/*
 * Binds GeoXUrl to the generic record functions, with one strict reader and one that falls back.
 */
#include "models/geo_x_url.h"

#include "models/record_json.h"

namespace ostrune {

Json GeoXUrl::toJson() const {
    return recordToJson(*this);
}

GeoXUrl GeoXUrl::fromJson(const Json& json) {
    return recordFromJson<GeoXUrl>(json);
}

GeoXUrl GeoXUrl::safeFormJson(const Json& json) {
    return safeRecordFromJson<GeoXUrl>(json);
}

}  // namespace ostrune
