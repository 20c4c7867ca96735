#pragma once

// A signal that fires once, with or without an error, and resumes every coroutine waiting on it.
// The binding keeps this small helper of its own so it needs nothing of the application.

#include <QCoro/QCoroTask>
#include <coroutine>
#include <exception>
#include <memory>
#include <vector>

namespace ostrune {

class OneShot {
    struct State {
        bool done = false;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };
    // Holds a raw pointer only: wait()'s frame keeps the state alive.
    struct Awaiter {
        State* s;
        bool await_ready() const noexcept { return s->done; }
        void await_suspend(std::coroutine_handle<> h) { s->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };

    static QCoro::Task<> waitOn(std::shared_ptr<State> s) {
        co_await Awaiter{s.get()};
        if (s->error)
            std::rethrow_exception(s->error);
    }

    void finish() {
        _s->done = true;
        auto ready = std::move(_s->waiters);
        _s->waiters.clear();
        for (auto h : ready)
            h.resume();
    }

    std::shared_ptr<State> _s = std::make_shared<State>();

public:
    bool isCompleted() const { return _s->done; }

    // Later calls are ignored: the first outcome stands.
    void complete() {
        if (!_s->done)
            finish();
    }
    void completeError(std::exception_ptr error) {
        if (_s->done)
            return;
        _s->error = std::move(error);
        finish();
    }

    QCoro::Task<> wait() const { return waitOn(_s); }
};

}  // namespace ostrune
