#pragma once

#include <functional>

#include "common/state_error.h"
#include "widgets/navigation/modal_route.h"
#include "widgets/navigation/navigator.h"

namespace ostrune {

// How every dialog of the application comes and goes: over the whole window, fading in over the
// first 30 % of 150 ms while growing from 0.8 on legacy-decelerate, and fading out in 75 ms at
// its full size; a barrier of black at 38 % named "Dismiss", and the window blurred behind it
// when filter is on.
class DialogRoute final : public ModalRoute {
    Q_OBJECT
public:
    static constexpr Duration kEnterDuration{150};
    static constexpr Duration kExitDuration{75};
    static constexpr double kBarrierOpacity = 0.38;

    DialogRoute(std::function<QWidget*()> contentFactory, bool dismissible, bool filter);

    SnapshotTransform contentTransform() const override;
};

// Shows the content as a modal dialog on the application's root navigator and gives what the
// dialog is closed with (the content pops its own route), or none when it is dismissed. Fails
// before the root navigator exists.
template <typename T>
QCoro::Task<std::optional<T>> showCommonDialog(std::function<QWidget*()> contentFactory,
                                               bool dismissible = true, bool filter = true) {
    Navigator* root = Navigator::applicationRoot();
    if (!root)
        throw StateError(QStringLiteral("No navigator to show a dialog"));
    auto result = root->push<T>(new DialogRoute(std::move(contentFactory), dismissible, filter));
    co_return co_await std::move(result);
}

}  // namespace ostrune
