/*
 * Converts window geometry to and from JSON and picks a usable size.
 */
#include "models/window_props.h"

#include "models/record_json.h"

namespace ostrune {

Json WindowProps::toJson() const {
    return recordToJson(*this);
}

WindowProps WindowProps::fromJson(const Json& json) {
    if (json.is_null())
        return {};
    return recordFromJson<WindowProps>(json);
}

QSizeF WindowPropsExt::size(const WindowProps& props) {
    // One unknown side discards both: 900 x 0 gives 680 x 580.
    if (props.width <= 0 || props.height <= 0)
        return {680, 580};
    return {props.width, props.height};
}

}  // namespace ostrune
