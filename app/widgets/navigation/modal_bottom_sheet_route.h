#pragma once

#include <QColor>
#include <QPointer>
#include <functional>
#include <optional>
#include <stdexcept>

#include "widgets/navigation/modal_bottom_sheet.h"
#include "widgets/navigation/modal_route.h"
#include "widgets/navigation/navigator.h"

namespace ostrune {

// A sheet rising from the bottom edge over the dimmed page: 250 ms in, 200 ms out on the
// legacy-decelerate curve, the barrier black at 54 %. Dragged down past half its height, or
// flung down, it asks to close; a tap on the barrier too. Both go through the route's guards.
class ModalBottomSheetRoute final : public ModalRoute {
    Q_OBJECT
public:
    static constexpr Duration kOpenDuration{250};
    static constexpr Duration kCloseDuration{200};
    static constexpr int kBarrierAlpha = 138;

    ModalBottomSheetRoute(std::function<QWidget*()> builder, bool scrollControlled,
                          std::optional<QColor> backgroundColor);

    ModalBottomSheet* sheet() const { return _sheet; }

protected:
    void animationsChanged() override;

private:
    void dismissRequested();

    QPointer<ModalBottomSheet> _sheet;
};

// Opens a bottom sheet over the navigator of context. The result is the value the sheet is
// popped with, or none. scrollControlled: the sheet may take the full height, its content
// scrolling.
template <typename T>
PopResult<T> showModalBottomSheet(QWidget* context, std::function<QWidget*()> builder,
                                  bool scrollControlled = false,
                                  std::optional<QColor> backgroundColor = std::nullopt) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        throw std::logic_error("A bottom sheet needs a navigator above the widget it opens from");
    return navigator->push<T>(
        new ModalBottomSheetRoute(std::move(builder), scrollControlled, backgroundColor));
}

}  // namespace ostrune
