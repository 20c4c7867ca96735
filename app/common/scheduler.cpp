#include "common/scheduler.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTimer>
#include <climits>
#include <cstdio>
#include <exception>
#include <map>

namespace ostrune {

namespace {
Scheduler* g_override = nullptr;
UnhandledErrorReporter g_reporter;

void reportUnhandled(const QString& text) {
    if (g_reporter) {
        g_reporter(text);
        return;
    }
    const QByteArray line = (QStringLiteral("[APP] ") + text).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
}  // namespace

void Scheduler::dispatch(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        reportUnhandled(QStringLiteral("Unhandled error: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        reportUnhandled(QStringLiteral("Unhandled error"));
    }
}

void setUnhandledErrorReporter(UnhandledErrorReporter reporter) {
    g_reporter = std::move(reporter);
}

Scheduler& scheduler() {
    if (g_override)
        return *g_override;
    static RealScheduler real;
    return real;
}

void setScheduler(Scheduler* s) {
    g_override = s;
}

// One precise timer armed for the earliest deadline over an ordered map of the pending
// actions: scheduling and cancelling cost a logarithm of what is pending, not a QTimer each.
struct RealScheduler::Impl {
    using Key = std::pair<qint64, TimerId>;  // deadline in ns, then id: equal deadlines keep order

    QElapsedTimer elapsed;
    TimerId nextId = 1;
    std::map<Key, std::function<void()>> pending;
    QHash<TimerId, qint64> deadlines;
    QTimer* timer = nullptr;
    // The deadline the timer is armed for; -1 when it is not.
    qint64 armedFor = -1;

    qint64 nowNs() const { return elapsed.nsecsElapsed(); }

    // Arms the timer for the earliest deadline unless it already wakes no later. A timer left
    // armed for a cancelled action wakes, finds nothing due and arms again: cheaper than
    // re-arming at every cancel.
    void arm() {
        if (pending.empty())
            return;
        const qint64 next = pending.begin()->first.first;
        if (timer && timer->isActive() && armedFor <= next)
            return;
        if (!timer) {
            timer = new QTimer;
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer, &QTimer::timeout, timer, [this] { fire(); });
        }
        const qint64 waitNs = std::max<qint64>(0, next - nowNs());
        armedFor = next;
        // Whole milliseconds, rounded up: the timer never wakes before the deadline.
        timer->start(int(std::min<qint64>((waitNs + 999999) / 1000000, INT_MAX)));
    }

    void fire() {
        armedFor = -1;
        // Actions scheduled while these run wait for a later turn of the event loop.
        const TimerId last = nextId;
        const qint64 now = nowNs();
        for (;;) {
            auto it = pending.begin();
            while (it != pending.end() && it->first.first <= now && it->first.second >= last)
                ++it;
            if (it == pending.end() || it->first.first > now)
                break;
            const std::function<void()> fn = std::move(it->second);
            deadlines.remove(it->first.second);
            pending.erase(it);
            // Armed before the action runs: one that spins an event loop of its own still
            // lets the others fire.
            arm();
            dispatch(fn);
        }
        arm();
    }
};

RealScheduler::RealScheduler() : _d(new Impl) {
    _d->elapsed.start();
}

RealScheduler::~RealScheduler() {
    delete _d->timer;
    delete _d;
}

Scheduler::TimerId RealScheduler::schedule(Duration delay, std::function<void()> fn) {
    const TimerId id = _d->nextId++;
    const qint64 deadline = _d->nowNs() + std::max<qint64>(0, delay.count()) * 1000000;
    _d->pending.emplace(Impl::Key{deadline, id}, std::move(fn));
    _d->deadlines.insert(id, deadline);
    _d->arm();
    return id;
}

void RealScheduler::cancel(TimerId id) {
    const auto it = _d->deadlines.constFind(id);
    if (it == _d->deadlines.cend())
        return;
    _d->pending.erase(Impl::Key{*it, id});
    _d->deadlines.erase(it);
}

bool RealScheduler::isPending(TimerId id) const {
    return _d->deadlines.contains(id);
}

qint64 RealScheduler::monotonicMs() const {
    return _d->elapsed.elapsed();
}

QDateTime RealScheduler::now() const {
    return QDateTime::currentDateTime();
}

}  // namespace ostrune
