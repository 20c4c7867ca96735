/*
 * Uses an empty scope as a yes-or-no mark: provide attaches it, and of turns the looked-up pointer
 * into a bool, since presence is all there is to read.
 */
#include "widgets/scope/proxy_decorator_provider.h"

#include "theme/inherited_scope.h"

namespace ostrune {

void ProxyDecoratorProvider::provide(QWidget* widget) {
    InheritedScope<ProxyDecoratorProvider>::provide(widget, ProxyDecoratorProvider{},
                                                    &ProxyDecoratorProvider::updateShouldNotify);
}

bool ProxyDecoratorProvider::of(const QWidget* widget) {
    return InheritedScope<ProxyDecoratorProvider>::maybeOf(widget) != nullptr;
}

bool ProxyDecoratorProvider::updateShouldNotify(const ProxyDecoratorProvider&,
                                                const ProxyDecoratorProvider&) {
    return false;
}

}  // namespace ostrune
