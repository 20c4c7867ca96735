/*
 * Puts a draggable bottom sheet on a ModalRoute and turns its closing gestures into pops. The
 * sheet is built without an animation when the view is made, and animationsChanged hands it the
 * controller. Taps outside and released drags both end in the navigator's maybePop; nothing here
 * closes the sheet directly.
 */
#include "widgets/navigation/modal_bottom_sheet_route.h"

#include "theme/motion/curves.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/navigation/modal_bottom_sheet.h"

namespace ostrune {

namespace {

ModalRoute::Options bottomSheetOptions() {
    ModalRoute::Options options;
    options.barrierColor = QColor(0, 0, 0, ModalBottomSheetRoute::kBarrierAlpha);
    options.barrierCurve = Curves::legacyDecelerate();
    options.dismissible = true;
    options.barrierLabel = QStringLiteral("Scrim");
    // An empty alignment lets the sheet widget fill the route, so a tap beside the panel lands on
    // it and not on the barrier.
    options.alignment = {};
    options.transitionDuration = ModalBottomSheetRoute::kOpenDuration;
    options.reverseTransitionDuration = ModalBottomSheetRoute::kCloseDuration;
    return options;
}

}  // namespace

ModalBottomSheetRoute::ModalBottomSheetRoute(std::function<QWidget*()> builder,
                                             bool scrollControlled,
                                             std::optional<QColor> backgroundColor)
    : ModalRoute(
          [this, builder = std::move(builder), scrollControlled, backgroundColor] {
              auto* sheet = new ModalBottomSheet(nullptr, builder ? builder() : nullptr,
                                                 backgroundColor, scrollControlled);
              sheet->panel()->setDismissHandler([this] { dismissRequested(); });
              sheet->setOutsideTapHandler([this] {
                  // Only the tap asks whether the barrier may dismiss; a drag is bound by
                  // isCurrent alone.
                  if (barrierDismissible() && isCurrent())
                      navigator()->maybePop();
              });
              _sheet = sheet;
              return sheet;
          },
          bottomSheetOptions()) {}

void ModalBottomSheetRoute::animationsChanged() {
    ModalRoute::animationsChanged();
    // _sheet is null until the builder has run.
    if (_sheet)
        _sheet->setAnimation(animation());
}

void ModalBottomSheetRoute::dismissRequested() {
    if (!isCurrent()) {
        return;
    }
    navigator()->maybePop();
    // A guard that refused (or answers later) leaves the route: the sheet springs back open.
    if (!isLeaving())
        animation()->forward();
}

}  // namespace ostrune
