/*
 * Ties asynchronous results to the elements that hold provider values. A provider holds a constant
 * definition, whose create makes the element for a scope. The element's build raises a build
 * number, publishes a loading value and calls start, which launches a coroutine or a subscription;
 * results return through deliverTo and deliver, which drops those of older builds. A settled value
 * then completes the one Completer shared by the callers of future(). The access classes decide
 * what a watcher of future() or notifier() receives and which kind of edge it depends through.
 */
#pragma once

// Providers of asynchronous values: futures (a QCoro::Task per build), streams, stream
// notifiers, and families of them. Their value is an AsyncValue; future() awaits the data.

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

#include "common/async.h"
#include "rx/async_value.h"
#include "rx/provider.h"
#include "rx/stream.h"

namespace ostrune::rx {

namespace detail {

// Common base of the future, stream and stream notifier elements, which supply start. Once the
// first build has begun, _value is set; _pending is engaged while someone awaits a loading that
// has not ended.
template <typename T>
class AsyncElement : public Element<AsyncValue<T>> {
    using V = AsyncValue<T>;

public:
    using Element<V>::Element;

    // The data of the current build: at once when settled, else when this loading ends (a
    // rebuild meanwhile hands over its result). Holds the provider alive while awaited.
    QCoro::Task<T> future() {
        const V& v = this->value();
        if (!v.isLoading()) {
            // A settled value gets a Completer of its own, finished before its task is handed out,
            // so _pending stays reserved for loading periods.
            Completer<T> done;
            // The error is tested first because an error value can carry the last data too; such a
            // value must fail the task, not complete it with old data.
            if (v.hasError()) {
                done.completeError(v.error());
            } else {
                done.complete(v.value());
            }
            return done.future();
        }
        // All callers in one loading period share this Completer. build() leaves it alone, so they
        // go on waiting across a rebuild and receive the newer run's result.
        if (!_pending)
            _pending.emplace();
        // Each call adds a listener of its own, which the coroutine frame then owns, so one caller
        // finishing does not end the hold of another.
        auto keep = std::make_shared<KeepAliveListener<V>>();
        this->addListener(keep);
        return awaitPending(_pending->future(), std::move(keep));
    }

    // A result of build number gen: data, or an error (carrying the last data).
    void deliver(quint64 gen, V next) {
        // A run cannot be stopped once started, so its number is compared instead: if build 1 is
        // still awaiting when a rebuild raises _gen to 2, its late result arrives with 1 and is
        // dropped. teardown raises the number as well.
        if (gen != _gen || this->isDisposed())
            return;
        next = next.withPrevious(*this->_value);
        // A result can arrive while start is still running, for example when start throws. It then
        // just replaces the loading value, and build() makes the single comparison with the state
        // before the build.
        if (this->isBuilding()) {
            this->_value = std::make_shared<const V>(std::move(next));  // the build announces
            return;
        }
        write(std::move(next));
    }

    // A state set from outside a build (a stream notifier's set).
    void write(V next) {
        this->checkMutable();
        this->assign(std::make_shared<const V>(std::move(next)), nullptr);
        try {
            // The new value is already stored when flush throws, so those awaiting it are settled
            // before the exception goes on to the caller; otherwise they would be left waiting on
            // a finished loading.
            this->flush();
        } catch (...) {
            settle();
            throw;
        }
        settle();
    }

protected:
    // Starts build number gen: a task or a stream subscription that calls deliver.
    virtual void start(Ref& ref, quint64 gen) = 0;

