/*
 * Reads providers reported by the core and names their updating key. The record's codec leads to
 * subscriptionInfoFormCore, which takes each number through figure.
 */
#include "models/external_provider.h"

#include "models/record_json.h"

namespace ostrune {

namespace {

qint64 figure(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return 0;
    try {
        return readJson<qint64>(*it);
    } catch (JsonReadError& error) {
        // The key is added to the caught error itself, so the plain rethrow carries it and the
        // message can tell which figure was damaged.
        error.prependKey(key);
        throw;
    }
}

}  // namespace

std::optional<SubscriptionInfo> subscriptionInfoFormCore(const Json& json) {
    if (json.is_null())
        return std::nullopt;
    if (!json.is_object())
        detail::throwTypeError("an object", json);
    // Values are matched by position, so this order must follow the members of SubscriptionInfo.
    return SubscriptionInfo{figure(json, "Upload"), figure(json, "Download"), figure(json, "Total"),
                            figure(json, "Expire")};
}

std::optional<SubscriptionInfo> SubscriptionInfoFromCore::read(const Json& json) {
    return subscriptionInfoFormCore(json);
}

Json ExternalProvider::toJson() const {
    return recordToJson(*this);
}

ExternalProvider ExternalProvider::fromJson(const Json& json) {
    return recordFromJson<ExternalProvider>(json);
}

QString ExternalProviderExt::updatingKey(const ExternalProvider& provider) {
    return QStringLiteral("provider_") + provider.name;
}

}  // namespace ostrune
