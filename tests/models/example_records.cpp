#include "example_records.h"

#include "models/record_json.h"

namespace ostrune {

Json ExampleScale::toJson() const {
    return recordToJson(*this);
}
ExampleScale ExampleScale::fromJson(const Json& json) {
    return recordFromJson<ExampleScale>(json);
}

Json ExampleTun::toJson() const {
    return recordToJson(*this);
}
ExampleTun ExampleTun::fromJson(const Json& json) {
    return recordFromJson<ExampleTun>(json);
}
ExampleTun ExampleTun::safeFromJson(const Json& json) {
    return safeRecordFromJson<ExampleTun>(json);
}

Json ExampleProfile::toJson() const {
    return recordToJson(*this);
}
ExampleProfile ExampleProfile::fromJson(const Json& json) {
    return recordFromJson<ExampleProfile>(json);
}

}  // namespace ostrune
