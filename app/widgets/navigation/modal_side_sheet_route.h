#pragma once

#include <QColor>
#include <QMargins>
#include <QPointer>
#include <functional>
#include <optional>
#include <stdexcept>

#include "theme/app_theme.h"
#include "widgets/navigation/modal_route.h"
#include "widgets/navigation/modal_side_sheet.h"
#include "widgets/navigation/navigator.h"
#include "widgets/tab_bar/segmented_layout.h"

namespace ostrune {

// A panel sliding in from the right edge over the dimmed (and, with the filter, blurred) page:
// 300 ms in, 200 ms out, the barrier black at 54 % fading in on ease. A tap on the barrier pops
// the route with no result.
class ModalSideSheetRoute final : public ModalRoute {
    Q_OBJECT
public:
    static constexpr Duration kOpenDuration{300};
    static constexpr Duration kCloseDuration{200};
    static constexpr int kBarrierAlpha = 138;

    // captured: the theme where the sheet was opened, given again to its content.
    ModalSideSheetRoute(std::function<QWidget*()> builder, BoxConstraints constraints,
                        std::optional<QColor> backgroundColor, bool filter,
                        std::optional<AppTheme> captured = std::nullopt);

    ModalSideSheet* sheet() const { return _sheet; }
    // The strip along the right edge that the panel covers.
    QMargins clipInsets() const { return _clipInsets; }
    // Stores the insets; true when they changed.
    bool didChangeBarrierSemanticsClip(QMargins insets);

protected:
    void animationsChanged() override;

private:
    void tapOutside();

    QPointer<ModalSideSheet> _sheet;
    QMargins _clipInsets;
};

// Opens a side sheet over the navigator of context. The result is the value the sheet is
// popped with, or none. filter: blur the page behind.
template <typename T>
PopResult<T> showModalSideSheet(QWidget* context, std::function<QWidget*()> builder,
                                BoxConstraints constraints, bool filter,
                                std::optional<QColor> backgroundColor = std::nullopt) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        throw std::logic_error("A side sheet needs a navigator above the widget it opens from");
    // A theme of its own where the sheet was opened goes with it; otherwise the sheet follows
    // the navigator's, which may change while it is open.
    std::optional<AppTheme> captured;
    if (!(AppTheme::of(context) == AppTheme::of(navigator)))
        captured = AppTheme::of(context);
    return navigator->push<T>(new ModalSideSheetRoute(std::move(builder), constraints,
                                                      backgroundColor, filter, captured));
}

}  // namespace ostrune
