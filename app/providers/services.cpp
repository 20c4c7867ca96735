#include "providers/services.h"

#include "core/core_controller.h"
#include "database/database.h"

namespace ostrune {

const rx::Provider<Database*> databaseProvider{
    "databaseProvider", [](rx::Ref&) { return &database(); }, {rx::keepAlive}};

const rx::Provider<CoreController*> coreControllerProvider{
    "coreControllerProvider", [](rx::Ref&) { return &coreController(); }, {rx::keepAlive}};

}  // namespace ostrune
