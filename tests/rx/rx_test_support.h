#pragma once

#include <QCoreApplication>
#include <QString>
#include <functional>

#include "rx/rx.h"

namespace ostrune::test {

// Runs the posted work of the current event-loop turn: the container's deferred disposals.
inline void endOfTurn() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// A notifier with a given first state and nothing else.
template <typename T>
class Holder : public rx::Notifier<T> {
public:
    Holder() = default;
    explicit Holder(T first) : _first(std::move(first)) {}
    T build() override { return _first; }

private:
    T _first{};
};

template <typename T>
rx::NotifierProvider<Holder<T>> holderProvider(QString name, T first,
                                               rx::Disposal disposal = rx::keepAlive) {
    return rx::NotifierProvider<Holder<T>>(
        std::move(name), [first] { return std::make_shared<Holder<T>>(first); }, {disposal});
}

}  // namespace ostrune::test
