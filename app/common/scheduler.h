#pragma once

#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>

namespace ostrune {

using Duration = std::chrono::milliseconds;

// Every timer of the application goes through one scheduler, so tests can run in virtual time.
class Scheduler {
public:
    using TimerId = quint64;

    virtual ~Scheduler() = default;

    // Runs fn once after delay on the UI thread. Ids are never reused.
    virtual TimerId schedule(Duration delay, std::function<void()> fn) = 0;
    // Unknown or already fired ids are ignored.
    virtual void cancel(TimerId id) = 0;
    virtual bool isPending(TimerId id) const = 0;
    // Monotonic milliseconds, for measuring intervals.
    virtual qint64 monotonicMs() const = 0;
    // Local wall-clock time.
    virtual QDateTime now() const = 0;

protected:
    // Runs a timer's action; an escaping error is reported instead of ending the process.
    static void dispatch(const std::function<void()>& fn);
};

// Receives the text of an error that escaped a timer's action. The log writer lies above the
// scheduler, so start-up connects it here; until then such errors go to standard output.
using UnhandledErrorReporter = std::function<void(const QString& text)>;
// Replaces the reporter; an empty function restores standard output.
void setUnhandledErrorReporter(UnhandledErrorReporter reporter);

Scheduler& scheduler();
// Replaces the process-wide scheduler; nullptr restores the real one. The caller keeps ownership.
void setScheduler(Scheduler* scheduler);

// QTimer and the system clock.
class RealScheduler final : public Scheduler {
public:
    RealScheduler();
    ~RealScheduler() override;
    TimerId schedule(Duration delay, std::function<void()> fn) override;
    void cancel(TimerId id) override;
    bool isPending(TimerId id) const override;
    qint64 monotonicMs() const override;
    QDateTime now() const override;

private:
    struct Impl;
    Impl* _d;
};

}  // namespace ostrune
