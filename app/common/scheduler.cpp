#include "common/scheduler.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTimer>
#include <cstdio>
#include <exception>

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

struct RealScheduler::Impl {
    QElapsedTimer elapsed;
    TimerId nextId = 1;
    QHash<TimerId, QTimer*> timers;
};

RealScheduler::RealScheduler() : _d(new Impl) {
    _d->elapsed.start();
}

RealScheduler::~RealScheduler() {
    for (QTimer* t : std::as_const(_d->timers))
        delete t;
    delete _d;
}

Scheduler::TimerId RealScheduler::schedule(Duration delay, std::function<void()> fn) {
    const TimerId id = _d->nextId++;
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, fn = std::move(fn)] {
        QTimer* t = _d->timers.take(id);
        dispatch(fn);
        if (t)
            t->deleteLater();
    });
    _d->timers.insert(id, timer);
    timer->start(std::max<qint64>(0, delay.count()));
    return id;
}

void RealScheduler::cancel(TimerId id) {
    if (QTimer* t = _d->timers.take(id)) {
        t->stop();
        t->deleteLater();
    }
}

bool RealScheduler::isPending(TimerId id) const {
    return _d->timers.contains(id);
}

qint64 RealScheduler::monotonicMs() const {
    return _d->elapsed.elapsed();
}

QDateTime RealScheduler::now() const {
    return QDateTime::currentDateTime();
}

}  // namespace ostrune