    void build() override {
        // Taken before the loading value replaces the old one, since the announcement at the end
        // compares against it.
        const Snapshot prev = this->snapshot();
        // Raised before the old subscription is cancelled and before start runs, so that from here
        // on only results of the new run are accepted.
        ++_gen;
        _subscription.cancel();
        // On the first build there is no value to carry over. On a rebuild the loading value keeps
        // the last data, so watchers can go on showing it.
        V loading = this->_value ? V::loading().withPrevious(*this->_value) : V::loading();
        this->_value = std::make_shared<const V>(std::move(loading));
        this->_error = nullptr;
        Ref ref = this->ref();
        try {
            start(ref, _gen);
        } catch (...) {
            // A builder that throws before it hands over a stream becomes an error value, like a
            // failure that comes later. The number is the current one, so deliver accepts it.
            deliver(_gen, V::error(std::current_exception()));
        }
        if (this->isBuilt())
            this->announceIfDiffers(prev);
        // A run that finished inside start went past write, so its waiters are settled here. If
        // the value is still loading, this does nothing.
        settle();
    }

    void teardown() override {
        // Results still under way carry the old number and are dropped from now on.
        ++_gen;
        _subscription.cancel();
        if (!_pending)
            return;
        auto pending = std::move(*_pending);
        _pending.reset();
        const QString name = this->name();
        // The waiters are failed later because completing them can resume their code, which should
        // not run in the middle of the disposal. The callback captures the Completer and the name
        // by value and not the element, which may be gone by then.
        this->whenIdle([pending, name]() mutable {
            pending.completeError(std::make_exception_ptr(
                Error(name + QStringLiteral(" was disposed while awaited"))));
        });
    }

    quint64 generation() const { return _gen; }
    // build() has cancelled the previous subscription before start calls this, so the handle
    // replaced here is no longer active.
    void keepSubscription(StreamSubscription subscription) {
        _subscription = std::move(subscription);
    }

private:
    // Hands a settled value to those awaiting this loading period, once nothing is running.
    void settle() {
        if (!_pending || this->_value->isLoading())
            return;
        // Emptied before the callback runs: a loading that begins in the meantime gets a new
        // Completer, and this one still ends with the result of its own period.
        auto pending = std::move(*_pending);
        _pending.reset();
        // Copied because _value may have been replaced by the time the callback runs.
        V value = *this->_value;
        this->whenIdle([pending, value]() mutable {
            if (value.hasError()) {
                pending.completeError(value.error());
            } else {
                pending.complete(value.value());
            }
        });
    }

    // Static, with its arguments held in the frame, so that waiting needs no pointer to the
    // element. Release drops the listener however the wait ends, by data or by an exception; the
    // source is tested first because the listener may no longer be attached.
    static QCoro::Task<T> awaitPending(QCoro::Task<T> task, std::shared_ptr<ListenerBase> keep) {
        struct Release {
            std::shared_ptr<ListenerBase> listener;
            ~Release() {
                if (listener->source)
                    listener->source->removeListener(listener.get());
            }
        } release{std::move(keep)};
        co_return co_await std::move(task);
    }

    quint64 _gen = 0;
    StreamSubscription _subscription;
    std::optional<Completer<T>> _pending;
};

// Results hold the shared Life and not the element, so one that arrives after the element is gone
// finds a null pointer and is discarded. The cast is unchecked: the Life must belong to an element
// of the same T.
template <typename T>
void deliverTo(const std::shared_ptr<Life>& life, quint64 gen, AsyncValue<T> value) {
    if (auto* element = life->element) {
        static_cast<AsyncElement<T>*>(element)->deliver(gen, std::move(value));
    }
}

// ---- futures ----

template <typename T>
class FutureElement;

template <typename T>
struct FutureDef final : ProviderDef {
    FutureDef(Key key, std::shared_ptr<const ProviderId> id, std::function<QCoro::Task<T>(Ref&)> b)
        : ProviderDef(std::move(key), std::move(id)), build(std::move(b)) {}
    // self is the shared pointer to this very definition. It is cast back to its real type so that
    // the element shares ownership and the builder stays alive for rebuilds.
    std::unique_ptr<ElementBase> create(Scope& scope,
                                        std::shared_ptr<const ProviderDef> self) const override {
        return std::make_unique<FutureElement<T>>(
            scope, std::static_pointer_cast<const FutureDef>(std::move(self)));
    }

