#pragma once

// The container, the Ref that builders use, subscriptions, and the typed element every
// provider kind builds on. See rx/rx.h for how to use them.

#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "rx/core.h"

namespace ostrune::rx {

class Ref;

// Whether listen also calls back at once with the current value (previous absent).
enum class Fire { onChange, immediately };

using ErrorHandler = std::function<void(std::exception_ptr)>;

// Replaces how one provider (or one family member) is built inside one container.
class Override {
public:
    explicit Override(detail::OverrideEntry entry) : _entry(std::move(entry)) {}
    const detail::OverrideEntry& entry() const { return _entry; }

private:
    detail::OverrideEntry _entry;
};

namespace detail {

Ref makeRef(std::shared_ptr<BuildToken> token);
Ref borrowRef(BuildToken& token);

template <typename V>
class Element : public ElementBase {
public:
    using ElementBase::ElementBase;

    // The value; a failed build's error is thrown instead.
    const V& value() const {
        if (_error || !_value) [[unlikely]]
            throwNoValue();
        return *_value;
    }
    bool hasValue() const { return static_cast<bool>(_value); }
    bool hasError() const { return static_cast<bool>(_error); }
    std::exception_ptr error() const { return _error; }
    Snapshot snapshot() const { return {_value, _error}; }

    virtual bool shouldNotify(const V& previous, const V& next) const {
        return !statesEqual(next, previous);
    }

    // A new state from outside a build; announced when it differs.
    void assign(std::shared_ptr<const V> value, std::exception_ptr error) {
        Snapshot prev = snapshot();
        if (!error)
            _value = std::move(value);
        _error = std::move(error);
        newVersion();
        if (isBuilt() && !isBuilding())
            announceIfDiffers(prev);
    }

    Ref ref() const;

protected:
    void announceIfDiffers(const Snapshot& prev) {
        if (differsFrom(prev))
            changed(Snapshot(prev));
    }
    void announceIfDiffers(Snapshot&& prev) {
        if (differsFrom(prev))
            changed(std::move(prev));
    }
    bool differsFrom(const Snapshot& prev) const {
        bool differs;
        if (_error) {
            differs = _error != prev.error;
        } else if (prev.error || !prev.value) {
            differs = true;
        } else {
            differs = shouldNotify(*static_cast<const V*>(prev.value.get()), *_value);
        }
        return differs;
    }

    void announce(Snapshot&& prev, bool sinceUnchanged, std::exception_ptr& firstError) override {
        fire(prev, sinceUnchanged, firstError);
    }

    // Inlined into announce: telling a change is one call from the flush.
    [[gnu::always_inline]] void fire(const Snapshot& prev, bool sinceUnchanged,
                                     std::exception_ptr& firstError) {
        const auto& all = listeners();
        if (all.empty())
            return;
        if (_error) [[unlikely]] {
            fireError(prev, firstError);
            return;
        }
        const V* previous = prev.error ? nullptr : static_cast<const V*>(prev.value.get());
        if (previous && !sinceUnchanged && !shouldNotify(*previous, *_value))
            return;  // changed back within one batch or flush
        // Held while listeners run: one may replace the state it is told.
        const std::shared_ptr<const V> held = _value;
        // Listeners may come and go while they are told: those of the moment are held. A lone
        // one closed meanwhile is kept by the element until it returns.
        if (all.size() == 1) {
            ListenerBase& only = *all.front();
            beginTelling();
            tell(only, previous, *held, firstError);
            endTelling();
            return;
        }
        const auto copy = all;
        for (const auto& listener : copy)
            tell(*listener, previous, *held, firstError);
    }

    std::shared_ptr<const V> _value;
    std::exception_ptr _error;

private:
    [[gnu::always_inline]] void tell(ListenerBase& listener, const V* previous, const V& next,
                                     std::exception_ptr& firstError) {
        if (listener.source != this)
            return;  // closed meanwhile
        try {
            static_cast<Listener<V>&>(listener).changed(previous, next);
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }

    // The listeners told of a failure, unless it is the one they were told before.
    [[gnu::noinline]] void fireError(const Snapshot& prev, std::exception_ptr& firstError) {
        if (_error == prev.error)
            return;
        const std::exception_ptr error = _error;
        const auto copy = listeners();
        for (const auto& listener : copy) {
            if (listener->source != this)
                continue;  // closed meanwhile
            try {
                static_cast<Listener<V>&>(*listener).failed(error);
            } catch (...) {
                if (!firstError)
                    firstError = std::current_exception();
            }
        }
    }

    // Out of line, so reading a value stays small where it is inlined.
    [[noreturn]] [[gnu::noinline]] void throwNoValue() const {
        if (_error)
            std::rethrow_exception(_error);
        throw Error(name() + QStringLiteral(" has no value yet"));
    }
};

struct PlainEdge final : EdgeOf<PlainEdge> {};

// Keeps the source alive without ever rebuilding the observer.
struct KeepEdge final : EdgeOf<KeepEdge> {
    bool affected() override { return false; }
};

template <typename V, typename S>
struct SelectEdge final : EdgeOf<SelectEdge<V, S>> {
    bool affected() override {
        auto& src = static_cast<Element<V>&>(*this->source);
        if (src.hasError())
            return true;
        S next = select(src.value());
        if (last && statesEqual(next, *last))
            return false;
        last = std::move(next);
        version = src.version();
        return true;
    }

