#pragma once

// What happens when a file is opened: a new file is created whole at version 3, a file of
// version 1 or 2 is upgraded in place, a file from a later version is refused. Creation and
// upgrade each run in one transaction together with the new user_version, so a failure leaves
// the file exactly as it was.

#include "database/session.h"

namespace ostrune {

// The opening steps; runs on the worker before the connection's first statement.
void runOpeningSteps(Session& session);

// Refuses a file whose schema holds anything but our tables and indexes (and SQLite's own
// bookkeeping of them): no trigger, no view, no other table or index.
void checkUntrustedSchema(Session& session);

// Gives every rule link a fresh order key: all links sorted by scene (NULL first), then order
// key descending, then id descending, take the keys "a0", "a1", ... in that order, so the order
// within each list is reversed. Rows pass through the link mapping, so a scene name that
// RuleScene lacks stops it.
void resetLinkOrders(Session& session);

// The rules step of the upgrade from version 1: the rules table held each rule as one text in
// a column "value"; it is rebuilt with the columns of version 3, every rule keeping its id.
void migrateRules(Session& session);

}  // namespace ostrune