    std::function<QCoro::Task<T>(Ref&)> build;
};

template <typename T>
class FutureElement final : public AsyncElement<T> {
public:
    // The base is initialised first and gets a copy of def; only then is def moved into the
    // member.
    FutureElement(Scope& scope, std::shared_ptr<const FutureDef<T>> def)
        : AsyncElement<T>(scope, def), _def(std::move(def)) {}

protected:
    // The returned task is dropped and the coroutine goes on by itself. QCoro starts it at once,
    // so a builder that does not suspend delivers before start returns.
    void start(Ref& ref, quint64 gen) override { run(_def, ref, this->life(), gen); }

private:
    // The frame keeps the definition and the ref alive while the builder awaits.
    static QCoro::Task<> run(std::shared_ptr<const FutureDef<T>> def, Ref ref,
                             std::shared_ptr<Life> life, quint64 gen) {
        // The result is kept here and delivered outside the first try, so an exception thrown by a
        // listener during delivery is not taken for a failed build.
        std::optional<AsyncValue<T>> result;
        try {
            auto task = def->build(ref);
            result = AsyncValue<T>::data(co_await std::move(task));
        } catch (...) {
            result = AsyncValue<T>::error(std::current_exception());
        }
        try {
            deliverTo<T>(life, gen, std::move(*result));
        } catch (...) {
            // Nobody awaits this coroutine, so an exception from delivery has no caller to reach
            // and is logged under the provider's name.
            logListenerError(nameOf(def->key), std::current_exception());
        }
    }

    std::shared_ptr<const FutureDef<T>> _def;
};

// ---- streams ----

template <typename T>
class StreamElement;

template <typename T>
struct StreamDef final : ProviderDef {
    StreamDef(Key key, std::shared_ptr<const ProviderId> id, std::function<Stream<T>(Ref&)> b)
        : ProviderDef(std::move(key), std::move(id)), build(std::move(b)) {}
    std::unique_ptr<ElementBase> create(Scope& scope,
                                        std::shared_ptr<const ProviderDef> self) const override {
        return std::make_unique<StreamElement<T>>(
            scope, std::static_pointer_cast<const StreamDef>(std::move(self)));
    }

    std::function<Stream<T>(Ref&)> build;
};

// Both callbacks carry the number of the build that subscribed, so an event of an earlier
// subscription is dropped by deliver even if it arrives after the cancel. Used by the plain stream
// elements and the stream notifier elements alike.
template <typename T>
StreamSubscription listenForElement(const Stream<T>& stream, std::shared_ptr<Life> life,
                                    quint64 gen) {
    return stream.listen(
        [life, gen](const T& value) { deliverTo<T>(life, gen, AsyncValue<T>::data(value)); },
        [life, gen](std::exception_ptr error) {
            deliverTo<T>(life, gen, AsyncValue<T>::error(std::move(error)));
        });
}

template <typename T>
class StreamElement final : public AsyncElement<T> {
public:
    StreamElement(Scope& scope, std::shared_ptr<const StreamDef<T>> def)
        : AsyncElement<T>(scope, def), _def(std::move(def)) {}

protected:
    void start(Ref& ref, quint64 gen) override {
        Stream<T> stream = _def->build(ref);
        // The stream may deliver while listen is still running: the number is already current, and
        // deliver treats the event as part of the build.
        this->keepSubscription(listenForElement(stream, this->life(), gen));
    }

private:
    std::shared_ptr<const StreamDef<T>> _def;
};

// ---- awaiting ----

// watch(p.future()): rebuild the watcher when a new result is on its way (loading starts or
// data is set directly), not when the awaited loading ends.
template <typename T>
struct FutureEdge final : EdgeOf<FutureEdge<T>> {
    bool affected() override {
        const auto& v = static_cast<Element<AsyncValue<T>>&>(*this->source).value();
        // The remembered flag is updated whatever the answer. From settled to loading the watcher
        // rebuilds and gets a new task; from loading to settled it does not, since the task it
        // holds completes by itself; from settled to settled, as after a direct set, it rebuilds
        // because its task gave the older value.
        const bool wasLoading = std::exchange(loading, v.isLoading());
        return !(wasLoading && !v.isLoading());
    }

