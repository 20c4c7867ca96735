#pragma once

// The async building blocks on top of QCoro: a one-shot result slot, sleeping on the
// injectable scheduler, time limits, retries, single-flight operations, serial chains and tasks
// nobody awaits.

#include <QCoro/QCoroTask>
#include <QString>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "common/scheduler.h"

namespace ostrune {

// void results travel as Unit inside the helpers (QCoro cannot hold std::monostate).
struct Unit {
    bool operator==(const Unit&) const = default;
};

template <typename T>
using ValueOf = std::conditional_t<std::is_void_v<T>, Unit, T>;

// A one-shot result slot that any number of coroutines can await. Copies share the slot.
// Waiters resume synchronously inside complete(), in the order they started waiting.
template <typename T>
class Completer {
    static_assert(!std::is_void_v<T>, "use Completer<Unit>");

    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;
    };

    // GCC 12 destroys a temporary awaiter of a co_await twice, so awaiters hold nothing that
    // owns: the coroutine frame keeps the state alive.
    struct Awaiter {
        State* s;
        bool await_ready() const noexcept { return s->done; }
        void await_suspend(std::coroutine_handle<> h) { s->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };

    static QCoro::Task<T> wait(std::shared_ptr<State> s) {
        co_await Awaiter{s.get()};
        if (s->error)
            std::rethrow_exception(s->error);
        // QCoro moves from an lvalue it is given; every waiter must get its own copy.
        co_return T(*s->value);
    }

    void finish() {
        _s->done = true;
        auto waiters = std::move(_s->waiters);
        _s->waiters.clear();
        for (auto h : waiters)
            h.resume();
    }

    std::shared_ptr<State> _s = std::make_shared<State>();

public:
    bool isCompleted() const { return _s->done; }

    void complete(T value) {
        if (_s->done)
            throw std::logic_error("Future already completed");
        _s->value = std::move(value);
        finish();
    }

    void completeError(std::exception_ptr error) {
        if (_s->done)
            throw std::logic_error("Future already completed");
        _s->error = std::move(error);
        finish();
    }

    QCoro::Task<T> future() const { return wait(_s); }

    bool sameAs(const Completer& other) const { return _s == other._s; }
};

// Completes with an empty result unless something completed it already.
template <typename T>
void safeCompleter(Completer<T>& completer) {
    if (!completer.isCompleted())
        completer.complete(T{});
}

// Runs a task that nobody awaits. QCoro drops the exception of a task left alone, so its
// failure is logged at warning level as "exception: <error> stack: <what>" and goes no
// further; what names the operation, since an exception carries no stack.
void detach(QCoro::Task<> task, QString what);

// Resumes the awaiting coroutine after delay on the scheduler.
struct SleepAwaiter {
    Duration delay;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
        scheduler().schedule(delay, [h] { h.resume(); });
    }
    void await_resume() const noexcept {}
};

inline SleepAwaiter sleepFor(Duration delay) {
    return SleepAwaiter{delay};
}

namespace detail {

template <typename T>
QCoro::Task<> pipeInto(QCoro::Task<T> task, Completer<ValueOf<T>> completer) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            if (!completer.isCompleted())
                completer.complete(Unit{});
        } else {
            T value = co_await std::move(task);
            if (!completer.isCompleted())
                completer.complete(std::move(value));
        }
    } catch (...) {
        if (!completer.isCompleted())
            completer.completeError(std::current_exception());
    }
}

template <typename F>
using TaskOf = std::invoke_result_t<F>;

template <typename Task>
using TaskValue = typename Task::value_type;

}  // namespace detail

inline constexpr Duration kDefaultTimeout = std::chrono::seconds(180);
// onLast runs this long after the limit, so a reply that comes just late still finds its slot.
inline constexpr Duration kTimeoutGrace = std::chrono::milliseconds(300);

// Bounds a pending result in time: its value when it completes within the limit, otherwise
// the value of onTimeout. onLast runs at limit + 300 ms in every case and is never cancelled.
template <typename T, typename OnLast, typename OnTimeout>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, OnLast onLast, OnTimeout onTimeout,
                           std::optional<Duration> timeout = std::nullopt) {
    const Duration limit = timeout.value_or(kDefaultTimeout);
    Completer<ValueOf<T>> slot;
    scheduler().schedule(limit + kTimeoutGrace, std::move(onLast));
    const auto timer = scheduler().schedule(limit, [slot, onTimeout]() mutable {
        if (slot.isCompleted())
            return;
        try {
            if constexpr (std::is_void_v<T>) {
                onTimeout();
                slot.complete(Unit{});
            } else {
                slot.complete(onTimeout());
            }
        } catch (...) {
            slot.completeError(std::current_exception());
        }
    });
    detail::pipeInto(std::move(task), slot);
    if constexpr (std::is_void_v<T>) {
        co_await slot.future();
        scheduler().cancel(timer);
    } else {
        T value = co_await slot.future();
        scheduler().cancel(timer);
        co_return value;
    }
}

