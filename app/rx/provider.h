#pragma once

// Providers of plain and derived values, selections and families of them.

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "rx/container.h"

namespace ostrune::rx {

template <typename V, typename S, typename F>
class Selection;

namespace detail {

template <typename F>
inline constexpr char selectorTag = 0;

// A selection without captures is the same function in every build: its type names it.
template <typename F>
const void* statelessSelector() {
    if constexpr (std::is_empty_v<F> && std::is_default_constructible_v<F>)
        return &selectorTag<F>;
    else
        return nullptr;
}

// The listening side shared by every provider whose element holds a V.
template <typename V>
class ValueListenable : public ProviderBase {
public:
    using Value = V;
    using Source = V;

    // A part of the value: watchers and listeners are told only when that part changes.
    // Taken from a provider that is kept (a named one), the selection refers to it and is
    // used while it lives, as in ref.watch(provider.select(...)); taken from a temporary
    // (a family member) it holds what it needs.
    template <typename F>
    auto select(F select) const& {
        using S = std::decay_t<std::invoke_result_t<F&, const V&>>;
        return Selection<V, S, F>(&_def, std::move(select), statelessSelector<F>());
    }
    template <typename F>
    auto select(F select) && {
        using S = std::decay_t<std::invoke_result_t<F&, const V&>>;
        return Selection<V, S, F>(std::move(_def), std::move(select), statelessSelector<F>());
    }

    const std::shared_ptr<const ProviderDef>& def() const { return _def; }
    V get(Element<V>& element) const { return element.value(); }
    std::unique_ptr<Edge> edge(Element<V>&) const { return std::make_unique<PlainEdge>(); }
    bool renew(Edge& edge, Element<V>&) const { return isEdgeOf<PlainEdge>(edge); }
    template <typename Cb>
    std::shared_ptr<ListenerWith<V, V>> listener(Element<V>&, Cb&& cb, ErrorHandler onError) const {
        return std::make_shared<PlainListener<V>>(adapt<V>(std::forward<Cb>(cb)),
                                                  std::move(onError));
    }

protected:
    explicit ValueListenable(std::shared_ptr<const ProviderDef> def)
        : ProviderBase(def->id), _def(std::move(def)) {}

    template <typename D>
    const D& typedDef() const {
        return static_cast<const D&>(*_def);
    }

    std::shared_ptr<const ProviderDef> _def;
};

template <typename T>
class ValueElement;

template <typename T>
struct ValueDef final : ProviderDef {
    ValueDef(Key key, std::shared_ptr<const ProviderId> id, std::function<T(Ref&)> b)
        : ProviderDef(std::move(key), std::move(id)), build(std::move(b)) {}
    std::unique_ptr<ElementBase> create(Scope& scope,
                                        std::shared_ptr<const ProviderDef> self) const override {
        return std::make_unique<ValueElement<T>>(
            scope, std::static_pointer_cast<const ValueDef>(std::move(self)));
    }

    std::function<T(Ref&)> build;
};

template <typename T>
class ValueElement final : public Element<T> {
public:
    ValueElement(Scope& scope, std::shared_ptr<const ValueDef<T>> def)
        : Element<T>(scope, def), _def(std::move(def)) {}

protected:
    void build() override {
        // Nothing reads a value while it is built (that is a cycle): the old one is moved aside.
        Snapshot prev{std::move(this->_value), std::move(this->_error)};
        // The build's own Ref refers to the token; a copy the build keeps holds it.
        Ref ref = borrowRef(*this->token());
        try {
            buildValue(ref);
        } catch (...) {
            this->_value = std::static_pointer_cast<const T>(prev.value);
            this->_error = std::current_exception();
        }
        if (!this->isBuilt())
            return;
        // Values of this kind follow Equality alone: compared here, not through shouldNotify.
        bool differs;
        if (this->_error) {
            differs = this->_error != prev.error;
        } else if (prev.error || !prev.value) {
            differs = true;
        } else {
            differs = !statesEqual(*this->_value, *static_cast<const T*>(prev.value.get()));
        }
        if (differs)
            this->changed(std::move(prev));
        else
            ValueElement::recycle(std::move(prev));  // an equal result: the one before is storage
    }

