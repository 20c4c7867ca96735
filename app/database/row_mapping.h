#pragma once

// Domain records to their rows and back.

#include <QString>

#include "database/raw_rule.h"

namespace ostrune {

// A rule stored in the one-text form of version 1, parsed and kept under its id; throws
// DatabaseError when the text is not a rule.
RulesCompanion parseStoredRule(const QString& text, qint64 id);

}  // namespace ostrune
