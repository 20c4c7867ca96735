/*
 * Converts the theme settings to and from JSON through their field lists, with a strict and a
 * tolerant reader.
 */
#include "models/theme_props.h"

#include "models/record_json.h"

namespace ostrune {

Json TextScale::toJson() const {
    return recordToJson(*this);
}

TextScale TextScale::fromJson(const Json& json) {
    return recordFromJson<TextScale>(json);
}

Json ThemeProps::toJson() const {
    return recordToJson(*this);
}

ThemeProps ThemeProps::fromJson(const Json& json) {
    return recordFromJson<ThemeProps>(json);
}

ThemeProps ThemeProps::safeFromJson(const Json& json) {
    // fallback() is passed because a default-built ThemeProps has no primaryColor.
    return safeRecordFromJson<ThemeProps>(json, fallback());
}

}  // namespace ostrune
