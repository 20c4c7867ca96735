#pragma once

// Notifier objects: a class that holds one piece of state and the operations that change it.

#include <functional>
#include <memory>

#include "rx/provider.h"

namespace ostrune::rx {

namespace detail {
template <typename N>
class NotifierElement;
}

// Subclass it, return the first state from build(), change it with set() and update().
// Listeners are told only when updateShouldNotify(previous, next) holds, by default when the
// two differ under rx::Equality.
template <typename T>
class Notifier {
public:
    using State = T;

    Notifier() = default;
    virtual ~Notifier() = default;
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    // The first state; it may watch other providers (a change builds it again).
    virtual T build() = 0;

    virtual bool updateShouldNotify(const T& previous, const T& next) const {
        return !statesEqual(next, previous);
    }

    // Valid until the next change: copy what you keep.
    const T& state() const {
        auto& e = element();
        if (e.isBuilding()) {
            if (!e.hasValue())
                throw Error(e.name() + QStringLiteral(": state read before build"));
            return e.value();
        }
        e.ensureFresh();
        return e.value();
    }

    // Assigns next; listeners are told when updateShouldNotify says so.
    void set(T next) {
        auto& e = element();
        e.checkMutable();
        adoptState(next);
        e.assign(std::make_shared<const T>(std::move(next)), nullptr);
        e.flush();
    }

    // Applies fn to the state; nothing happens when the result equals the current state.
    template <typename F>
    void update(F&& fn) {
        auto& e = element();
        e.checkMutable();
        T next = fn(state());
        if (!e.error() && e.hasValue() && statesEqual(next, e.value()))
            return;
        set(std::move(next));
    }

    // False once the provider was disposed.
    bool mounted() const { return _element != nullptr; }

protected:
    Ref ref() const { return element().ref(); }

    // Runs fn at once when the container is idle, else once no provider builds, no change is
    // announced and no batch or disposal is under way. Queued work runs in order; work queued
    // by a notifier that is disposed before its turn is dropped.
    void whenIdle(std::function<void()> fn) const {
        auto& e = element();
        e.whenIdle([life = e.life(), fn = std::move(fn)] {
            if (life->element)
                fn();
        });
    }

private:
    template <typename>
    friend class detail::NotifierElement;

    detail::Element<T>& element() const {
        if (!_element)
            throw Error(QStringLiteral("a notifier was used after its provider was disposed"));
        _element->checkThread();
        return *_element;
    }

    detail::Element<T>* _element = nullptr;
};

namespace detail {

template <typename N>
struct NotifierDef final : ProviderDef {
    using State = typename N::State;

    NotifierDef(Key key, std::shared_ptr<const ProviderId> id,
                std::function<std::shared_ptr<N>()> m, std::function<State(Ref&)> i)
        : ProviderDef(std::move(key), std::move(id)), make(std::move(m)), initial(std::move(i)) {}
    std::unique_ptr<ElementBase> create(Scope& scope,
                                        std::shared_ptr<const ProviderDef> self) const override {
        return std::make_unique<NotifierElement<N>>(
            scope, std::static_pointer_cast<const NotifierDef>(std::move(self)));
    }

    std::function<std::shared_ptr<N>()> make;
    // Set by an override: the first state instead of the notifier's own build.
    std::function<State(Ref&)> initial;
};

template <typename N>
class NotifierElement final : public Element<typename N::State> {
    using T = typename N::State;

public:
    NotifierElement(Scope& scope, std::shared_ptr<const NotifierDef<N>> def)
        : Element<T>(scope, def), _def(std::move(def)) {}

    bool shouldNotify(const T& previous, const T& next) const override {
        return _notifier->updateShouldNotify(previous, next);
    }

