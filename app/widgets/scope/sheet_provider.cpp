/*
 * Stores a surface type and a pop callback on a widget through InheritedScope, and gives lookups
 * of the whole scope or of its surface alone.
 */
#include "widgets/scope/sheet_provider.h"

#include "theme/inherited_scope.h"

namespace ostrune {

void SheetProvider::provide(QWidget* widget, SheetProvider scope) {
    InheritedScope<SheetProvider>::provide(widget, std::move(scope),
                                           &SheetProvider::updateShouldNotify);
}

// The pointer leads to the scope itself, so a caller about to run code that may replace that scope
// copies what it needs first, as safeNestedPop does.
const SheetProvider* SheetProvider::of(const QWidget* widget) {
    return InheritedScope<SheetProvider>::maybeOf(widget);
}

bool SheetProvider::dependOn(const QWidget* widget, QObject* context,
                             std::function<void()> onChange) {
    return InheritedScope<SheetProvider>::dependOn(widget, context, std::move(onChange));
}

bool SheetProvider::updateShouldNotify(const SheetProvider& previous, const SheetProvider& next) {
    return previous.sheetType != next.sheetType && previous.popCallback != next.popCallback;
}

SheetType SheetProvider::sheetTypeOf(const QWidget* widget) {
    const SheetProvider* scope = of(widget);
    return scope ? scope->sheetType : SheetType::page;
}

// This scope stays as it is; the changed copy lives on child.
void SheetProvider::copyWith(QWidget* child, SheetPopCallback callback) const {
    provide(child, SheetProvider{sheetType, std::move(callback)});
}

}  // namespace ostrune
