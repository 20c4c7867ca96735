#include "widgets/scope/sheet_context.h"

#include <stdexcept>

#include "common/common_print.h"
#include "widgets/navigation/navigator.h"
#include "widgets/scope/sheet_provider.h"

namespace ostrune::BuildContextExtension {

double sheetTopPadding(const QWidget* widget) {
    const SheetProvider* scope = SheetProvider::of(widget);
    if (!scope)
        throw std::logic_error("sheetTopPadding asked outside a sheet");
    return scope->sheetType == SheetType::bottomSheet ? 68.0 : 10.0;
}

void safeNestedPop(const QWidget* widget, std::any result) {
    if (const SheetProvider* sheet = SheetProvider::of(widget); sheet && sheet->popCallback) {
        // Held here: the callback may replace the scope it came from.
        const SheetPopCallback pop = sheet->popCallback;
        (*pop)(std::move(result));
        return;
    }
    Navigator* navigator = Navigator::of(widget);
    if (!navigator) {
        // Reached from a button's press: nothing to close is no reason to end the process.
        commonPrint().log(QStringLiteral("safeNestedPop: no navigator above the view"),
                          LogLevel::warning);
        return;
    }
    navigator->pop(std::move(result));
}

}  // namespace ostrune::BuildContextExtension
