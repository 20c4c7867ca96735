/*
 * Each builder ignores its Ref and takes the address of the object an accessor function returns,
 * so these providers watch nothing and pass on a plain pointer without ownership.
 */
#include "providers/services.h"

#include "core/core_controller.h"
#include "database/database.h"
#include "net/request.h"
#include "platform/system.h"

namespace ostrune {

const rx::Provider<Database*> databaseProvider{
    "databaseProvider", [](rx::Ref&) { return &database(); }, {rx::keepAlive}};

const rx::Provider<CoreController*> coreControllerProvider{
    "coreControllerProvider", [](rx::Ref&) { return &coreController(); }, {rx::keepAlive}};

const rx::Provider<System*> systemProvider{
    "systemProvider", [](rx::Ref&) { return &systemService(); }, {rx::keepAlive}};

const rx::Provider<Request*> requestProvider{
    "requestProvider", [](rx::Ref&) { return &request(); }, {rx::keepAlive}};

}  // namespace ostrune
