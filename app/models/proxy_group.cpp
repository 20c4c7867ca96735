#include "models/proxy_group.h"

#include "common/snowflake.h"
#include "models/record_json.h"

namespace ostrune {

struct ProxyGroupIdCodec {
    static qint64 absent() { return snowflake().id(); }
};

Json ProxyGroup::toJson() const {
    return recordToJson(*this);
}

ProxyGroup ProxyGroup::fromJson(const Json& json) {
    return recordFromJson<ProxyGroup>(json);
}

}  // namespace ostrune
