/*
 * Holds the parts of showSheet and showExtend that do not depend on the result type: the view
 * mode, the surface mark and the side sheet's width limits.
 */
#include "widgets/sheet/show_sheet.h"

#include "actions/global_state.h"
#include "providers/runtime.h"
#include "widgets/scope/sheet_provider.h"

namespace ostrune::detail {

bool isMobileViewNow() {
    return globalState().container().read(isMobileViewProvider);
}

QWidget* inSheet(QWidget* content, SheetType type) {
    SheetProvider::provide(content, SheetProvider{.sheetType = type, .popCallback = nullptr});
    return content;
}

BoxConstraints sideSheetConstraints(std::optional<double> maxWidth) {
    BoxConstraints constraints;
    constraints.minWidth = 0;
    // No value gives 360; a given 500 stays 500.
    constraints.maxWidth = maxWidth.value_or(kDefaultSheetMaxWidth);
    return constraints;
}

}  // namespace ostrune::detail
