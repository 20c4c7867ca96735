/*
 * Measures memory in a repeating cycle and shows the sum of the application's and the core's
 * figures. The first show of the card starts the cycle: _updateMemory waits for a frame, refresh
 * gathers the figures, writes them to the shared notifier and arms the timer that calls
 * _updateMemory again. The view listens to the notifier and not to the card, so a refresh by one
 * card updates the figure in all of them.
 */
#include "views/dashboard/widgets/memory_info.h"

#include <QPainter>
#include <QVBoxLayout>
#include <limits>

#include "actions/global_state.h"
#include "common/async.h"
#include "common/num_ext.h"
#include "core/core_controller.h"
#include "platform/process_memory.h"
#include "providers/services.h"
#include "theme/app_theme.h"
#include "theme/common_theme.h"
#include "theme/measure.h"
#include "theme/num_ext_scale.h"
#include "views/dashboard/widgets/intranet_ip.h"
#include "widgets/motion/frame_clock.h"

namespace ostrune {

namespace {

// Stops at the largest qint64 where a plain sum would overflow, which is undefined for signed
// numbers. Only a positive b is checked; refresh raises a negative core figure to 0 before calling
// this.
qint64 saturatingAdd(qint64 a, qint64 b) {
    if (b > 0 && a > std::numeric_limits<qint64>::max() - b)
        return std::numeric_limits<qint64>::max();
    return a + b;
}

}  // namespace

void MemoryStateNotifier::set(qint64 value) {
    // An unchanged figure sends no signal, which spares the views a repaint.
    if (value == _value)
        return;
    _value = value;
    emit changed(value);
}

MemoryStateNotifier& _memoryStateNotifier() {
    static MemoryStateNotifier notifier;
    return notifier;
}

MemoryInfo::MemoryInfo(QWidget* parent) : DashboardCard(1, parent) {
    setObjectName(QStringLiteral("memoryInfo"));
    _value = new MemoryValue;
    setBody(cardValueColumn(_value),
            Info{viewText(this, QStringLiteral("memoryInfo")), QStringLiteral("memory")}, [] {
                CoreController* core = globalState().container().read(coreControllerProvider);
                if (core)
                    detach(core->requestGc(), QStringLiteral("requestGc"));
            });
}

MemoryInfo::~MemoryInfo() {
    if (_timer)
        scheduler().cancel(*_timer);
}

bool MemoryInfo::isRefreshArmed() const {
    return _timer && scheduler().isPending(*_timer);
}

// The flag makes hiding and showing the card again harmless: a second start would leave two cycles
// running side by side.
void MemoryInfo::showEvent(QShowEvent* event) {
    DashboardCard::showEvent(event);
    // The first refresh waits for the first frame, so building the page reads nothing.
    if (!std::exchange(_started, true))
        _updateMemory();
}

void MemoryInfo::_updateMemory() {
    // The timer that led here has fired, so its id is dropped and the destructor does not cancel a
    // spent one.
    _timer.reset();
    ++_refreshes;
    QPointer<MemoryInfo> self(this);
    FrameClock* clock = FrameClock::of(this);
    auto run = [self] {
        if (self)
            detach(refresh(self), QStringLiteral("memory refresh"));
    };
    if (clock)
        clock->addPostFrameCallback(run);
    else
        run();
}

// Static with a QPointer because the card can be destroyed during the co_await, where a member
// coroutine would be left with a dangling this. Until the check after it, only locals are used.
QCoro::Task<> MemoryInfo::refresh(QPointer<MemoryInfo> self) {
    qint64 bytes = 0;
    try {
        if (hasProcessMemory())
            bytes = processMemory().residentBytes();
    } catch (const std::exception&) {
        // An unreadable figure of our own shows as nothing rather than stopping the card.
    }
    CoreController* core = globalState().container().read(coreControllerProvider);
    if (core && core->isCompleted()) {
        // A failed read counts as no figure from the core; the refresh goes on.
        try {
            auto reading = core->getMemory();
            const std::optional<qint64> coreBytes = co_await std::move(reading);
            bytes = saturatingAdd(bytes, std::max<qint64>(0, coreBytes.value_or(0)));
        } catch (const std::exception&) {
        }
    }
    // A card removed while the core answered ends its cycle here.
    if (!self)
        co_return;
    _memoryStateNotifier().set(bytes);
    // Armed only once the figures are in, so one card's refreshes never overlap: if the core takes
    // 300 ms to answer, the next cycle begins about 2300 ms after this one's start.
    self->_timer = scheduler().schedule(kInterval, [self] {
        if (self)
            self->_updateMemory();
    });
}

MemoryValue::MemoryValue(QWidget* parent)
    : QWidget(parent), _bytes(_memoryStateNotifier().value()) {
    setObjectName(QStringLiteral("memoryValue"));
    connect(&_memoryStateNotifier(), &MemoryStateNotifier::changed, this, [this](qint64 value) {
        _bytes = value;
        update();
    });
}

QString MemoryValue::text() const {
    const TrafficShow show = NumExt::traffic(static_cast<double>(_bytes));
    return show.value + QLatin1Char(' ') + show.unit;
}

QSize MemoryValue::sizeHint() const {
    return {100, qRound(currentMeasure().bodyMediumHeight() + 2)};
}

void MemoryValue::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const TrafficShow show = NumExt::traffic(static_cast<double>(_bytes));
    const TextStyle style = cardValueStyle(this);
    const Measure& measure = currentMeasure();
    const LaidOutText number = measure.computeText(TextElement{.data = show.value, .style = style});
    const double top = (height() - number.size().height()) / 2;
    const QColor fallback = AppTheme::of(this).colorScheme.color(&ColorRoles::onSurface);
    number.paint(painter, QPointF(0, top), fallback);
    const LaidOutText unit = measure.computeText(TextElement{.data = show.unit, .style = style});
    // The unit follows the measured number with a gap of 8, so a number 30 wide puts it at x = 38.
    // Both use the same style and top, which keeps them on one line.
    unit.paint(painter, QPointF(number.size().width() + 8, top), fallback);
}

}  // namespace ostrune
