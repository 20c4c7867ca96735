/*
 * Attaches the extended flag to a widget, for others to read or to follow. InheritedScope does the
 * storing, the lookup and the notifying; this code adds the value and the rule for which changes
 * count.
 */
#include "widgets/scope/common_scaffold_fab_extended_provider.h"

#include "theme/inherited_scope.h"

namespace ostrune {

using FabExtendedScope = InheritedScope<CommonScaffoldFabExtendedProvider>;

void CommonScaffoldFabExtendedProvider::provide(QWidget* widget, bool isExtended) {
    FabExtendedScope::provide(widget, CommonScaffoldFabExtendedProvider{isExtended},
                              &CommonScaffoldFabExtendedProvider::updateShouldNotify);
}

std::optional<bool> CommonScaffoldFabExtendedProvider::of(const QWidget* widget) {
    if (const auto* scope = FabExtendedScope::maybeOf(widget))
        return scope->isExtended;
    return std::nullopt;
}

bool CommonScaffoldFabExtendedProvider::dependOn(const QWidget* widget, QObject* context,
                                                 std::function<void()> onChange) {
    return FabExtendedScope::dependOn(widget, context, std::move(onChange));
}

// Providing true over true counts as no change, so repeated calls with the same flag do not
// disturb dependants.
bool CommonScaffoldFabExtendedProvider::updateShouldNotify(
    const CommonScaffoldFabExtendedProvider& previous,
    const CommonScaffoldFabExtendedProvider& next) {
    return previous.isExtended != next.isExtended;
}

}  // namespace ostrune
