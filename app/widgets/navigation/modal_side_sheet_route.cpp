/*
 * Shows a side sheet as a ModalRoute, with an optional blur of the window behind it and an
 * optional captured theme. The builder lambda runs when the view is made; the sheet then waits
 * without an animation until animationsChanged supplies one. The sheet reports its panel's size as
 * insets, which the route stores, and outside taps, which become a maybePop.
 */
#include "widgets/navigation/modal_side_sheet_route.h"

#include "theme/motion/curves.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/navigation/modal_side_sheet.h"

namespace ostrune {

namespace {

ModalRoute::Options sideSheetOptions(bool filter) {
    ModalRoute::Options options;
    options.barrierColor = QColor(0, 0, 0, ModalSideSheetRoute::kBarrierAlpha);
    options.barrierCurve = Curves::ease();
    options.dismissible = true;
    options.barrierLabel = QStringLiteral("Scrim");
    options.filter = filter;
    // The content fills the route; the panel inside it places itself.
    options.alignment = {};
    options.transitionDuration = ModalSideSheetRoute::kOpenDuration;
    options.reverseTransitionDuration = ModalSideSheetRoute::kCloseDuration;
    return options;
}

}  // namespace

ModalSideSheetRoute::ModalSideSheetRoute(std::function<QWidget*()> builder,
                                         BoxConstraints constraints,
                                         std::optional<QColor> backgroundColor, bool filter,
                                         std::optional<AppTheme> captured)
    : ModalRoute(
          [this, builder = std::move(builder), constraints, backgroundColor,
           captured = std::move(captured)] {
              auto* sheet = new ModalSideSheet(
                  nullptr, builder ? builder() : nullptr, backgroundColor, constraints,
                  [this](QMargins insets) { didChangeBarrierSemanticsClip(insets); });
              // Set on the sheet before it is returned, so the scope is in place before the sheet
              // joins the view.
              if (captured)
                  AppTheme::provideScope(sheet, *captured);
              sheet->setOutsideTapHandler([this] { tapOutside(); });
              _sheet = sheet;
              return sheet;
          },
          sideSheetOptions(filter)) {}

void ModalSideSheetRoute::animationsChanged() {
    ModalRoute::animationsChanged();
    // The controller is made after the view; the panel follows it from here on.
    if (_sheet)
        _sheet->setAnimation(animation());
}

// Returns whether the insets differ from the stored ones: 360 on the right twice in a row gives
// false the second time.
bool ModalSideSheetRoute::didChangeBarrierSemanticsClip(QMargins insets) {
    if (insets == _clipInsets)
        return false;
    _clipInsets = insets;
    return true;
}

void ModalSideSheetRoute::tapOutside() {
    // maybePop is asked of the navigator, not of this route, so isCurrent keeps a tap here from
    // popping another one.
    if (barrierDismissible() && isCurrent())
        navigator()->maybePop();
}

}  // namespace ostrune
