#pragma once

// Subscriptions for widgets: they end when their owner QObject is destroyed.

#include <QObject>
#include <memory>
#include <type_traits>

#include "rx/container.h"

namespace ostrune::rx {

// A child of the owner holding one subscription; deleting it ends the subscription early.
// The owner's destructor body still runs first: a widget that changes state in its own
// destructor should close its bindings before.
class Binding final : public QObject {
public:
    Binding(QObject* owner, std::unique_ptr<SubscriptionBase> subscription)
        : QObject(owner), _subscription(std::move(subscription)) {}

    void close() { _subscription->close(); }
    bool isActive() const { return _subscription->isActive(); }

private:
    std::unique_ptr<SubscriptionBase> _subscription;
};

// Calls back on changes, as Container::listen, while owner lives.
template <typename L, typename Cb>
Binding* listen(QObject* owner, Container& container, const L& listenable, Cb&& callback,
                Fire fire = Fire::onChange, ErrorHandler onError = {}) {
    using Sub = Subscription<typename L::Value>;
    auto subscription = std::make_unique<Sub>(
        container.listen(listenable, std::forward<Cb>(callback), fire, std::move(onError)));
    return new Binding(owner, std::move(subscription));
}

// Calls back at once with the current value and then on every change, while owner lives.
template <typename L, typename Cb>
Binding* watch(QObject* owner, Container& container, const L& listenable, Cb&& callback,
               ErrorHandler onError = {}) {
    static_assert(std::is_invocable_v<Cb&, const typename L::Value&>,
                  "watch takes a callback of the current value");
    return listen(owner, container, listenable, std::forward<Cb>(callback), Fire::immediately,
                  std::move(onError));
}

}  // namespace ostrune::rx