    const std::shared_ptr<N>& notifier() const {
        if (!_notifier)
            this->value();  // the build failed before the notifier existed
        return _notifier;
    }

protected:
    void build() override {
        const Snapshot prev = this->snapshot();
        try {
            if (!_notifier) {
                _notifier = _def->make();
                static_cast<Notifier<T>&>(*_notifier)._element = this;
            }
            Ref ref = this->ref();
            T first = _def->initial ? _def->initial(ref) : _notifier->build();
            adoptState(first);
            this->_value = std::make_shared<const T>(std::move(first));
            this->_error = nullptr;
        } catch (...) {
            this->_error = std::current_exception();
        }
        if (this->isBuilt())
            this->announceIfDiffers(prev);
    }
    void teardown() override {
        if (_notifier)
            static_cast<Notifier<T>&>(*_notifier)._element = nullptr;
    }

private:
    std::shared_ptr<const NotifierDef<N>> _def;
    std::shared_ptr<N> _notifier;
};

}  // namespace detail

// Reading it gives the notifier object (shared, so a stale one fails loudly, not wildly).
// Watching it keeps the provider alive without rebuilding on its changes.
template <typename N>
class NotifierAccess {
public:
    using Value = std::shared_ptr<N>;
    using Source = typename N::State;

    explicit NotifierAccess(std::shared_ptr<const detail::ProviderDef> def)
        : _def(std::move(def)) {}

    const std::shared_ptr<const detail::ProviderDef>& def() const { return _def; }
    Value get(detail::Element<Source>& element) const {
        return static_cast<detail::NotifierElement<N>&>(element).notifier();
    }
    std::unique_ptr<detail::Edge> edge(detail::Element<Source>&) const {
        return std::make_unique<detail::KeepEdge>();
    }
    bool renew(detail::Edge& edge, detail::Element<Source>&) const {
        return detail::isEdgeOf<detail::KeepEdge>(edge);
    }

private:
    std::shared_ptr<const detail::ProviderDef> _def;
};

template <typename N>
class NotifierProvider : public detail::ValueListenable<typename N::State> {
public:
    using State = typename N::State;
    using Make = std::function<std::shared_ptr<N>()>;

    explicit NotifierProvider(QString name, Options options = {})
        requires std::default_initializable<N>
        : NotifierProvider(
              std::move(name), [] { return std::make_shared<N>(); }, std::move(options)) {}
    NotifierProvider(QString name, Make make, Options options = {})
        : detail::ValueListenable<State>(
              makeDef(detail::makeId(std::move(name), std::move(options)), std::move(make))) {}

    NotifierAccess<N> notifier() const { return NotifierAccess<N>(this->_def); }

    // Keeps the notifier class and its operations; only the first state is replaced.
    Override overrideWithState(State state) const {
        return overrideWithBuild([state = std::move(state)](Ref&) { return state; });
    }
    Override overrideWithBuild(std::function<State(Ref&)> initial) const {
        const auto& d = this->template typedDef<detail::NotifierDef<N>>();
        return Override({d.key, std::make_shared<const detail::NotifierDef<N>>(
                                    d.key, d.id, d.make, std::move(initial))});
    }

private:
    template <typename, typename>
    friend class NotifierProviderFamily;

    explicit NotifierProvider(std::shared_ptr<const detail::NotifierDef<N>> def)
        : detail::ValueListenable<State>(std::move(def)) {}

    static std::shared_ptr<const detail::NotifierDef<N>> makeDef(
        std::shared_ptr<const detail::ProviderId> id, Make make) {
        detail::Key key{id.get(), nullptr};
        return std::make_shared<const detail::NotifierDef<N>>(std::move(key), std::move(id),
                                                              std::move(make), nullptr);
    }
};

// One notifier per argument; N is constructed from the argument and keeps it.
template <typename N, typename Arg>
class NotifierProviderFamily : public ProviderBase {
public:
    explicit NotifierProviderFamily(QString name, Options options = {})
        : ProviderBase(detail::makeId(std::move(name), std::move(options))),
          _make([id = _id](std::shared_ptr<const detail::ArgOf<Arg>> a) {
              return std::make_shared<const detail::NotifierDef<N>>(
                  detail::Key{id.get(), a}, id, [a] { return std::make_shared<N>(a->value); },
                  nullptr);
          }) {}

    NotifierProvider<N> operator()(Arg arg) const {
        return NotifierProvider<N>(_make(detail::boxArg(std::move(arg))));
    }

private:
    detail::MemberFactory<Arg, detail::NotifierDef<N>> _make;
};

}  // namespace ostrune::rx
