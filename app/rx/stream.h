#pragma once

// A push stream: values, errors and an end, delivered on the UI thread. A Stream is cold:
// every listen runs its start function anew (a watched query registers its table watch
// there and hands back how to unregister). StreamController is a hot stream that any number
// of listeners share.

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace ostrune::rx {

namespace detail {
template <typename T>
struct StreamState {
    std::function<void(const T&)> onData;
    std::function<void(std::exception_ptr)> onError;
    std::function<void()> onDone;
    std::function<void()> stop;
    bool active = true;

    void end() {
        if (!active)
            return;
        active = false;
        if (auto s = std::exchange(stop, {}))
            s();
    }
};
}  // namespace detail

// The producer's end of one listen. Copies share it; after cancel or close it drops everything.
template <typename T>
class StreamSink {
public:
    explicit StreamSink(std::shared_ptr<detail::StreamState<T>> state) : _s(std::move(state)) {}

    void add(const T& value) const {
        if (_s->active && _s->onData)
            _s->onData(value);
    }
    void addError(std::exception_ptr error) const {
        if (_s->active && _s->onError)
            _s->onError(std::move(error));
    }
    void close() const {
        if (!_s->active)
            return;
        auto done = _s->onDone;
        _s->end();
        if (done)
            done();
    }
    bool isActive() const { return _s->active; }

private:
    std::shared_ptr<detail::StreamState<T>> _s;
};

// The listener's end: cancels on destruction.
class StreamSubscription {
public:
    StreamSubscription() = default;
    explicit StreamSubscription(std::function<void()> cancel) : _cancel(std::move(cancel)) {}
    StreamSubscription(StreamSubscription&& other) noexcept
        : _cancel(std::exchange(other._cancel, {})) {}
    StreamSubscription& operator=(StreamSubscription&& other) noexcept {
        if (this != &other) {
            cancel();
            _cancel = std::exchange(other._cancel, {});
        }
        return *this;
    }
    StreamSubscription(const StreamSubscription&) = delete;
    StreamSubscription& operator=(const StreamSubscription&) = delete;
    ~StreamSubscription() { cancel(); }

    void cancel() {
        if (auto c = std::exchange(_cancel, {}))
            c();
    }

private:
    std::function<void()> _cancel;
};

template <typename T>
class Stream {
public:
    // Starts delivering to the sink; returns what stops it (may be empty).
    using Start = std::function<std::function<void()>(StreamSink<T>)>;

    explicit Stream(Start start) : _start(std::move(start)) {}

    // onData may run before listen returns (a stream with a value at hand).
    StreamSubscription listen(std::function<void(const T&)> onData,
                              std::function<void(std::exception_ptr)> onError = {},
                              std::function<void()> onDone = {}) const {
        auto state = std::make_shared<detail::StreamState<T>>();
        state->onData = std::move(onData);
        state->onError = std::move(onError);
        state->onDone = std::move(onDone);
        auto stop = _start(StreamSink<T>(state));
        if (state->active) {
            state->stop = std::move(stop);
        } else if (stop) {
            stop();  // closed while starting
        }
        return StreamSubscription([state] { state->end(); });
    }

    // A stream that delivers these values at once, then ends.
    static Stream<T> of(std::vector<T> values) {
        return Stream<T>([values = std::move(values)](StreamSink<T> sink) {
            for (const auto& v : values)
                sink.add(v);
            sink.close();
            return std::function<void()>();
        });
    }

private:
    Start _start;
};

// A hot stream: add() reaches every current listener, in the order they started listening.
template <typename T>
class StreamController {
    struct Hub {
        std::vector<std::shared_ptr<StreamSink<T>>> sinks;
        bool closed = false;
    };

public:
    Stream<T> stream() const {
        std::weak_ptr<Hub> weak = _hub;
        return Stream<T>([weak](StreamSink<T> sink) -> std::function<void()> {
            auto hub = weak.lock();
            if (!hub || hub->closed) {
                sink.close();
                return {};
            }
            auto entry = std::make_shared<StreamSink<T>>(std::move(sink));
            hub->sinks.push_back(entry);
            return [weak, entry] {
                if (auto h = weak.lock())
                    std::erase(h->sinks, entry);
            };
        });
    }

    void add(const T& value) const {
        for (const auto& sink : snapshot())
            sink->add(value);
    }
    void addError(std::exception_ptr error) const {
        for (const auto& sink : snapshot())
            sink->addError(error);
    }
    void close() const {
        _hub->closed = true;
        for (const auto& sink : snapshot())
            sink->close();
    }
    int listenerCount() const { return static_cast<int>(_hub->sinks.size()); }

private:
    std::vector<std::shared_ptr<StreamSink<T>>> snapshot() const { return _hub->sinks; }

    std::shared_ptr<Hub> _hub = std::make_shared<Hub>();
};

}  // namespace ostrune::rx
