/*
 * Carries a proxy group to and from JSON without losing configuration keys that its field table
 * does not model, by collecting them into extra on reading and appending them after the modelled
 * keys on writing.
 */
#include "models/proxy_group.h"

#include "common/snowflake.h"
#include "models/record_json.h"

namespace ostrune {

struct ProxyGroupIdCodec {
    static qint64 absent() { return snowflake().id(); }
    static qint64 read(const Json& json) { return LenientScalar<qint64>::read(json); }
};

namespace {

// Fields marked as not read do not count, so an input key spelled "extra" is kept as an unmodelled
// key like the rest instead of being dropped.
bool isModelledGroupKey(const std::string& key) {
    bool found = false;
    forEachField<ProxyGroup>([&](const auto& field) {
        if (!field.has(fieldNotRead) && field.jsonKey == key)
            found = true;
    });
    return found;
}

}  // namespace

Json ProxyGroup::toJson() const {
    Json json = recordToJson(*this);
    if (extra.json().is_object()) {
        for (const auto& [key, value] : extra.json().items()) {
            // A modelled key is the field's to write.
            if (!json.contains(key))
                json[key] = value;
        }
    }
    return json;
}

ProxyGroup ProxyGroup::fromJson(const Json& json) {
    ProxyGroup group = recordFromJson<ProxyGroup>(json);
    Json rest = Json::object();
    for (const auto& [key, value] : json.items()) {
        if (!isModelledGroupKey(key))
            rest[key] = value;
    }
    if (!rest.empty())
        group.extra = JsonValue(std::move(rest));
    return group;
}

}  // namespace ostrune