    bool loading = false;
};

}  // namespace detail

// Lets a watcher depend on the element's AsyncValue (Source) while it receives a task (Value). The
// cast in get relies on the definition having been made by one of the asynchronous providers here.
template <typename T>
class FutureAccess {
public:
    using Value = QCoro::Task<T>;
    using Source = AsyncValue<T>;

    explicit FutureAccess(std::shared_ptr<const detail::ProviderDef> def) : _def(std::move(def)) {}

    const std::shared_ptr<const detail::ProviderDef>& def() const { return _def; }
    Value get(detail::Element<Source>& element) const {
        return static_cast<detail::AsyncElement<T>&>(element).future();
    }
    std::unique_ptr<detail::Edge> edge(detail::Element<Source>& element) const {
        auto edge = std::make_unique<detail::FutureEdge<T>>();
        // Starts from the present state. Left at false for a value that is loading, the end of
        // that loading would look like settled to settled and cause a needless rebuild.
        edge->loading = element.value().isLoading();
        return edge;
    }
    // Refreshes an existing edge in place of making a new one. False means that the edge is of
    // another kind and was left untouched.
    bool renew(detail::Edge& edge, detail::Element<Source>& element) const {
        if (!detail::isEdgeOf<detail::FutureEdge<T>>(edge))
            return false;
        static_cast<detail::FutureEdge<T>&>(edge).loading = element.value().isLoading();
        return true;
    }

private:
    std::shared_ptr<const detail::ProviderDef> _def;
};

// A value computed by a coroutine. Rebuilt (when what it watches changes, or on invalidate)
// it is loading again with the last data, and the older run's result is dropped.
template <typename T>
class FutureProvider : public detail::ValueListenable<AsyncValue<T>> {
public:
    using Build = std::function<QCoro::Task<T>(Ref&)>;

    // A coroutine builder takes Ref& and may keep using it across awaits.
    FutureProvider(QString name, Build build, Options options = {})
        : FutureProvider(
              makeDef(detail::makeId(std::move(name), std::move(options)), std::move(build))) {}

    FutureAccess<T> future() const { return FutureAccess<T>(this->_def); }

    Override overrideWith(Build build) const {
        const auto& d = this->template typedDef<detail::FutureDef<T>>();
        // The replacement keeps the key and the id, so it stands for the same provider and differs
        // in its builder alone.
        return Override(
            {d.key, std::make_shared<const detail::FutureDef<T>>(d.key, d.id, std::move(build))});
    }
    Override overrideWithValue(T value) const {
        return overrideWith([value = std::move(value)](Ref&) {
            Completer<T> done;
            // Copied, not moved out, because the builder runs again on each rebuild and has to
            // give the same value.
            done.complete(value);
            return done.future();
        });
    }

private:
    template <typename, typename>
    friend class FutureProviderFamily;

    explicit FutureProvider(std::shared_ptr<const detail::FutureDef<T>> def)
        : detail::ValueListenable<AsyncValue<T>>(std::move(def)) {}

    static std::shared_ptr<const detail::FutureDef<T>> makeDef(
        std::shared_ptr<const detail::ProviderId> id, Build build) {
        // Made before id is moved from in the next statement. The key holds a raw pointer to the
        // id, which stays valid because the definition shares ownership of it. The null argument
        // marks a provider outside a family.
        detail::Key key{id.get(), nullptr};
        return std::make_shared<const detail::FutureDef<T>>(std::move(key), std::move(id),
                                                            std::move(build));
    }
};

template <typename Arg, typename T>
class FutureProviderFamily : public ProviderBase {
public:
    using Build = std::function<QCoro::Task<T>(Ref&, const Arg&)>;

