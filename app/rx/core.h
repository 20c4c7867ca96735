#pragma once

// The machinery under the container: provider identities and keys, elements (the live state
// of one provider in one scope), the dependency graph and the runtime that propagates changes.
// Nothing here is meant for screens; see rx/rx.h.

#include <QString>
#include <concepts>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "rx/equality.h"

namespace ostrune::rx {

// Misuse of the container: a cycle, a disposed provider, a change during a build, another thread.
class Error : public std::logic_error {
public:
    explicit Error(const QString& message) : std::logic_error(message.toStdString()) {}
};

enum class Disposal { autoDispose, keepAlive };
inline constexpr Disposal autoDispose = Disposal::autoDispose;
inline constexpr Disposal keepAlive = Disposal::keepAlive;

class ProviderBase;

// How a provider lives. dependencies lists the providers it may watch that a child scope can
// override: in such a scope the provider is built anew instead of taken from the parent.
struct Options {
    Options(Disposal d = Disposal::autoDispose, std::vector<const ProviderBase*> deps = {})
        : disposal(d), dependencies(std::move(deps)) {}

    Disposal disposal;
    std::vector<const ProviderBase*> dependencies;
};

namespace detail {

class ElementBase;
class Runtime;
class Scope;

// One provider, or one whole family.
struct ProviderId {
    QString name;
    Options options;
};

// A family argument, compared by value.
struct ArgBase {
    virtual ~ArgBase() = default;
    virtual bool equals(const ArgBase& other) const = 0;
    virtual std::size_t hash() const = 0;
    virtual QString text() const = 0;
};

template <typename A>
std::size_t hashOf(const A& a) {
    if constexpr (requires { std::hash<A>{}(a); }) {
        return std::hash<A>{}(a);
    } else if constexpr (requires { qHash(a, std::size_t{0}); }) {
        return static_cast<std::size_t>(qHash(a, std::size_t{0}));
    } else {
        return 0;  // no hash: equal keys still meet, by a linear search
    }
}

template <typename A>
QString textOf(const A& a) {
    if constexpr (std::is_same_v<A, QString>) {
        return a;
    } else if constexpr (std::is_same_v<A, bool>) {
        return a ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (std::is_arithmetic_v<A>) {
        return QString::number(a);
    } else if constexpr (requires {
                             { enumName(a) } -> std::convertible_to<QString>;
                         }) {
        return enumName(a);  // an enumeration with a name table, found by argument lookup
    } else if constexpr (std::is_enum_v<A>) {
        return QString::number(static_cast<long long>(a));
    } else if constexpr (requires {
                             a.has_value();
                             *a;
                         }) {
        return a.has_value() ? textOf(*a) : QStringLiteral("null");
    } else if constexpr (requires {
                             { a.toString() } -> std::convertible_to<QString>;
                         }) {
        return a.toString();
    } else {
        return QStringLiteral("...");
    }
}

template <typename A>
struct ArgOf final : ArgBase {
    explicit ArgOf(A v) : value(std::move(v)) {}
    bool equals(const ArgBase& other) const override {
        return static_cast<bool>(value == static_cast<const ArgOf&>(other).value);
    }
    std::size_t hash() const override { return hashOf(value); }
    QString text() const override { return textOf(value); }
    A value;
};

// A provider in a container: its id and, for a family member, its argument.
struct Key {
    const ProviderId* id = nullptr;
    std::shared_ptr<const ArgBase> arg;

    bool operator==(const Key& other) const {
        if (id != other.id)
            return false;
        if (!arg || !other.arg)
            return arg == other.arg;
        return arg == other.arg || arg->equals(*other.arg);
    }
};

struct KeyHash {
    std::size_t operator()(const Key& k) const {
        const auto h = std::hash<const void*>{}(k.id);
        return k.arg ? h ^ (k.arg->hash() * 0x9e3779b97f4a7c15ULL) : h;
    }
};

// What a provider builds: one per provider, and one per family member.
struct ProviderDef {
    ProviderDef(Key k, std::shared_ptr<const ProviderId> i) : key(std::move(k)), id(std::move(i)) {}
    virtual ~ProviderDef() = default;
    virtual std::unique_ptr<ElementBase> create(Scope& scope,
                                                std::shared_ptr<const ProviderDef> self) const = 0;

    Key key;
    std::shared_ptr<const ProviderId> id;
};

// The state of one element at one moment, as listeners compare it.
struct Snapshot {
    std::shared_ptr<const void> value;
    std::exception_ptr error;
};

// A watch: the observer depends on the source.
struct Edge {
    virtual ~Edge() = default;
    // After the source changed: must the observer rebuild? (A selection may say no.)
    virtual bool affected() { return true; }

    ElementBase* source = nullptr;
    ElementBase* observer = nullptr;
    // Which edge type this is (see EdgeOf): compared without looking through the vtable.
    const void* kind = nullptr;
    // The source's key, kept here: a rebuild matches its watches to its edges without loading
    // each source. The id is null once the source is gone.
    const ProviderId* sourceId = nullptr;
    const ArgBase* sourceArg = nullptr;
};

template <typename E>
inline constexpr char edgeKindTag = 0;

template <typename E>
struct EdgeOf : Edge {
    EdgeOf() { kind = &edgeKindTag<E>; }
};

// Whether a kept edge is of the kind a watch makes.
template <typename E>
bool isEdgeOf(const Edge& edge) {
    return edge.kind == &edgeKindTag<E>;
}

struct ListenerBase {
    virtual ~ListenerBase() = default;

    ElementBase* source = nullptr;  // null once closed or once the source is gone
    ElementBase* owner = nullptr;   // the element whose build listens, if any
};

// Told about changes of an element of value type V.
template <typename V>
struct Listener : ListenerBase {
    virtual void changed(const V* previous, const V& next) = 0;
    virtual void failed(std::exception_ptr error) = 0;
};

// What a subscription reads back.
template <typename Out>
struct Current {
    virtual ~Current() = default;
    virtual Out current() = 0;
};

QString nameOf(const Key& key);

// Valid while one build of an element is the current one.
struct BuildToken : std::enable_shared_from_this<BuildToken> {
    ElementBase* element = nullptr;
    std::shared_ptr<const ProviderDef> def;
};

// Valid while the element lives; async work checks it before delivering.
struct Life {
    ElementBase* element = nullptr;
};

class ElementBase {
public:
    ElementBase(Scope& scope, std::shared_ptr<const ProviderDef> def);
    virtual ~ElementBase();
    ElementBase(const ElementBase&) = delete;
    ElementBase& operator=(const ElementBase&) = delete;

    QString name() const;
    Scope& scope() const { return *_scope; }
    Runtime& runtime() const;
    const ProviderDef& def() const { return *_def; }
    bool isDisposed() const { return _disposed; }
    bool isBuilding() const { return _building; }
    bool isBuilt() const { return _built; }
    // Counts the states the element took: equal counts, the same value object.
    quint64 version() const { return _version; }
    bool autoDisposes() const;
    bool inUse() const { return !_listeners.empty() || !_observers.empty(); }
    const std::shared_ptr<BuildToken>& token() const { return _token; }
    const std::shared_ptr<Life>& life() const { return _life; }

    // Builds on first use, rebuilds when a dependency changed. Throws on cycles and disposal.
    void ensureFresh() {
        if (_built && _mark == Mark::clean && !_building && !_disposed)
            return;  // the common case, asked on every read and watch
        refresh();
    }
    // Forces a rebuild at the next stabilisation.
    void invalidate();

    void addEdge(std::unique_ptr<Edge> edge);
    // While a build runs: where the build before kept an edge to the element of key, near the
    // place this build has reached; npos when it had none there.
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::size_t keptEdgeTo(const Key& key) {
        // A build that watches what the one before watched, in the same order, finds each edge
        // in place: nothing moves and nothing is left to unhook.
        if (_inPlace && _keptCursor < _sources.size() && edgeIs(_sources[_keptCursor].get(), key))
            [[likely]]
            return _keptCursor;
        return keptEdgeElsewhere(key);
    }
    Edge& keptEdge(std::size_t index) const {
        return _inPlace ? *_sources[index] : *_keptSources[index];
    }
    // Takes that edge into this build; it stays where its source lists it.
    Edge& reuseEdge(std::size_t index) {
        if (_inPlace) {
            _keptCursor = index + 1;
            return *_sources[index];
        }
        Edge& edge = *_keptSources[index];
        _sources.push_back(std::move(_keptSources[index]));
        _keptCursor = index + 1;
        return edge;
    }
    void addListener(std::shared_ptr<ListenerBase> listener);
    void removeListener(ListenerBase* listener);
    void onDispose(std::function<void()> fn);
    // Listeners started by the current build end with it.
    void ownListener(std::shared_ptr<ListenerBase> listener);

    // The value changed from prev: queue the announcement, mark what watches it.
    void changed(Snapshot&& prev);

    void dispose();

    // Runtime services for the templates.
    // Asked on every read, watch and change: the element keeps its container's thread.
    void checkThread() const {
        if (std::this_thread::get_id() != _thread)
            throwOffThread();
    }
    // Throws unless this element may change now (not while a provider builds).
    void checkMutable() const;
    // Recomputes what changed and tells listeners.
    void flush();
    void releaseIfUnused();
    void whenIdle(std::function<void()> fn);
    void drainIfIdle();
    void beginBatch();
    void endBatch(bool unwinding);

protected:
    // Computes the value; announces (changed) only when it differs, never on the first build.
    virtual void build() = 0;
    // Tells the listeners, if the value still differs from prev, then takes back the state prev
    // held. sinceUnchanged: the value is the one that was found to differ when the change was
    // queued.
    virtual void announce(Snapshot&& prev, bool sinceUnchanged, std::exception_ptr& firstError) = 0;
    // Stops async work of the element (streams, pending futures).
    virtual void teardown() {}
    const std::vector<std::shared_ptr<ListenerBase>>& listeners() const { return _listeners; }
    void newVersion() { ++_version; }
    // While a listener is told without a copy of the list: one closed meanwhile (or the
    // element disposed) is released only afterwards.
    void beginTelling() { _telling = Telling::yes; }
    void endTelling() {
        const bool someLeft = _telling == Telling::someLeft;
        _telling = Telling::no;
        if (someLeft) {
            std::vector<std::shared_ptr<ListenerBase>> left;
            left.swap(_leftWhileTelling);
        }
    }

private:
    friend class Runtime;
    friend class Scope;
    enum class Mark : quint8 { clean, check, dirty };
    // Whether a listener is being told, and whether one left meanwhile (see endTelling).
    enum class Telling : quint8 { no, yes, someLeft };

    void refresh();
    void rebuild();
    void endBuild();
    // Unhooks edges[from..] from their sources and drops them.
    void dropEdges(std::vector<std::unique_ptr<Edge>>& edges, std::size_t from = 0);
    // Unhooks the edges of the build before that this build did not watch again.
    void dropUnwatchedEdges() {
        if (_inPlace && _keptCursor == _sources.size()) {
            _inPlace = false;
            return;  // it watched all of them again
        }
        dropUnwatchedElsewhere();
    }
    void dropUnwatchedElsewhere();
    std::size_t keptEdgeElsewhere(const Key& key);
    // The build watches something else than the build before at this place: the edges it has
    // not reached yet wait aside.
    void leaveInPlace();
    static inline bool edgeIs(const Edge* edge, const Key& key);
    std::size_t keptEdgeAhead(const Key& key) const;
    // After a change: the observers whose edge says so are to rebuild.
    void markObservers();
    void markDirty();
    void markCheck();
    [[noreturn]] void throwCycle() const;
    [[noreturn]] static void throwOffThread();

    // What a tick of a source and a rebuild of an observer touch comes first, in few cache
    // lines; the rest of the bookkeeping after it.
    Scope* _scope;
    std::thread::id _thread;
    std::vector<std::unique_ptr<Edge>> _sources;
    std::size_t _keptCursor = 0;
    std::vector<Edge*> _observers;
    std::vector<std::shared_ptr<ListenerBase>> _listeners;
    quint64 _version = 0;
    quint64 _announcedVersion = 0;  // the version when the queued announcement was made
    Mark _mark = Mark::clean;
    // During a build: the edges of the build before are still in _sources, the first
    // _keptCursor of them watched again.
    bool _inPlace = false;
    bool _built = false;
    bool _building = false;
    bool _disposed = false;
    bool _queuedAnnounce = false;
    bool _queuedDisposal = false;
    Telling _telling = Telling::no;
    std::shared_ptr<BuildToken> _token;
    std::vector<std::shared_ptr<ListenerBase>> _ownedListeners;
    std::vector<std::function<void()>> _disposers;
    std::vector<std::shared_ptr<ListenerBase>> _leftWhileTelling;
    std::shared_ptr<const ProviderDef> _def;
    // During a build: the edges of the build before, until this one watches the same again.
    std::vector<std::unique_ptr<Edge>> _keptSources;
    std::shared_ptr<Life> _life;
    quint64 _sequence;
};

inline bool ElementBase::edgeIs(const Edge* edge, const Key& key) {
    if (!edge || edge->sourceId != key.id)
        return false;
    const ArgBase* arg = key.arg.get();
    if (!arg || !edge->sourceArg)
        return arg == edge->sourceArg;
    return arg == edge->sourceArg || edge->sourceArg->equals(*arg);
}

struct OverrideEntry {
    Key key;
    std::shared_ptr<const ProviderDef> def;
};

// Entry points for the templates; Runtime and Scope live in rx/runtime.h.
ElementBase& elementIn(Scope& scope, const std::shared_ptr<const ProviderDef>& def);
ElementBase* existingIn(Scope& scope, const Key& key);
void checkThread(const Scope& scope);
void beginBatch(Scope& scope);
void endBatch(Scope& scope, bool unwinding);

void logListenerError(const QString& name, std::exception_ptr error);

}  // namespace detail

// Every provider and family handle: what scopes and overrides identify it by.
class ProviderBase {
public:
    const detail::ProviderId& id() const { return *_id; }
    const QString& name() const { return _id->name; }

protected:
    explicit ProviderBase(std::shared_ptr<const detail::ProviderId> id) : _id(std::move(id)) {}

    std::shared_ptr<const detail::ProviderId> _id;
};

}  // namespace ostrune::rx
