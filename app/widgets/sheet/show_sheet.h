#pragma once

#include <QPointer>
#include <functional>
#include <optional>

#include "enum/enum.h"
#include "widgets/navigation/base_navigator.h"
#include "widgets/navigation/modal_bottom_sheet_route.h"
#include "widgets/navigation/modal_side_sheet_route.h"
#include "widgets/sheet/sheet_props.h"

namespace ostrune {

// Builds the content; gets the widget it is built for (see showSheet and showExtend).
using SheetBuilder = std::function<QWidget*(QWidget* context)>;

namespace detail {

// The view mode now; content already open stays where it is when it changes.
bool isMobileViewNow();
// Marks content with the surface it is shown on, with no nested pop callback.
QWidget* inSheet(QWidget* content, SheetType type);
BoxConstraints sideSheetConstraints(std::optional<double> maxWidth);

}  // namespace detail

// Secondary content: a bottom sheet in the narrow view, a side sheet over the blurred page in
// the wide ones. The builder gets context. The result is what the content is closed with.
template <typename T>
PopResult<T> showSheet(SheetBuilder builder, QWidget* context, SheetProps props = {}) {
    if (detail::isMobileViewNow()) {
        return showModalBottomSheet<T>(
            context,
            [builder = std::move(builder), context] {
                return detail::inSheet(builder(context), SheetType::bottomSheet);
            },
            props.isScrollControlled, props.backgroundColor);
    }
    return showModalSideSheet<T>(
        context,
        [builder = std::move(builder), context] {
            return detail::inSheet(builder(context), SheetType::sideSheet);
        },
        detail::sideSheetConstraints(props.maxWidth), true, props.backgroundColor);
}

// Content that may well be a page: pushed in the narrow view or when forced, else a side sheet,
// blurred behind by the flag. A side sheet's builder gets the navigator the sheet opens on, so
// the content looks up what lies around the sheet, not around the caller.
template <typename T>
PopResult<T> showExtend(QWidget* context, SheetBuilder builder, ExtendProps props = {}) {
    if (detail::isMobileViewNow() || props.forcePage)
        return BaseNavigator::push<T>(context, detail::inSheet(builder(context), SheetType::page));
    return showModalSideSheet<T>(
        context,
        [builder = std::move(builder), navigator = QPointer<Navigator>(Navigator::of(context)),
         context] {
            QWidget* routeContext = navigator ? static_cast<QWidget*>(navigator) : context;
            return detail::inSheet(builder(routeContext), SheetType::sideSheet);
        },
        detail::sideSheetConstraints(props.maxWidth), props.blur);
}

}  // namespace ostrune
