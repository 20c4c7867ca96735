// The nine action providers. Each lives as long as the container, so an action's bookkeeping
// (counters, chains, operations in flight) lasts the whole run and every reader gets one object.
#include "actions/backup_action.h"
#include "actions/common_action.h"
#include "actions/core_action.h"
#include "actions/profiles_action.h"
#include "actions/proxies_action.h"
#include "actions/setup_action.h"
#include "actions/store_action.h"
#include "actions/system_action.h"
#include "actions/theme_action.h"

namespace ostrune {

const rx::NotifierProvider<SetupAction> setupActionProvider{"setupActionProvider", {rx::keepAlive}};
const rx::NotifierProvider<CoreAction> coreActionProvider{"coreActionProvider", {rx::keepAlive}};
const rx::NotifierProvider<ProxiesAction> proxiesActionProvider{"proxiesActionProvider",
                                                                {rx::keepAlive}};
const rx::NotifierProvider<CommonAction> commonActionProvider{"commonActionProvider",
                                                              {rx::keepAlive}};
const rx::NotifierProvider<ThemeAction> themeActionProvider{"themeActionProvider", {rx::keepAlive}};
const rx::NotifierProvider<ProfilesAction> profilesActionProvider{"profilesActionProvider",
                                                                  {rx::keepAlive}};
const rx::NotifierProvider<SystemAction> systemActionProvider{"systemActionProvider",
                                                              {rx::keepAlive}};
const rx::NotifierProvider<StoreAction> storeActionProvider{"storeActionProvider", {rx::keepAlive}};
const rx::NotifierProvider<BackupAction> backupActionProvider{"backupActionProvider",
                                                              {rx::keepAlive}};

}  // namespace ostrune
