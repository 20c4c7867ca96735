#pragma once

// The services that state code reaches, as kept-alive providers whose defaults are the
// process-wide instances made at start-up. Tests override them with their own.

#include "rx/provider.h"

namespace ostrune {

class CoreController;
class Database;

extern const rx::Provider<Database*> databaseProvider;
extern const rx::Provider<CoreController*> coreControllerProvider;

}  // namespace ostrune
