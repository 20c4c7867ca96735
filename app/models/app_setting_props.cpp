/*
 * Reads and writes the settings group through its field list, with one strict reader and one that
 * falls back to defaults. Both take the card list through DashboardWidgetsField, which hands over
 * to dashboardWidgetsSafeFormJson.
 */
#include "models/app_setting_props.h"

#include "models/record_json.h"

namespace ostrune {

QList<DashboardWidget> DashboardWidgetsField::read(const Json& json) {
    return AppSettingProps::dashboardWidgetsSafeFormJson(json);
}

Json AppSettingProps::toJson() const {
    return recordToJson(*this);
}

AppSettingProps AppSettingProps::fromJson(const Json& json) {
    return recordFromJson<AppSettingProps>(json);
}

AppSettingProps AppSettingProps::safeFromJson(const Json& json) {
    return safeRecordFromJson<AppSettingProps>(json);
}

QList<DashboardWidget> AppSettingProps::dashboardWidgetsSafeFormJson(const Json& json) {
    if (json.is_null())
        return defaultDashboardWidgets();
    if (!json.is_array())
        detail::throwTypeError("an array", json);
    QList<DashboardWidget> widgets;
    widgets.reserve(static_cast<qsizetype>(json.size()));
    for (const auto& element : json) {
        const std::optional<DashboardWidget> widget =
            element.is_string() ? enumFromWire<DashboardWidget>(
                                      fromStdString(element.get_ref<const std::string&>()))
                                : std::nullopt;
        // Returning here discards the cards already collected, so a bad third entry also loses the
        // first two. An empty array never gets here and stays an empty list.
        if (!widget)
            return defaultDashboardWidgets();
        widgets.append(*widget);
    }
    return widgets;
}

}  // namespace ostrune
