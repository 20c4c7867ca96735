/*
 * Polls the network interfaces for each listener separately. A listen creates its own poll object,
 * which reports at once and then sets a new timer after each report. The function handed back to
 * the stream owns the poll and stops it, while the timer holds only a weak reference.
 */
#include "platform/linux/linux_connectivity_source.h"

#include <memory>

namespace ostrune {

namespace {

// One listen's poll: reports the kinds when they differ from those it reported last.
struct ConnectivityPoll : std::enable_shared_from_this<ConnectivityPoll> {
    LinuxConnectivitySource::Lister lister;
    rx::StreamSink<ConnectivitySource::Kinds> sink;
    ConnectivitySource::Kinds last;
    Scheduler::TimerId timer = 0;
    bool stopped = false;

    ConnectivityPoll(LinuxConnectivitySource::Lister l, rx::StreamSink<ConnectivitySource::Kinds> s)
        : lister(std::move(l)), sink(std::move(s)) {}

    void report() {
        const ConnectivitySource::Kinds kinds = connectivityKindsOf(lister());
        if (kinds == last)
            return;
        // Readings A, A, B send A and then B, provided A differs from the initial value of last.
        last = kinds;
        sink.add(kinds);
    }

    // Runs after report(), during which a listener may have stopped the poll; the check on stopped
    // keeps a new timer from being set.
    void arm() {
        if (stopped)
            return;
        std::weak_ptr<ConnectivityPoll> weak = weak_from_this();
        timer = scheduler().schedule(LinuxConnectivitySource::kPollInterval, [weak] {
            if (auto self = weak.lock(); self && !self->stopped) {
                self->report();
                self->arm();
            }
        });
    }

    void stop() {
        stopped = true;
        scheduler().cancel(timer);
    }
};

}  // namespace

LinuxConnectivitySource::LinuxConnectivitySource(Lister lister) : _lister(std::move(lister)) {}

rx::Stream<ConnectivitySource::Kinds> LinuxConnectivitySource::changes() {
    return rx::Stream<Kinds>([lister = _lister](rx::StreamSink<Kinds> sink) {
        auto poll = std::make_shared<ConnectivityPoll>(lister, std::move(sink));
        poll->report();
        poll->arm();
        return std::function<void()>([poll] { poll->stop(); });
    });
}

}  // namespace ostrune
