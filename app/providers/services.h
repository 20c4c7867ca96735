#pragma once

// The services that state code reaches, as kept-alive providers whose defaults are the
// process-wide instances made at start-up. Tests override them with their own.

#include "rx/provider.h"

namespace ostrune {

class CoreController;
class Database;
class Request;
class System;

extern const rx::Provider<Database*> databaseProvider;
extern const rx::Provider<CoreController*> coreControllerProvider;
// The platform operations (the privileged core copy among them) and the HTTP service.
extern const rx::Provider<System*> systemProvider;
extern const rx::Provider<Request*> requestProvider;

}  // namespace ostrune