    FutureProviderFamily(QString name, Build build, Options options = {})
        : ProviderBase(detail::makeId(std::move(name), std::move(options))),
          _make([id = _id, build = std::make_shared<const Build>(std::move(build))](
                    std::shared_ptr<const detail::ArgOf<Arg>> a) {
              // The builder receives a reference into the boxed argument. It stays valid across
              // awaits because this lambda owns the box, the definition owns the lambda, and the
              // running coroutine holds the definition. The family's builder itself is shared by
              // the members, not copied for each.
              return std::make_shared<const detail::FutureDef<T>>(
                  detail::Key{id.get(), a}, id,
                  [build, a](Ref& ref) { return (*build)(ref, a->value); });
          }) {}

    FutureProvider<T> operator()(Arg arg) const {
        return FutureProvider<T>(_make(detail::boxArg(std::move(arg))));
    }

private:
    detail::MemberFactory<Arg, detail::FutureDef<T>> _make;
};

// The latest event of a stream: loading until the first, then data, or an error that keeps
// the last data. A rebuild cancels the old subscription and listens anew.
template <typename T>
class StreamProvider : public detail::ValueListenable<AsyncValue<T>> {
public:
    using Build = std::function<Stream<T>(Ref&)>;

    StreamProvider(QString name, Build build, Options options = {})
        : StreamProvider(
              makeDef(detail::makeId(std::move(name), std::move(options)), std::move(build))) {}

    // The next data from the stream (or the current one when it has delivered).
    FutureAccess<T> future() const { return FutureAccess<T>(this->_def); }

    Override overrideWith(Build build) const {
        const auto& d = this->template typedDef<detail::StreamDef<T>>();
        // As with futures, the same key and id make this a replacement for the existing provider.
        return Override(
            {d.key, std::make_shared<const detail::StreamDef<T>>(d.key, d.id, std::move(build))});
    }

private:
    template <typename, typename>
    friend class StreamProviderFamily;

    explicit StreamProvider(std::shared_ptr<const detail::StreamDef<T>> def)
        : detail::ValueListenable<AsyncValue<T>>(std::move(def)) {}

    static std::shared_ptr<const detail::StreamDef<T>> makeDef(
        std::shared_ptr<const detail::ProviderId> id, Build build) {
        detail::Key key{id.get(), nullptr};
        return std::make_shared<const detail::StreamDef<T>>(std::move(key), std::move(id),
                                                            std::move(build));
    }
};

template <typename Arg, typename T>
class StreamProviderFamily : public ProviderBase {
public:
    using Build = std::function<Stream<T>(Ref&, const Arg&)>;

    StreamProviderFamily(QString name, Build build, Options options = {})
        : ProviderBase(detail::makeId(std::move(name), std::move(options))),
          _make([id = _id, build = std::make_shared<const Build>(std::move(build))](
                    std::shared_ptr<const detail::ArgOf<Arg>> a) {
              // The key pairs the family's id with the boxed argument, and the lambda holds the
              // same box, so the argument lives as long as the member's definition.
              return std::make_shared<const detail::StreamDef<T>>(
                  detail::Key{id.get(), a}, id,
                  [build, a](Ref& ref) { return (*build)(ref, a->value); });
          }) {}

    StreamProvider<T> operator()(Arg arg) const {
        return StreamProvider<T>(_make(detail::boxArg(std::move(arg))));
    }

private:
    detail::MemberFactory<Arg, detail::StreamDef<T>> _make;
};

// ---- stream notifiers ----

namespace detail {
template <typename N>
class StreamNotifierElement;
}

// A notifier whose state follows a stream (build) and can also be set directly, as the
// database-backed lists do: the list changes in memory first, the stream confirms it later.
template <typename T>
class StreamNotifier {
public:
    using State = AsyncValue<T>;

