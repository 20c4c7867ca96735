#include "database/rules_dao.h"

#include "database/database.h"
#include "database/schema_upgrade.h"

namespace ostrune {

QCoro::Task<> RulesDao::resetOrders() {
    return _database.connection()->run([](Session& session) { resetLinkOrders(session); },
                                       schema::tableBit(schema::profileRuleLinks));
}

}  // namespace ostrune
