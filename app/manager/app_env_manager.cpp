/*
 * Only forwards its child and parent to the shared frame.
 */
#include "manager/app_env_manager.h"

namespace ostrune {

AppEnvManager::AppEnvManager(QWidget* child, QWidget* parent) : ManagerFrame(child, parent) {}

}  // namespace ostrune