    // No element is attached during construction, so a derived constructor cannot use state(),
    // set() or ref(): they would throw. Such work belongs in build().
    StreamNotifier() = default;
    virtual ~StreamNotifier() = default;
    StreamNotifier(const StreamNotifier&) = delete;
    StreamNotifier& operator=(const StreamNotifier&) = delete;

    virtual Stream<T> build() = 0;

    // Decides whether a change is announced. By default a stream event that statesEqual finds
    // equal to a state set earlier causes no second notification.
    virtual bool updateShouldNotify(const State& previous, const State& next) const {
        return !statesEqual(next, previous);
    }

    const State& state() const {
        auto& e = element();
        // Within its own build the element is not asked to be fresh, as that would request the
        // build already running; build() then sees the loading value with any earlier data.
        if (!e.isBuilding())
            e.ensureFresh();
        return e.value();
    }
    // Leaves the build number and the subscription as they are, so the stream stays connected and
    // its next event replaces what was set here.
    void set(State next) { element().write(std::move(next)); }
    void setData(T data) { set(State::data(std::move(data))); }
    QCoro::Task<T> future() {
        auto& e = element();
        // Brings an outdated element up to date first, so that the caller awaits the new run and
        // not the old settled value.
        e.ensureFresh();
        return e.future();
    }
    // Lets code that resumes after an await find out whether the provider still exists, since the
    // other calls throw once it is disposed.
    bool mounted() const { return _element != nullptr; }

protected:
    Ref ref() const { return element().ref(); }

private:
    template <typename>
    friend class detail::StreamNotifierElement;

    detail::AsyncElement<T>& element() const {
        if (!_element)
            throw Error(QStringLiteral("a notifier was used after its provider was disposed"));
        _element->checkThread();
        return *_element;
    }

    // Not owned. The element sets it before the first build() and clears it in teardown.
    detail::AsyncElement<T>* _element = nullptr;
};

namespace detail {

template <typename N>
struct StreamNotifierDef final : ProviderDef {
    StreamNotifierDef(Key key, std::shared_ptr<const ProviderId> id,
                      std::function<std::shared_ptr<N>()> m)
        : ProviderDef(std::move(key), std::move(id)), make(std::move(m)) {}
    std::unique_ptr<ElementBase> create(Scope& scope,
                                        std::shared_ptr<const ProviderDef> self) const override {
        return std::make_unique<StreamNotifierElement<N>>(
            scope, std::static_pointer_cast<const StreamNotifierDef>(std::move(self)));
    }

    // A factory and not a notifier, because each element made from this definition needs an
    // instance of its own.
    std::function<std::shared_ptr<N>()> make;
};

template <typename N>
class StreamNotifierElement final : public AsyncElement<typename N::State::Data> {
public:
    using T = typename N::State::Data;

    StreamNotifierElement(Scope& scope, std::shared_ptr<const StreamNotifierDef<N>> def)
        : AsyncElement<T>(scope, def), _def(std::move(def)) {}

    bool shouldNotify(const AsyncValue<T>& previous, const AsyncValue<T>& next) const override {
        return _notifier->updateShouldNotify(previous, next);
    }
    const std::shared_ptr<N>& notifier() const { return _notifier; }

protected:
    void start(Ref&, quint64 gen) override {
        // The notifier is made once and kept over rebuilds, so its own members persist while
        // build() runs again. It is linked to the element first because build() may call ref() or
        // state().
        if (!_notifier) {
            _notifier = _def->make();
            static_cast<StreamNotifier<T>&>(*_notifier)._element = this;
        }
        Stream<T> stream = _notifier->build();
        this->keepSubscription(listenForElement(stream, this->life(), gen));
    }
    void teardown() override {
        AsyncElement<T>::teardown();
        // Others may still hold the shared pointer from notifier(). Clearing the link turns their
        // later calls into an Error in place of a use of the destroyed element.
        if (_notifier)
            static_cast<StreamNotifier<T>&>(*_notifier)._element = nullptr;
    }

private:
    std::shared_ptr<const StreamNotifierDef<N>> _def;
    std::shared_ptr<N> _notifier;
};

}  // namespace detail

template <typename N>
class StreamNotifierAccess {
public:
    using Value = std::shared_ptr<N>;
    using Source = typename N::State;

