// The start toggle and the mode cycle of the tray and the hotkeys.
#include <array>

#include "actions/common_action.h"
#include "actions/setup_action.h"
#include "providers/derived.h"
#include "providers/settings.h"

namespace ostrune {

namespace {

// The order is the cycle itself; updateMode steps through it by index.
constexpr std::array<Mode, 3> kModeCycle = {Mode::rule, Mode::global, Mode::direct};

// The action is taken by value, so the coroutine frame keeps it alive until the change has
// finished, although the caller does not wait.
QCoro::Task<> startModeChange(std::shared_ptr<SetupAction> setup, Mode mode) {
    auto changing = setup->changeMode(mode);
    co_await std::move(changing);
}

QCoro::Task<> startStatusUpdate(std::shared_ptr<SetupAction> setup, bool isStart) {
    auto updating = setup->updateStatus(isStart);
    co_await std::move(updating);
}

}  // namespace

void CommonAction::updateStart() {
    const rx::Ref r = ref();
    detach(startStatusUpdate(r.read(setupActionProvider.notifier()), !r.read(isStartProvider)),
           QStringLiteral("updateStart"));
}

void CommonAction::updateMode() {
    const rx::Ref r = ref();
    const Mode stored = r.read(patchClashConfigProvider).mode;
    // A stored mode that is not in the cycle matches nothing, and the call then changes nothing.
    for (std::size_t i = 0; i < kModeCycle.size(); ++i) {
        if (kModeCycle[i] != stored)
            continue;
        // The remainder wraps the end round: direct is index 2, (2 + 1) % 3 is 0, so rule follows.
        const Mode next = kModeCycle[(i + 1) % kModeCycle.size()];
        detach(startModeChange(r.read(setupActionProvider.notifier()), next),
               QStringLiteral("updateMode"));
        return;
    }
}

}  // namespace ostrune
