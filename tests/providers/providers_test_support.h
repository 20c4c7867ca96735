#pragma once

#include <QCoreApplication>

#include "print.h"
#include "rx/rx.h"

namespace ostrune::test {

// Runs the posted work of the current event-loop turn: the container's deferred disposals.
inline void endOfTurn() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Counts the changes announced to one listener while it lives.
template <typename L>
class Told {
public:
    Told(rx::Container& container, const L& listenable)
        : _subscription(container.listen(listenable, [this](const auto&) { ++_count; })) {}
    int count() const { return _count; }

private:
    int _count = 0;
    rx::Subscription<typename L::Value> _subscription;
};

}  // namespace ostrune::test
