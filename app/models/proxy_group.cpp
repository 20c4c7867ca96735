#include "models/proxy_group.h"

#include "common/snowflake.h"
#include "models/record_json.h"

namespace ostrune {

struct ProxyGroupIdCodec {
    static qint64 absent() { return snowflake().id(); }
    static qint64 read(const Json& json) { return LenientScalar<qint64>::read(json); }
};

Json ProxyGroup::toJson() const {
    return recordToJson(*this);
}

ProxyGroup ProxyGroup::fromJson(const Json& json) {
    return recordFromJson<ProxyGroup>(json);
}

}  // namespace ostrune