    explicit StreamNotifierAccess(std::shared_ptr<const detail::ProviderDef> def)
        : _def(std::move(def)) {}

    const std::shared_ptr<const detail::ProviderDef>& def() const { return _def; }
    Value get(detail::Element<Source>& element) const {
        return static_cast<detail::StreamNotifierElement<N>&>(element).notifier();
    }
    std::unique_ptr<detail::Edge> edge(detail::Element<Source>&) const {
        // The notifier object stays the same across rebuilds, so the edge has no state to
        // remember, and renew has just its kind to check.
        return std::make_unique<detail::KeepEdge>();
    }
    bool renew(detail::Edge& edge, detail::Element<Source>&) const {
        return detail::isEdgeOf<detail::KeepEdge>(edge);
    }

private:
    std::shared_ptr<const detail::ProviderDef> _def;
};

template <typename N>
class StreamNotifierProvider : public detail::ValueListenable<typename N::State> {
public:
    using State = typename N::State;
    using Data = typename State::Data;
    using Make = std::function<std::shared_ptr<N>()>;

    // Offered when the notifier type can be default-constructed; other types need the constructor
    // that takes a factory.
    explicit StreamNotifierProvider(QString name, Options options = {})
        requires std::default_initializable<N>
        : StreamNotifierProvider(
              std::move(name), [] { return std::make_shared<N>(); }, std::move(options)) {}
    StreamNotifierProvider(QString name, Make make, Options options = {})
        : detail::ValueListenable<State>(
              makeDef(detail::makeId(std::move(name), std::move(options)), std::move(make))) {}

    StreamNotifierAccess<N> notifier() const { return StreamNotifierAccess<N>(this->_def); }
    FutureAccess<Data> future() const { return FutureAccess<Data>(this->_def); }

private:
    template <typename, typename>
    friend class StreamNotifierProviderFamily;

    explicit StreamNotifierProvider(std::shared_ptr<const detail::StreamNotifierDef<N>> def)
        : detail::ValueListenable<State>(std::move(def)) {}

    static std::shared_ptr<const detail::StreamNotifierDef<N>> makeDef(
        std::shared_ptr<const detail::ProviderId> id, Make make) {
        detail::Key key{id.get(), nullptr};
        return std::make_shared<const detail::StreamNotifierDef<N>>(std::move(key), std::move(id),
                                                                    std::move(make));
    }
};

// One stream notifier per argument; N is constructed from the argument.
template <typename N, typename Arg>
class StreamNotifierProviderFamily : public ProviderBase {
public:
    explicit StreamNotifierProviderFamily(QString name, Options options = {})
        : ProviderBase(detail::makeId(std::move(name), std::move(options))),
          _make([id = _id](std::shared_ptr<const detail::ArgOf<Arg>> a) {
              // The factory holds the boxed argument, so a notifier can be constructed from it
              // whenever an element is first built, long after the call that named the member.
              return std::make_shared<const detail::StreamNotifierDef<N>>(
                  detail::Key{id.get(), a}, id, [a] { return std::make_shared<N>(a->value); });
          }) {}

    StreamNotifierProvider<N> operator()(Arg arg) const {
        return StreamNotifierProvider<N>(_make(detail::boxArg(std::move(arg))));
    }

private:
    detail::MemberFactory<Arg, detail::StreamNotifierDef<N>> _make;
};

}  // namespace ostrune::rx
