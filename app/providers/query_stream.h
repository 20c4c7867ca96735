#pragma once

// Watched queries as streams of the state container: each listen starts a QueryWatch and the
// end of the listen (the provider rebuilt or gone) cancels it.

#include <QList>
#include <functional>
#include <memory>
#include <type_traits>

#include "database/selectable.h"
#include "rx/stream.h"

namespace ostrune {

// Every result of the watched query: at once, then after each write to a table it reads.
template <class T>
rx::Stream<QList<T>> queryStream(Selectable<T> query) {
    return rx::Stream<QList<T>>(
        [query = std::move(query)](rx::StreamSink<QList<T>> sink) -> std::function<void()> {
            auto watch = std::make_shared<QueryWatch>(
                query.watch([sink](const QList<T>& rows) { sink.add(rows); },
                            [sink](std::exception_ptr error) { sink.addError(std::move(error)); }));
            return [watch] { watch->cancel(); };
        });
}

// The one value of a watched single-row query (a count); another number of rows is an error.
template <class T>
rx::Stream<T> singleQueryStream(Selectable<T> query) {
    return rx::Stream<T>(
        [query = std::move(query)](rx::StreamSink<T> sink) -> std::function<void()> {
            auto watch = std::make_shared<QueryWatch>(query.watchSingle(
                [sink](const T& value) { sink.add(value); },
                [sink](std::exception_ptr error) { sink.addError(std::move(error)); }));
            return [watch] { watch->cancel(); };
        });
}

// Each value of source as map makes it; errors pass unchanged.
template <class T, class F>
auto mapStream(rx::Stream<T> source, F map) {
    using U = std::decay_t<std::invoke_result_t<F&, const T&>>;
    return rx::Stream<U>([source = std::move(source),
                          map = std::move(map)](rx::StreamSink<U> sink) -> std::function<void()> {
        auto subscription = std::make_shared<rx::StreamSubscription>(
            source.listen([sink, map](const T& value) { sink.add(map(value)); },
                          [sink](std::exception_ptr error) { sink.addError(std::move(error)); }));
        return [subscription] { subscription->cancel(); };
    });
}

}  // namespace ostrune