// Runs task until retryIf(result) is false or maxAttempts is reached, waiting delay between
// attempts; gives the last result. Errors of task or retryIf end it at once.
template <typename F, typename P>
auto retry(F task, P retryIf, Duration delay = std::chrono::milliseconds(200), int maxAttempts = 3)
    -> detail::TaskOf<F> {
    using R = detail::TaskValue<detail::TaskOf<F>>;
    int attempts = 0;
    while (attempts < maxAttempts) {
        R result = co_await task();
        attempts++;
        if (!retryIf(result) || attempts >= maxAttempts)
            co_return result;
        co_await sleepFor(delay);
    }
    throw std::runtime_error("retry error");
}

// At most one run at a time: a call while one runs awaits that run's outcome instead.
template <typename T>
class SingleFlight {
    std::shared_ptr<std::optional<Completer<ValueOf<T>>>> _running =
        std::make_shared<std::optional<Completer<ValueOf<T>>>>();

public:
    bool isRunning() const { return _running->has_value(); }

    template <typename F>
    QCoro::Task<T> run(F fn) {
        auto running = _running;
        if (running->has_value()) {
            auto pending = **running;
            if constexpr (std::is_void_v<T>) {
                co_await pending.future();
                co_return;
            } else {
                co_return co_await pending.future();
            }
        }
        Completer<ValueOf<T>> mine;
        *running = mine;
        std::exception_ptr error;
        ValueOf<T> value{};
        try {
            if constexpr (std::is_void_v<T>) {
                co_await fn();
            } else {
                value = co_await fn();
            }
        } catch (...) {
            error = std::current_exception();
        }
        if (running->has_value() && (*running)->sameAs(mine))
            running->reset();
        if (error) {
            mine.completeError(error);
            std::rethrow_exception(error);
        }
        mine.complete(value);
        if constexpr (!std::is_void_v<T>)
            co_return value;
    }
};

// Each run starts after the previous one finished, whatever its outcome.
class SerialChain {
    std::shared_ptr<std::optional<Completer<Unit>>> _tail =
        std::make_shared<std::optional<Completer<Unit>>>();

public:
    template <typename F>
    auto run(F fn) -> detail::TaskOf<F> {
        using R = detail::TaskValue<detail::TaskOf<F>>;
        std::optional<Completer<Unit>> previous = *_tail;
        Completer<Unit> mine;
        *_tail = mine;
        if (previous)
            co_await previous->future();
        std::exception_ptr error;
        ValueOf<R> value{};
        try {
            if constexpr (std::is_void_v<R>) {
                co_await fn();
            } else {
                value = co_await fn();
            }
        } catch (...) {
            error = std::current_exception();
        }
        mine.complete(Unit{});
        if (error)
            std::rethrow_exception(error);
        if constexpr (!std::is_void_v<R>)
            co_return value;
    }

    bool isIdle() const { return !_tail->has_value() || (*_tail)->isCompleted(); }
};

// A shared flag that work in flight watches to stop early. Copies share the flag; cancelling is
// final. Listeners run once, inside cancel(), in the order they were added. UI thread only.
class CancelToken {
public:
    using ListenerId = quint64;

    bool isCancelled() const { return _s->cancelled; }

    void cancel() {
        if (_s->cancelled)
            return;
        _s->cancelled = true;
        // One at a time: a listener may remove others that have not run yet.
        while (!_s->listeners.empty()) {
            std::function<void()> fn = std::move(_s->listeners.front().second);
            _s->listeners.erase(_s->listeners.begin());
            fn();
        }
    }

    // Runs fn on cancellation; at once when the token is already cancelled (the id is then 0).
    ListenerId onCancel(std::function<void()> fn) {
        if (_s->cancelled) {
            fn();
            return 0;
        }
        const ListenerId id = _s->nextId++;
        _s->listeners.emplace_back(id, std::move(fn));
        return id;
    }

    void removeListener(ListenerId id) {
        std::erase_if(_s->listeners, [id](const auto& entry) { return entry.first == id; });
    }

private:
    struct State {
        bool cancelled = false;
        ListenerId nextId = 1;
        std::vector<std::pair<ListenerId, std::function<void()>>> listeners;
    };
    std::shared_ptr<State> _s = std::make_shared<State>();
};

}  // namespace ostrune