    void announce(Snapshot&& prev, bool sinceUnchanged, std::exception_ptr& firstError) override {
        Element<T>::fire(prev, sinceUnchanged, firstError);
        recycle(std::move(prev));
    }

private:
    void recycle(Snapshot&& prev) {
        // The value before, once told, is the storage of the next build when nobody kept it.
        if constexpr (kReusesStorage) {
            if (prev.value && prev.value.use_count() == 1 && prev.value != this->_value)
                _older = std::static_pointer_cast<const T>(std::move(prev.value));
        }
    }

    // A small plain value is written into the storage of the value before when nothing else
    // holds it, so a provider rebuilt every second allocates nothing. Larger values are not
    // kept twice.
    static constexpr bool kReusesStorage =
        std::is_trivially_copyable_v<T> && std::is_move_assignable_v<T> && sizeof(T) <= 64;

    // Sets _value, which the build moved aside, to the build's result.
    [[gnu::always_inline]] void buildValue(Ref& ref) {
        if constexpr (kReusesStorage) {
            if (_older && _older.use_count() == 1) {
                // Made as a non-const T below and trivially destructible: the build returns its
                // result right into that storage, so it is not copied after the call.
                ::new (static_cast<void*>(const_cast<T*>(_older.get()))) T(_def->build(ref));
                this->_value.swap(_older);
                return;
            }
            _older.reset();
            this->_value = std::shared_ptr<const T>(std::make_shared<T>(_def->build(ref)));
        } else {
            this->_value = std::make_shared<const T>(_def->build(ref));
        }
    }

    std::shared_ptr<const ValueDef<T>> _def;
    // The told value before this one (small plain values only).
    std::shared_ptr<const T> _older;
};

inline std::shared_ptr<const ProviderId> makeId(QString name, Options options) {
    return std::make_shared<const ProviderId>(ProviderId{std::move(name), std::move(options)});
}

}  // namespace detail

// Holds the selecting function as given; it is wrapped only where an edge or a listener keeps
// it, so a build that watches a part again makes no function object.
template <typename V, typename S, typename F>
class Selection {
public:
    using Value = S;
    using Source = V;

    Selection(std::shared_ptr<const detail::ProviderDef> def, F select,
              const void* stateless = nullptr)
        : _owned(std::move(def)),
          _def(&_owned),
          _select(std::move(select)),
          _stateless(stateless) {}
    // Refers to the definition a living provider holds.
    Selection(const std::shared_ptr<const detail::ProviderDef>* def, F select,
              const void* stateless = nullptr)
        : _def(def), _select(std::move(select)), _stateless(stateless) {}
    Selection(const Selection& other)
        : _owned(other._owned),
          _def(other._def == &other._owned ? &_owned : other._def),
          _select(other._select),
          _stateless(other._stateless) {}
    Selection& operator=(const Selection&) = delete;

    const std::shared_ptr<const detail::ProviderDef>& def() const { return *_def; }
    S get(detail::Element<V>& element) const { return _select(element.value()); }
    // The part the edge made by edge() took when it was made, or the failure get() reports.
    S getThrough(detail::Edge& edge, detail::Element<V>& element) const {
        auto& selecting = static_cast<detail::SelectEdge<V, S>&>(edge);
        return selecting.last ? *selecting.last : get(element);
    }
    std::unique_ptr<detail::Edge> edge(detail::Element<V>& element) const {
        auto edge = std::make_unique<detail::SelectEdge<V, S>>();
        take(*edge, element);
        return edge;
    }
    // A kept edge takes this selection (it may see other captures) and the part it selects now.
    bool renew(detail::Edge& edge, detail::Element<V>& element) const {
        if (!detail::isEdgeOf<detail::SelectEdge<V, S>>(edge))
            return false;
        auto& selecting = static_cast<detail::SelectEdge<V, S>&>(edge);
        // The same function of the same value: the part at hand is it. A part is kept only when
        // selected from a value, and a failure is a new version: the source need not be asked.
        if (_stateless && selecting.selector == _stateless && selecting.last &&
            selecting.version == element.version())
            return true;
        take(selecting, element);
        return true;
    }
    template <typename Cb>
    std::shared_ptr<detail::ListenerWith<V, S>> listener(detail::Element<V>&, Cb&& cb,
                                                         ErrorHandler onError) const {
        return std::make_shared<detail::SelectListener<V, S>>(
            std::function<S(const V&)>(_select), detail::adapt<S>(std::forward<Cb>(cb)),
            std::move(onError));
    }

private:
    void take(detail::SelectEdge<V, S>& edge, detail::Element<V>& element) const {
        if (!_stateless || edge.selector != _stateless) {
            edge.select = _select;
            edge.selector = _stateless;
        } else if (edge.last && edge.version == element.version()) {
            return;  // the same function of the same value: the part at hand is it
        }
        edge.last.reset();
        // A failing selection still records the dependency; get() reports the failure.
        try {
            if (!element.hasError()) {
                edge.last = _select(element.value());
                edge.version = element.version();
            }
        } catch (...) {
        }
    }

