/*
 * Supplies the out-of-line members of the example records, which hand over to the generic record
 * functions, and the field codecs that replace the usual reading or writing of a single field.
 */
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

QList<ExampleAction> ExampleActionsOrDefault::read(const Json& json) {
    if (!json.is_array())
        return readJson<QList<ExampleAction>>(json);  // fails the record
    try {
        return readJson<QList<ExampleAction>>(json);
    } catch (const JsonReadError&) {
        // Takes the list from a default board, so the fallback follows the member initialiser.
        return ExampleBoard{}.actions;
    }
}

qint64 ExampleFreshId::absent() {
    // Shared by the whole process: the first call returns 1001 and later ones count on.
    static qint64 next = 1000;
    return ++next;
}

qint64 ExampleMicroseconds::read(const Json& json) {
    // Integer division drops the remainder: 1500000 becomes 1.
    return readJson<qint64>(json) / 1000000;
}
Json ExampleMicroseconds::write(const qint64& seconds) {
    return seconds * 1000000;
}

}  // namespace ostrune
