#include "widgets/scope/sheet_context.h"

#include <stdexcept>

#include "widgets/scope/sheet_provider.h"

namespace ostrune::BuildContextExtension {

double sheetTopPadding(const QWidget* widget) {
    const SheetProvider* scope = SheetProvider::of(widget);
    if (!scope)
        throw std::logic_error("sheetTopPadding asked outside a sheet");
    return scope->sheetType == SheetType::bottomSheet ? 68.0 : 10.0;
}

}  // namespace ostrune::BuildContextExtension
