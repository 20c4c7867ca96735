#pragma once

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

#include "common/async.h"
#include "common/worker_pool.h"

namespace ostrune {

// Runs fn() on a worker of the application's pool (workerPool); the task resumes its awaiter on the
// calling thread's event loop with fn's value or error (a void fn gives Unit). fn gets only what it
// captured, so capture copies. Not a coroutine itself: fn must not be one either.
template <class F, class T = ValueOf<std::invoke_result_t<F&>>>
QCoro::Task<T> runOnWorker(F fn) {
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr error;
    };
    using Shared = std::shared_ptr<Outcome>;
    Completer<T> done;
    auto* watcher = new QFutureWatcher<Shared>();
    QObject::connect(watcher, &QFutureWatcherBase::finished, [watcher, done]() mutable {
        watcher->deleteLater();
        const Shared outcome = watcher->result();
        if (outcome->error)
            done.completeError(outcome->error);
        else
            done.complete(std::move(*outcome->value));
    });
    watcher->setFuture(QtConcurrent::run(&workerPool(), [fn = std::move(fn)]() mutable {
        auto outcome = std::make_shared<Outcome>();
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
                fn();
                outcome->value = Unit{};
            } else {
                outcome->value = fn();
            }
        } catch (...) {
            outcome->error = std::current_exception();
        }
        return outcome;
    }));
    return done.future();
}

}  // namespace ostrune
