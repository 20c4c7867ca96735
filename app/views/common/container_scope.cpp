/*
 * Attaches a container to a widget and looks it up again from a widget, falling back to the
 * application's container when no scope supplies one.
 */
#include "views/common/container_scope.h"

#include "actions/global_state.h"
#include "theme/inherited_scope.h"

namespace ostrune {

void ContainerScope::provide(QWidget* widget, rx::Container& container) {
    // Only the address is stored, so the container must outlive every lookup through this widget.
    InheritedScope<ContainerScope>::provide(widget, ContainerScope{&container});
}

rx::Container& ContainerScope::of(const QWidget* widget) {
    if (const ContainerScope* scope = InheritedScope<ContainerScope>::maybeOf(widget);
        scope && scope->container)
        return *scope->container;
    return globalState().container();
}

}  // namespace ostrune