    std::shared_ptr<const detail::ProviderDef> _owned;
    const std::shared_ptr<const detail::ProviderDef>* _def;
    // Called as the std::function it once was: through a non-const target.
    mutable F _select;
    const void* _stateless;
};

// A value computed by build: constant, or derived from what it watches (recomputed when
// that changes, announced only when the result differs).
template <typename T>
class Provider : public detail::ValueListenable<T> {
public:
    using Build = std::function<T(Ref&)>;

    Provider(QString name, Build build, Options options = {})
        : Provider(makeDef(detail::makeId(std::move(name), std::move(options)), std::move(build))) {
    }

    Override overrideWithValue(T value) const {
        return overrideWith([value = std::move(value)](Ref&) { return value; });
    }
    Override overrideWith(Build build) const {
        const auto& d = this->template typedDef<detail::ValueDef<T>>();
        return Override(
            {d.key, std::make_shared<const detail::ValueDef<T>>(d.key, d.id, std::move(build))});
    }

private:
    template <typename, typename>
    friend class ProviderFamily;

    explicit Provider(std::shared_ptr<const detail::ValueDef<T>> def)
        : detail::ValueListenable<T>(std::move(def)) {}

    static std::shared_ptr<const detail::ValueDef<T>> makeDef(
        std::shared_ptr<const detail::ProviderId> id, Build build) {
        detail::Key key{id.get(), nullptr};
        return std::make_shared<const detail::ValueDef<T>>(std::move(key), std::move(id),
                                                           std::move(build));
    }
};

namespace detail {
// Makes the definition of a family member. It is made where the family is defined, so code
// that only calls a family does not compile what its members build.
template <typename Arg, typename Def>
using MemberFactory = std::function<std::shared_ptr<const Def>(std::shared_ptr<const ArgOf<Arg>>)>;

template <typename Arg>
std::shared_ptr<const ArgOf<Arg>> boxArg(Arg arg) {
    return std::make_shared<const ArgOf<Arg>>(std::move(arg));
}
}  // namespace detail

// One provider per argument; equal arguments (by ==) give the same provider.
template <typename Arg, typename T>
class ProviderFamily : public ProviderBase {
public:
    using Build = std::function<T(Ref&, const Arg&)>;

    ProviderFamily(QString name, Build build, Options options = {})
        : ProviderBase(detail::makeId(std::move(name), std::move(options))),
          _make([id = _id, build = std::make_shared<const Build>(std::move(build))](
                    std::shared_ptr<const detail::ArgOf<Arg>> a) {
              return std::make_shared<const detail::ValueDef<T>>(
                  detail::Key{id.get(), a}, id,
                  [build, a](Ref& ref) { return (*build)(ref, a->value); });
          }) {}

    Provider<T> operator()(Arg arg) const {
        return Provider<T>(_make(detail::boxArg(std::move(arg))));
    }

private:
    detail::MemberFactory<Arg, detail::ValueDef<T>> _make;
};

}  // namespace ostrune::rx
