#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <tuple>

#include "models/iso_date_time.h"
#include "models/json_fwd.h"
#include "models/record.h"
#include "models/subscription_info.h"

namespace ostrune {

// Reads the core's "subscription-info": its figures sit under "Upload", "Download", "Total" and
// "Expire" (each 0 when absent); absent or null gives none. Written as the record's own JSON.
struct SubscriptionInfoFromCore {
    static std::optional<SubscriptionInfo> read(const Json& json);
};

// A proxy or rule provider of the running configuration, as the core reports it.
struct ExternalProvider {
    QString name;
    // The kind of provider, as the core names it.
    QString type;
    // The provider's file.
    std::optional<QString> path;
    // The number of entries.
    qint64 count = 0;
    std::optional<SubscriptionInfo> subscriptionInfo;
    // How the provider is fetched, as the core names it.
    QString vehicleType;
    // The last update.
    QDateTime updateAt;

    bool operator==(const ExternalProvider&) const = default;
    OSTRUNE_RECORD(ExternalProvider);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(name).required(),
                          OSTRUNE_FIELD(type).required(),
                          OSTRUNE_FIELD(path),
                          OSTRUNE_FIELD(count).required(),
                          OSTRUNE_FIELD(subscriptionInfo)
                              .key("subscription-info")
                              .codec<SubscriptionInfoFromCore>(),
                          OSTRUNE_FIELD(vehicleType).key("vehicle-type").required(),
                          OSTRUNE_FIELD(updateAt).key("update-at").required().codec<IsoDateTime>()};
    }
    Json toJson() const;
    static ExternalProvider fromJson(const Json& json);
};

// The reader of the core's subscription figures, by its own name.
std::optional<SubscriptionInfo> subscriptionInfoFormCore(const Json& json);

namespace ExternalProviderExt {
// "provider_<name>": the key under which the provider is marked as updating.
QString updatingKey(const ExternalProvider& provider);
}  // namespace ExternalProviderExt

}  // namespace ostrune