    std::function<S(const V&)> select;
    // The source's version last was selected from.
    quint64 version = 0;
    // Names select when it has no captures, so a kept edge need not take it again.
    const void* selector = nullptr;
    std::optional<S> last;
};

template <typename V, typename Out>
struct ListenerWith : Listener<V>, Current<Out> {
    // Called once the listener is attached; fireNow: call back with the current value.
    virtual void start(Element<V>& source, bool fireNow) = 0;
};

template <typename Out, typename Cb>
void callBack(Cb& cb, const Out* previous, const Out& next) {
    if constexpr (std::is_invocable_v<Cb&, const std::optional<Out>&, const Out&>) {
        cb(previous ? std::optional<Out>(*previous) : std::optional<Out>(), next);
    } else {
        static_assert(std::is_invocable_v<Cb&, const Out&>,
                      "a listener takes (next) or (std::optional previous, next)");
        cb(next);
    }
}

template <typename V>
Element<V>& sourceOf(const ListenerBase& listener) {
    if (!listener.source) {
        throw Error(QStringLiteral("the subscription was closed or its provider disposed"));
    }
    listener.source->ensureFresh();
    return static_cast<Element<V>&>(*listener.source);
}

template <typename V>
void reportFailure(const ListenerBase& listener, const ErrorHandler& onError,
                   std::exception_ptr error) {
    if (onError) {
        onError(error);
    } else {
        logListenerError(listener.source ? listener.source->name() : QStringLiteral("listener"),
                         error);
    }
}

// Callbacks are held type-erased, so each listened value type makes one listener class.
template <typename Out>
using Callback = std::function<void(const Out* previous, const Out& next)>;

template <typename Out, typename Cb>
Callback<Out> adapt(Cb&& cb) {
    return [cb = std::forward<Cb>(cb)](const Out* previous, const Out& next) mutable {
        callBack<Out>(cb, previous, next);
    };
}

template <typename V>
struct PlainListener final : ListenerWith<V, V> {
    PlainListener(Callback<V> c, ErrorHandler e) : cb(std::move(c)), onError(std::move(e)) {}

    void start(Element<V>& source, bool fireNow) override {
        if (!fireNow)
            return;
        if (source.error()) {
            failed(source.error());
        } else {
            cb(nullptr, source.value());
        }
    }
    void changed(const V* previous, const V& next) override { cb(previous, next); }
    void failed(std::exception_ptr error) override { reportFailure<V>(*this, onError, error); }
    V current() override { return sourceOf<V>(*this).value(); }

    Callback<V> cb;
    ErrorHandler onError;
};

template <typename V, typename S>
struct SelectListener final : ListenerWith<V, S> {
    SelectListener(std::function<S(const V&)> s, Callback<S> c, ErrorHandler e)
        : select(std::move(s)), cb(std::move(c)), onError(std::move(e)) {}

    void start(Element<V>& source, bool fireNow) override {
        if (source.error()) {
            if (fireNow)
                failed(source.error());
            return;
        }
        last = select(source.value());
        if (fireNow)
            cb(nullptr, *last);
    }
    void changed(const V*, const V& next) override {
        S selected = select(next);
        if (last && statesEqual(selected, *last))
            return;
        std::optional<S> previous = std::exchange(last, std::move(selected));
        cb(previous ? &*previous : nullptr, *last);
    }
    void failed(std::exception_ptr error) override { reportFailure<V>(*this, onError, error); }
    S current() override { return select(sourceOf<V>(*this).value()); }

