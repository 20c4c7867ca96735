/*
 * Binds the DNS records to the generic record functions; the strict and safe readers of Dns differ
 * only in which of these they call.
 */
#include "models/dns.h"

#include "models/record_json.h"

namespace ostrune {

Json FallbackFilter::toJson() const {
    return recordToJson(*this);
}

FallbackFilter FallbackFilter::fromJson(const Json& json) {
    return recordFromJson<FallbackFilter>(json);
}

Json Dns::toJson() const {
    return recordToJson(*this);
}

Dns Dns::fromJson(const Json& json) {
    return recordFromJson<Dns>(json);
}

Dns Dns::safeDnsFromJson(const Json& json) {
    return safeRecordFromJson<Dns>(json);
}

}  // namespace ostrune
