/*
 * Restores the beginner home's settings from stored JSON so that damage costs as little as
 * possible. safeFromJson fetches each top-level value through member and passes it to a reader
 * that checks types itself and catches exceptions per entry. Presets go one level deeper:
 * readPreset filters the lanes before the strict record reader sees them. Writing needs no such
 * care and goes straight through the field list.
 */
#include "models/beginner_home_props.h"

#include "models/record_json.h"

namespace ostrune {

namespace {

// A preset with its unreadable lanes dropped; throws when the rest of it does not read.
BeginnerProfilePreset readPreset(const Json& object) {
    // Works on a copy because the strict reader at the end would reject the whole preset for one
    // bad lane. The copy gets a filtered list in place of the stored one; missing or non-array
    // lanes become an empty array.
    Json copy = object;
    Json lanes = Json::array();
    const auto stored = object.find("lanes");
    if (stored != object.end() && stored->is_array()) {
        for (const auto& element : *stored) {
            if (!element.is_object())
                continue;
            try {
                lanes.push_back(ProxyLane::fromJson(element).toJson());
            } catch (const std::exception&) {
                // One damaged lane is dropped; the others stay.
            }
        }
    }
    copy["lanes"] = std::move(lanes);
    return BeginnerProfilePreset::fromJson(copy);
}

QMap<QString, BeginnerProfilePreset> readProfiles(const Json& json) {
    QMap<QString, BeginnerProfilePreset> presets;
    if (!json.is_object())
        return presets;
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (!it.value().is_object())
            continue;
        // The try sits inside the loop so that a throw from readPreset skips one profile and the
        // loop goes on to the next.
        try {
            presets.insert(fromStdString(it.key()), readPreset(it.value()));
        } catch (const std::exception&) {
            // An unreadable target drops this profile's preset alone.
        }
    }
    return presets;
}

QList<RecommendationItem> readRecommendations(const Json& json) {
    // A missing key arrives here as null and gives the defaults, while a stored empty array passes
    // and stays empty, so a list the user has emptied is not refilled.
    if (!json.is_array())
        return BeginnerHomeProps::defaultRecommendations();
    QList<RecommendationItem> items;
    for (const auto& element : json) {
        if (!element.is_object())
            continue;
        try {
            items.append(RecommendationItem::fromJson(element));
        } catch (const std::exception&) {
            // An entry without a name or address is dropped; the others stay.
        }
    }
    return items;
}

QList<BeginnerHomeModule> readModules(const Json& json) {
    if (!json.is_array())
        return BeginnerHomeProps::defaultModules();
    QList<BeginnerHomeModule> modules;
    for (const auto& element : json) {
        if (!element.is_string())
            continue;
        const auto module =
            enumFromWire<BeginnerHomeModule>(fromStdString(element.get_ref<const std::string&>()));
        // Unknown names are skipped and a repeated one keeps its first place: deepMode, dailyMode,
        // deepMode gives deepMode, dailyMode.
        if (module && !modules.contains(*module))
            modules.append(*module);
    }
    return modules;
}

// Returns a reference, so a missing key needs an object that outlives the call: the static null.
// Otherwise the result points into the given object and is valid only as long as that is.
const Json& member(const Json& object, const char* key) {
    static const Json null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

}  // namespace

Json RecommendationItem::toJson() const {
    return recordToJson(*this);
}

RecommendationItem RecommendationItem::fromJson(const Json& json) {
    return recordFromJson<RecommendationItem>(json);
}

QList<RecommendationItem> BeginnerHomeProps::defaultRecommendations() {
    // Placeholders on reserved names until the real providers are chosen.
    return {
        {QStringLiteral("Provider A"), QStringLiteral("https://provider-a.example/"),
         QStringLiteral("示例：稳定优先")},
        {QStringLiteral("Provider B"), QStringLiteral("https://provider-b.example/"),
         QStringLiteral("示例：性价比")},
        {QStringLiteral("Provider C"), QStringLiteral("https://provider-c.example/"),
         QStringLiteral("示例：流媒体解锁")},
        {QStringLiteral("Provider D"), QStringLiteral("https://provider-d.example/"),
         QStringLiteral("示例：按量付费")},
    };
}

Json BeginnerHomeProps::toJson() const {
    return recordToJson(*this);
}

BeginnerHomeProps BeginnerHomeProps::safeFromJson(const Json& json) {
    BeginnerHomeProps props;
    if (!json.is_object())
        return props;
    props.profiles = readProfiles(member(json, "profiles"));
    props.recommendations = readRecommendations(member(json, "recommendations"));
    props.modules = readModules(member(json, "modules"));
    const Json& dismissed = member(json, "onboardingDismissed");
    // The type test must come first, since get<bool> throws on any other type; a non-boolean
    // therefore counts as not dismissed.
    props.onboardingDismissed = dismissed.is_boolean() && dismissed.get<bool>();
    return props;
}

}  // namespace ostrune