    std::function<S(const V&)> select;
    std::optional<S> last;
    Callback<S> cb;
    ErrorHandler onError;
};

// Holds a provider alive while a future of it is awaited.
template <typename V>
struct KeepAliveListener final : Listener<V> {
    void changed(const V*, const V&) override {}
    void failed(std::exception_ptr) override {}
};

template <typename L>
Element<typename L::Source>& elementOf(Scope& scope, const L& listenable) {
    return static_cast<Element<typename L::Source>&>(elementIn(scope, listenable.def()));
}

}  // namespace detail

// A listener's handle: closing it (or destroying it) stops the callbacks and may let an
// auto-dispose provider go.
class SubscriptionBase {
public:
    SubscriptionBase() = default;
    SubscriptionBase(SubscriptionBase&& other) noexcept : _listener(std::move(other._listener)) {}
    SubscriptionBase& operator=(SubscriptionBase&& other) noexcept {
        if (this != &other) {
            close();
            _listener = std::move(other._listener);
        }
        return *this;
    }
    virtual ~SubscriptionBase() { close(); }

    void close() {
        auto listener = std::move(_listener);
        if (listener && listener->source) {
            listener->source->checkThread();
            listener->source->removeListener(listener.get());
        }
    }
    bool isActive() const { return _listener && _listener->source; }

protected:
    explicit SubscriptionBase(std::shared_ptr<detail::ListenerBase> listener)
        : _listener(std::move(listener)) {}

    std::shared_ptr<detail::ListenerBase> _listener;
};

template <typename Out>
class Subscription : public SubscriptionBase {
public:
    Subscription() = default;
    template <typename V>
    explicit Subscription(std::shared_ptr<detail::ListenerWith<V, Out>> listener)
        : SubscriptionBase(listener), _current(listener.get()) {}

    // The current value; throws once closed or once the provider is gone.
    Out read() const {
        if (!isActive()) {
            throw Error(QStringLiteral("the subscription was closed or its provider disposed"));
        }
        return _current->current();
    }

private:
    detail::Current<Out>* _current = nullptr;
};

// Handed to every build: reads, watches and listens to other providers from the scope of
// the provider being built. Builders of futures keep it across awaits; once the provider was
// rebuilt or disposed, using it throws.
class Ref {
public:
    // The value, and a rebuild of this provider whenever it changes.
    template <typename L>
    typename L::Value watch(const L& listenable) const {
        detail::ElementBase& me = self();
        using Source = detail::Element<typename L::Source>;
        // The source the build before watched at this place keeps its edge, renewed.
        const std::size_t kept = me.keptEdgeTo(listenable.def()->key);
        detail::Edge* edge = kept != detail::ElementBase::npos ? &me.keptEdge(kept) : nullptr;
        auto& source =
            edge ? static_cast<Source&>(*edge->source) : detail::elementOf(me.scope(), listenable);
        source.ensureFresh();
        if (edge && listenable.renew(*edge, source)) {
            me.reuseEdge(kept);
        } else {
            auto made = listenable.edge(source);
            made->source = &source;
            edge = made.get();
            me.addEdge(std::move(made));
        }
        // A selection's edge has just computed the part: it is not computed twice.
        if constexpr (requires { listenable.getThrough(*edge, source); })
            return listenable.getThrough(*edge, source);
        else
            return listenable.get(source);
    }

    // The value, once, without depending on it.
    template <typename L>
    typename L::Value read(const L& listenable) const {
        detail::ElementBase& me = self();
        auto& source = detail::elementOf(me.scope(), listenable);
        source.ensureFresh();
        source.releaseIfUnused();
        return listenable.get(source);
    }

    // Calls back on changes while the current build lasts.
    template <typename L, typename Cb>
    void listen(const L& listenable, Cb&& callback, Fire fire = Fire::onChange,
                ErrorHandler onError = {}) const {
        detail::ElementBase& me = self();
        auto& source = detail::elementOf(me.scope(), listenable);
        source.ensureFresh();
        auto listener = listenable.listener(source, std::forward<Cb>(callback), std::move(onError));
        source.addListener(listener);
        listener->owner = &me;
        me.ownListener(listener);
        listener->start(source, fire == Fire::immediately);
    }

    // Runs when this build ends: on rebuild and on disposal.
    void onDispose(std::function<void()> fn) const { self().onDispose(std::move(fn)); }

    template <typename P>
    void invalidate(const P& provider) const {
        detail::ElementBase& me = self();
        if (detail::ElementBase* element = detail::existingIn(me.scope(), provider.def()->key)) {
            element->checkMutable();
            element->invalidate();
            element->flush();
        }
    }

    void invalidateSelf() const {
        detail::ElementBase& me = self();
        me.checkMutable();
        me.invalidate();
        me.flush();
    }

