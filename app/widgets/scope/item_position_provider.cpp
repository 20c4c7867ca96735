/*
 * Attaches an entry's position to a widget and finds it again from another one. All four functions
 * rest on InheritedScope, which keeps the value; the update rule is handed over with each provide.
 */
#include "widgets/scope/item_position_provider.h"

#include "theme/inherited_scope.h"

namespace ostrune {

void ItemPositionProvider::provide(QWidget* widget, ItemPosition position) {
    InheritedScope<ItemPositionProvider>::provide(widget, ItemPositionProvider{position},
                                                  &ItemPositionProvider::updateShouldNotify);
}

std::optional<ItemPosition> ItemPositionProvider::of(const QWidget* widget) {
    if (const auto* scope = InheritedScope<ItemPositionProvider>::maybeOf(widget))
        return scope->position;
    return std::nullopt;
}

bool ItemPositionProvider::dependOn(const QWidget* widget, QObject* context,
                                    std::function<void()> onChange) {
    return InheritedScope<ItemPositionProvider>::dependOn(widget, context, std::move(onChange));
}

// An entry provided with the position it already had is no change, so only entries whose place
// really moved tell their dependants.
bool ItemPositionProvider::updateShouldNotify(const ItemPositionProvider& previous,
                                              const ItemPositionProvider& next) {
    return previous.position != next.position;
}

}  // namespace ostrune
