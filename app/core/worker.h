#pragma once

// Runs a job body on a worker thread and hands its result, or its exception, back to the event
// loop. Include only in .cpp files: it pulls in Qt Concurrent.

#include <QCoro/QCoroTask>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

#include "common/async.h"

namespace ostrune {

// body gets only what it captured: capture copies, never references to interface state.
template <class F>
QCoro::Task<ValueOf<std::invoke_result_t<F>>> runOnWorker(F body) {
    using R = ValueOf<std::invoke_result_t<F>>;
    struct Outcome {
        std::optional<R> value;
        std::exception_ptr error;
    };
    using Shared = std::shared_ptr<Outcome>;
    Completer<Shared> done;
    auto* watcher = new QFutureWatcher<Shared>();
    QObject::connect(watcher, &QFutureWatcherBase::finished, [watcher, done]() mutable {
        watcher->deleteLater();
        done.complete(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([body = std::move(body)]() mutable {
        auto outcome = std::make_shared<Outcome>();
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
                body();
                outcome->value.emplace();
            } else {
                outcome->value.emplace(body());
            }
        } catch (...) {
            outcome->error = std::current_exception();
        }
        return outcome;
    }));
    const Shared outcome = co_await done.future();
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    co_return std::move(*outcome->value);
}

}  // namespace ostrune