    template <typename F>
    void batch(F&& fn) const {
        detail::ElementBase& me = self();
        me.beginBatch();
        try {
            fn();
        } catch (...) {
            me.endBatch(true);
            throw;
        }
        me.endBatch(false);
    }

    // False once this build is over.
    bool mounted() const { return _at && _at->element; }

    // A copy holds the build's token, also when this one only refers to it.
    Ref(const Ref& other) : _token(other.holder()), _at(other._at) {}
    Ref(Ref&& other) noexcept : _token(std::move(other._token)), _at(other._at) {
        if (!_token && _at)
            _token = _at->shared_from_this();
    }
    Ref& operator=(const Ref& other) {
        _token = other.holder();
        _at = other._at;
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        _token = other._token ? std::move(other._token) : other.holder();
        _at = other._at;
        return *this;
    }

private:
    friend Ref detail::makeRef(std::shared_ptr<detail::BuildToken> token);
    friend Ref detail::borrowRef(detail::BuildToken& token);
    explicit Ref(std::shared_ptr<detail::BuildToken> token)
        : _token(std::move(token)), _at(_token.get()) {}
    // Refers to a token its element holds: for a build's own Ref, which lives no longer.
    explicit Ref(detail::BuildToken& token) : _at(&token) {}

    std::shared_ptr<detail::BuildToken> holder() const {
        if (_token || !_at)
            return _token;
        return _at->shared_from_this();
    }

    detail::ElementBase& self() const {
        if (!_at || !_at->element) [[unlikely]]
            throwEnded(_at);
        _at->element->checkThread();
        return *_at->element;
    }
    [[noreturn]] static void throwEnded(const detail::BuildToken* at) {
        throw Error((at && at->def ? detail::nameOf(at->def->key) : QStringLiteral("provider")) +
                    QStringLiteral(": ref used after the provider was rebuilt or disposed"));
    }

    std::shared_ptr<detail::BuildToken> _token;
    detail::BuildToken* _at = nullptr;
};

namespace detail {
inline Ref makeRef(std::shared_ptr<BuildToken> token) {
    return Ref(std::move(token));
}
inline Ref borrowRef(BuildToken& token) {
    return Ref(token);
}

template <typename V>
Ref Element<V>::ref() const {
    return makeRef(token());
}
}  // namespace detail

// Owns the state. The root container is made once at start-up with the start values as
// overrides; a child scope (made with a parent) overrides providers for one part of the
// interface and sees everything else through its parent.
class Container {
public:
    explicit Container(std::vector<Override> overrides = {});
    Container(Container& parent, std::vector<Override> overrides);
    ~Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    template <typename L>
    typename L::Value read(const L& listenable) {
        auto& element = detail::elementOf(*_scope, listenable);
        element.ensureFresh();
        element.releaseIfUnused();
        auto value = listenable.get(element);
        element.drainIfIdle();
        return value;
    }

    // Calls back on every announced change (and at once with Fire::immediately) until the
    // subscription is closed. The callback takes (next) or (std::optional previous, next).
    template <typename L, typename Cb>
    Subscription<typename L::Value> listen(const L& listenable, Cb&& callback,
                                           Fire fire = Fire::onChange, ErrorHandler onError = {}) {
        auto& source = detail::elementOf(*_scope, listenable);
        source.ensureFresh();
        auto listener = listenable.listener(source, std::forward<Cb>(callback), std::move(onError));
        source.addListener(listener);
        Subscription<typename L::Value> subscription(listener);
        listener->start(source, fire == Fire::immediately);
        source.drainIfIdle();
        return subscription;
    }

    // Rebuilds the provider now if it exists; a future starts loading again.
    template <typename P>
    void invalidate(const P& provider) {
        if (detail::ElementBase* element = detail::existingIn(*_scope, provider.def()->key)) {
            element->checkMutable();
            element->invalidate();
            element->flush();
        }
    }

    // Several changes, announced once at the end.
    template <typename F>
    void batch(F&& fn) {
        detail::beginBatch(*_scope);
        try {
            fn();
        } catch (...) {
            detail::endBatch(*_scope, true);
            throw;
        }
        detail::endBatch(*_scope, false);
    }

    // Whether the provider currently lives (in the scope that would own it).
    template <typename P>
    bool exists(const P& provider) {
        return detail::existingIn(*_scope, provider.def()->key) != nullptr;
    }

private:
    std::unique_ptr<detail::Scope> _scope;
};

}  // namespace ostrune::rx
