#pragma once

#include <QString>
#include <optional>
#include <tuple>

#include "models/record.h"

namespace ostrune {

// Usage figures a subscription server reports; all zero means it reported none.
struct SubscriptionInfo {
    qint64 upload = 0;
    qint64 download = 0;
    // Bytes allowed in the period; 0: no figures.
    qint64 total = 0;
    // End of the subscription in seconds since the Unix epoch; 0: no end.
    qint64 expire = 0;

    bool operator==(const SubscriptionInfo&) const = default;
    OSTRUNE_RECORD(SubscriptionInfo);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(upload), OSTRUNE_FIELD(download), OSTRUNE_FIELD(total),
                          OSTRUNE_FIELD(expire)};
    }
    Json toJson() const;
    static SubscriptionInfo fromJson(const Json& json);

    // Parses a "subscription-userinfo" header value ("upload=1; download=2; total=3;
    // expire=4"). Keys are matched in lower case; a figure written with a fraction or an
    // exponent is truncated to a whole number; a missing or unreadable figure is 0.
    static SubscriptionInfo formHString(const std::optional<QString>& value);
};

namespace SubscriptionInfoExt {
// total - upload - download, kept within 0 .. total.
qint64 remaining(const SubscriptionInfo& info);
}  // namespace SubscriptionInfoExt

}  // namespace ostrune
