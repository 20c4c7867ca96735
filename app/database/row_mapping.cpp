#include "database/row_mapping.h"

#include "database/database_error.h"

namespace ostrune {

RulesCompanion parseStoredRule(const QString&, qint64 id) {
    throw DatabaseError(QStringLiteral("Rule %1 cannot be converted yet").arg(id));
}

}  // namespace ostrune
