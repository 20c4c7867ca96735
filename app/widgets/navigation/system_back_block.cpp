#include "widgets/navigation/system_back_block.h"

#include <QVBoxLayout>
#include <memory>

#include "actions/global_state.h"
#include "providers/runtime.h"
#include "widgets/motion/frame_clock.h"

namespace ostrune {

namespace {

int& blockCount() {
    static int count = 0;
    return count;
}

// Changes waiting for the end of a frame; applied together, so a block replaced by another in
// the same frame never lowers it even for a moment.
int& pendingChange() {
    static int change = 0;
    return change;
}

BackBlock& backBlockNotifier() {
    return *globalState().container().read(backBlockProvider.notifier());
}

void applyPending() {
    const int before = blockCount();
    blockCount() = std::max(0, before + std::exchange(pendingChange(), 0));
    // A block that goes with the window, after the application state: nobody is left to tell.
    if (!globalState().hasContainer())
        return;
    if (before == 0 && blockCount() > 0)
        backBlockNotifier().backBlock();
    else if (before > 0 && blockCount() == 0)
        backBlockNotifier().unBackBlock();
}

// After the next frame of clock; also when the clock goes first, so that no change is lost.
void addShownAfterFrame(FrameClock* clock, int delta) {
    pendingChange() += delta;
    if (!clock) {
        applyPending();
        return;
    }
    auto done = std::make_shared<bool>(false);
    auto once = [done] {
        if (!std::exchange(*done, true))
            applyPending();
    };
    QObject::connect(clock, &QObject::destroyed, once);
    clock->addPostFrameCallback(once);
}

}  // namespace

SystemBackBlock::SystemBackBlock(QWidget* child, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

SystemBackBlock::~SystemBackBlock() {
    if (_started)
        addShownAfterFrame(_clock, -1);
}

int SystemBackBlock::shownCount() {
    return blockCount();
}

bool SystemBackBlock::event(QEvent* event) {
    // Started when first shown, where the window (and so the frame clock) is known.
    if (event->type() == QEvent::Show && !_started) {
        _started = true;
        _clock = FrameClock::of(this);
        addShownAfterFrame(_clock, 1);
    }
    return QWidget::event(event);
}

}  // namespace ostrune
