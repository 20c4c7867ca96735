#include "database/rules_dao.h"

#include "database/database.h"
#include "database/row_mapping.h"
#include "database/schema_upgrade.h"

namespace ostrune {

QCoro::Task<> RulesDao::resetOrders() {
    return _database.connection()->run([](Session& session) { resetLinkOrders(session); },
                                       schema::tableBit(schema::profileRuleLinks));
}

void RulesDao::putRulesWithBatch(Batch& batch, const QList<Rule>& rules) const {
    batch.reserve(batch.size() + static_cast<std::size_t>(rules.size()),
                  batch.values().size() +
                      static_cast<std::size_t>(rules.size()) * schema::rules.columns.size());
    for (const Rule& rule : rules)
        batch.upsert(RulesCompanionExt::toCompanion(rule));
}

}  // namespace ostrune
