/*
 * Keeps a graph of lazily built values up to date: elements are joined by edges to the sources
 * they watch, and a runtime shared by a tree of scopes settles and announces changes. A change
 * queues an announcement, marks affected observers dirty and has those further down checked; the
 * flush then rebuilds what is stale and tells listeners, one announcement at a time, until nothing
 * is left. Scopes decide which container owns an element and create it on first request. Unused
 * auto-dispose elements go later, from the event loop, and their memory is held back while a
 * flush, build or disposal may still be running their code.
 */
#include "rx/core.h"

#include "rx/runtime.h"

#include <QObject>
#include <QStringList>
#include <algorithm>

#include "common/common_print.h"
#include "common/error_text.h"

namespace ostrune::rx::detail {

namespace {

// A flush that announces this often is a loop of listeners changing what they listen to.
constexpr int kMaxAnnouncements = 100000;
// The longest chain of declared dependencies that is followed; scopesDependencies() takes a longer
// one for a cycle.
constexpr int kMaxDependencyDepth = 64;

}  // namespace

void logListenerError(const QString& name, std::exception_ptr error) {
    commonPrint().log(QStringLiteral("state: %1 failed: %2").arg(name, errorText(error)),
                      LogLevel::error);
}

// ---- ElementBase ----

ElementBase::ElementBase(Scope& scope, std::shared_ptr<const ProviderDef> def)
    : _scope(&scope),
      _thread(scope.runtime().thread()),
      _token(std::make_shared<BuildToken>()),
      _def(std::move(def)),
      _life(std::make_shared<Life>(Life{this})),
      _sequence(scope.runtime().nextSequence()) {
    _token->def = _def;
}

// The token and the life record can outlive the element, so both are told that it is gone: a Ref
// kept by a builder then throws instead of following a dangling pointer.
ElementBase::~ElementBase() {
    _life->element = nullptr;
    _token->element = nullptr;
}

QString nameOf(const Key& key) {
    if (!key.arg)
        return key.id->name;
    return key.id->name + QLatin1Char('(') + key.arg->text() + QLatin1Char(')');
}

QString ElementBase::name() const {
    return nameOf(_def->key);
}

Runtime& ElementBase::runtime() const {
    return _scope->runtime();
}

bool ElementBase::autoDisposes() const {
    return _def->key.id->options.disposal == Disposal::autoDispose;
}

[[gnu::always_inline]] void ElementBase::rebuild() {
    Runtime& rt = runtime();
    // With nothing to end and a token nobody else holds, the build before ends by itself, and
    // the token, which cannot tell its end from a new start, is used again.
    if (_token.use_count() != 1 || !_disposers.empty() || !_ownedListeners.empty()) [[unlikely]] {
        endBuild();
        // Counted again because the disposers endBuild() ran are destroyed by now, along with any
        // Ref copies they captured. If someone still holds the token, it stays ended for them and
        // this build gets a new one.
        if (_token.use_count() != 1) {
            _token = std::make_shared<BuildToken>();
            _token->def = _def;
        }
    }
    _token->element = this;
    // The edges of the last build wait for this one: a source it watches again keeps its edge,
    // and only the ones it no longer watches are unhooked once it is done.
    _inPlace = true;
    _keptCursor = 0;
    _building = true;
    // The value is replaced by the build (also when it fails) before anything is announced.
    ++_version;
    rt._buildStack.push_back(this);
    try {
        build();
    } catch (...) {
        // _built and _mark are not touched on this path. The element must leave the build stack,
        // or checkMutable() would refuse every change and flush() would return early from then on.
        _building = false;
        rt._buildStack.pop_back();
        dropUnwatchedEdges();
        throw;
    }
    _building = false;
    rt._buildStack.pop_back();
    dropUnwatchedEdges();
    _built = true;
    _mark = Mark::clean;
}

// Only a clean element is queued and passes the news on; one already marked check did both before
// and is merely raised to dirty. Observers get check, not dirty, since this element may rebuild to
// an equal value. With A watched by B and B by C, a change of A makes B dirty and C check; if B
// comes out equal, C turns clean without building.
[[gnu::noinline]] void ElementBase::markDirty() {
    const Mark before = _mark;
    _mark = Mark::dirty;
    if (before != Mark::clean)
        return;
    runtime()._stale.push_back(this);
    for (Edge* edge : _observers)
        edge->observer->markCheck();
}

void ElementBase::refresh() {
    if (_disposed)
        throw Error(name() + QStringLiteral(" was disposed"));
    if (_building)
        throwCycle();
    if (_built && _mark == Mark::check) {
        // Something upstream may have changed: settle the sources first, in order; one that
        // announces a change marks this element dirty.
        for (std::size_t i = 0; i < _sources.size() && _mark == Mark::check; ++i) {
            // The source is null when it was disposed while this element still had an edge to it.
            if (ElementBase* source = _sources[i]->source)
                source->ensureFresh();
        }
    }
    if (!_built || _mark == Mark::dirty)
        rebuild();
    // Also reached without a rebuild, when every source settled and none of them made this element
    // dirty.
    _mark = Mark::clean;
}

// An element that was not built yet has nothing stale; its first refresh() builds it anyway.
void ElementBase::invalidate() {
    if (_built)
        markDirty();
}

void ElementBase::endBuild() {
    // Cleared before the disposers run, so a Ref used inside one of them throws and cannot add to
    // a build that is over.
    _token->element = nullptr;
    if (_disposers.empty() && _ownedListeners.empty())
        return;
    auto disposers = std::exchange(_disposers, {});
    auto owned = std::exchange(_ownedListeners, {});
    for (auto& fn : disposers) {
        try {
            fn();
        } catch (...) {
            // A failing disposer is logged and not passed on, so the remaining ones still run and
            // the owned listeners are still removed.
            logListenerError(name(), std::current_exception());
        }
    }
    for (auto& listener : owned) {
        if (listener->source)
            listener->source->removeListener(listener.get());
    }
}

void ElementBase::dropEdges(std::vector<std::unique_ptr<Edge>>& edges, std::size_t from) {
    // The sources stay until the deferred disposal pass, so a source watched again soon keeps
    // its state.
    for (std::size_t i = from; i < edges.size(); ++i) {
        Edge* edge = edges[i].get();
        if (!edge)
            continue;  // taken by the build
        if (ElementBase* source = edge->source) {
            // The source holds a plain pointer to the edge, which must be gone before the resize
            // below destroys the edge.
            std::erase(source->_observers, edge);
            runtime().maybeUnused(source);
        }
    }
    edges.resize(std::min(from, edges.size()));
}

// In place, the edges before _keptCursor are those watched again, so the tail from there on is
// dropped. Otherwise the leftovers are in _keptSources, where the entries taken by the build are
// null.
void ElementBase::dropUnwatchedElsewhere() {
    if (_inPlace) {
        _inPlace = false;
        if (_keptCursor < _sources.size())
            dropEdges(_sources, _keptCursor);
        return;
    }
    dropEdges(_keptSources);
}

std::size_t ElementBase::keptEdgeElsewhere(const Key& key) {
    if (_inPlace)
        leaveInPlace();
    if (_keptCursor < _keptSources.size() && edgeIs(_keptSources[_keptCursor].get(), key))
        return _keptCursor;
    return keptEdgeAhead(key);
}

// Splits the edge list at the first place where the build departs from the one before. With
// sources A, B, C and a build that watches A and then X, _sources keeps A, B and C move to
// _keptSources, and X is added after A. The cursor restarts at 0 because it now indexes
// _keptSources, where a later watch of B is found at once.
void ElementBase::leaveInPlace() {
    _inPlace = false;
    const auto rest = _sources.begin() + static_cast<std::ptrdiff_t>(_keptCursor);
    _keptSources.assign(std::make_move_iterator(rest), std::make_move_iterator(_sources.end()));
    _sources.erase(rest, _sources.end());
    _keptCursor = 0;
}

std::size_t ElementBase::keptEdgeAhead(const Key& key) const {
    // Builds mostly watch in the same order; a watch added or left out by a condition shifts
    // the rest by one or two. Further away an edge is made anew, so a build that reorders many
    // watches costs no search.
    constexpr std::size_t kLookAhead = 4;
    // The caller has already compared the entry at the cursor, so three more are tried: with the
    // cursor at 2 and ten kept edges, end is 6 and entries 3, 4 and 5 are looked at.
    const std::size_t end = std::min(_keptSources.size(), _keptCursor + kLookAhead);
    for (std::size_t i = _keptCursor + 1; i < end; ++i) {
        if (edgeIs(_keptSources[i].get(), key))
            return i;
    }
    return npos;
}

// Hooks the edge up on both sides: the observer owns it through _sources, and the source only
// points to it. The caller must have set edge->source.
void ElementBase::addEdge(std::unique_ptr<Edge> edge) {
    if (_inPlace)
        leaveInPlace();  // a new edge goes after the ones watched again, before the rest
    edge->observer = this;
    const Key& sourceKey = edge->source->_def->key;
    edge->sourceId = sourceKey.id;
    edge->sourceArg = sourceKey.arg.get();
    edge->source->_observers.push_back(edge.get());
    _sources.push_back(std::move(edge));
}

void ElementBase::addListener(std::shared_ptr<ListenerBase> listener) {
    listener->source = this;
    _listeners.push_back(std::move(listener));
}

void ElementBase::removeListener(ListenerBase* listener) {
    // Cleared first, as tell() and fireError() skip a listener whose source is no longer this
    // element, even when it is in the copy they walk.
    listener->source = nullptr;
    auto it = std::find_if(_listeners.begin(), _listeners.end(),
                           [listener](const auto& l) { return l.get() == listener; });
    if (it != _listeners.end()) {
        if (_telling != Telling::no) {
            // A lone listener is told through a plain reference, without a copy of the list, so
            // its ownership is parked here instead of being released in the middle of its own
            // callback.
            _leftWhileTelling.push_back(std::move(*it));
            _telling = Telling::someLeft;
        }
        _listeners.erase(it);
    }
    runtime().maybeUnused(this);
}

void ElementBase::onDispose(std::function<void()> fn) {
    _disposers.push_back(std::move(fn));
}

void ElementBase::ownListener(std::shared_ptr<ListenerBase> listener) {
    _ownedListeners.push_back(std::move(listener));
}

// Queues one announcement per element, holding the state before the first change. A value going 1,
// 2, 3 before the flush tells is announced once, from 1 to 3; one going 1, 2, 1 is compared again
// when told and dropped. The recorded version lets the flush see that nothing changed since, which
// spares that second comparison. Observers are marked on every call, as they may have been rebuilt
// in between.
void ElementBase::changed(Snapshot&& prev) {
    if (!_queuedAnnounce) {
        _queuedAnnounce = true;
        _announcedVersion = _version;
        runtime()._announcements.push_back({this, std::move(prev)});
    }
    if (!_observers.empty())
        markObservers();
}

void ElementBase::markObservers() {
    for (std::size_t i = 0; i < _observers.size(); ++i) {
        Edge* edge = _observers[i];
        // Stays true when affected() throws. A plain false comes from an edge that only keeps its
        // source alive, or from a selection whose part came out equal.
        bool hit = true;
        try {
            hit = edge->affected();
        } catch (...) {
            // A failing selection rebuilds the observer, which then sees the error itself.
        }
        if (hit)
            edge->observer->markDirty();
    }
}

// Passes the mark down through all observers. An element that is not clean has already passed it
// on, so the walk stops there and shared branches are not walked twice.
void ElementBase::markCheck() {
    if (_mark != Mark::clean)
        return;
    _mark = Mark::check;
    runtime()._stale.push_back(this);
    for (Edge* edge : _observers)
        edge->observer->markCheck();
}

// Ends the element in a fixed order. The flag comes first, so a nested call returns at once and
// maybeUnused() ignores the element. The disposers then run while the edges and outside listeners
// are still attached. Afterwards the links on both sides are cut: subscriptions become inactive,
// and observers keep an edge without a source but are not marked dirty. forget() comes last,
// removing the plain pointers the runtime's queues may still hold.
void ElementBase::dispose() {
    if (_disposed)
        return;
    _disposed = true;
    _life->element = nullptr;
    endBuild();
    _inPlace = false;
    dropEdges(_keptSources);
    dropEdges(_sources);
    teardown();
    auto gone = std::exchange(_listeners, {});
    for (auto& listener : gone)
        listener->source = nullptr;
    if (_telling != Telling::no) {
        for (auto& listener : gone)
            _leftWhileTelling.push_back(std::move(listener));
        _telling = Telling::someLeft;
    }
    for (Edge* edge : std::exchange(_observers, {})) {
        edge->source = nullptr;
        edge->sourceId = nullptr;
    }
    runtime().forget(this);
}

void ElementBase::throwCycle() const {
    const auto& stack = _scope->runtime()._buildStack;
    QStringList names;
    // Starts at this element's own entry, leaving out builds that merely led to the cycle: with X,
    // A, B on the stack and A asked for again, the text reads "A -> B -> A".
    for (auto it = std::find(stack.begin(), stack.end(), this); it != stack.end(); ++it) {
        names << (*it)->name();
    }
    names << name();
    throw Error(QStringLiteral("dependency cycle: ") + names.join(QStringLiteral(" -> ")));
}

void ElementBase::throwOffThread() {
    Runtime::throwOffThread();
}
void ElementBase::checkMutable() const {
    runtime().checkMutable(*this);
}
void ElementBase::flush() {
    runtime().flush();
}
void ElementBase::releaseIfUnused() {
    runtime().maybeUnused(this);
}
void ElementBase::whenIdle(std::function<void()> fn) {
    runtime().whenIdle(std::move(fn));
}
void ElementBase::drainIfIdle() {
    runtime().drainIfIdle();
}
void ElementBase::beginBatch() {
    runtime().beginBatch();
}
void ElementBase::endBatch(bool unwinding) {
    runtime().endBatch(unwinding);
}

ElementBase& elementIn(Scope& scope, const std::shared_ptr<const ProviderDef>& def) {
    return scope.element(def);
}
ElementBase* existingIn(Scope& scope, const Key& key) {
    return scope.existing(key);
}
void checkThread(const Scope& scope) {
    scope.checkUsable();
}
void beginBatch(Scope& scope) {
    scope.checkUsable();
    scope.runtime().beginBatch();
}
void endBatch(Scope& scope, bool unwinding) {
    scope.runtime().endBatch(unwinding);
}

// ---- Runtime ----

Runtime::Runtime() : _thread(std::this_thread::get_id()), _poster(std::make_unique<QObject>()) {}

Runtime::~Runtime() = default;

void Runtime::throwOffThread() {
    throw Error(QStringLiteral("the state container is used off the thread that made it"));
}

void Runtime::checkMutable(const ElementBase& target) const {
    checkThread();
    if (!_buildStack.empty()) {
        throw Error(target.name() + QStringLiteral(" changed while ") + _buildStack.back()->name() +
                    QStringLiteral(" builds"));
    }
}

void Runtime::endBatch(bool unwinding) {
    // Only the outermost batch flushes; inner ones just lower the depth.
    if (--_batchDepth > 0)
        return;
    if (!unwinding) {
        flush();
        return;
    }
    try {
        flush();
    } catch (...) {
        // The caller is about to rethrow the exception that ended the batch, so a failure of the
        // flush is logged here rather than replacing it.
        logListenerError(QStringLiteral("batch"), std::current_exception());
    }
}

bool Runtime::isIdle() const {
    return !_flushing && !_disposing && _batchDepth == 0 && _buildStack.empty();
}

// Runs fn before returning when the runtime is idle and no drain is running; otherwise fn waits
// its turn in the queue.
void Runtime::whenIdle(std::function<void()> fn) {
    _idle.push_back(std::move(fn));
    drainIfIdle();
}

void Runtime::drainIfIdle() {
    // A drain already running takes what its work queues meanwhile, after what came before.
    if (_draining)
        return;
    _draining = true;
    // Resets the flag also when a piece of work throws. That piece has already left the queue, and
    // the rest waits for the next drain.
    struct Done {
        bool& draining;
        ~Done() { draining = false; }
    } done{_draining};
    // Idleness is asked again each time, since the work just run may have left a batch open.
    while (isIdle() && !_idle.empty()) {
        auto fn = std::move(_idle.front());
        _idle.pop_front();
        fn();
    }
}

// Settles the graph, then tells one announcement, and repeats, so listeners see settled values
// even after an earlier listener changed something. Inside a batch, a build or another flush it
// returns at once and leaves the queues as they are. Errors thrown by listeners do not stop the
// round: the first is kept and rethrown after all are told and the idle work has run.
void Runtime::flush() {
    if (_batchDepth > 0 || _flushing || !_buildStack.empty())
        return;
    auto keep = shared_from_this();  // a listener may destroy the container
    _flushing = true;
    std::exception_ptr firstError;
    int count = 0;
    try {
        for (;;) {
            stabilize();
            if (_announced == _announcements.size())
                break;
            if (++count > kMaxAnnouncements) {
                throw Error(
                    QStringLiteral("state keeps changing: listeners change what they "
                                   "listen to without end"));
            }
            // Moved out before telling, because a listener may queue more and make the vector
            // reallocate.
            Announcement a = std::move(_announcements[_announced]);
            if (++_announced == _announcements.size()) {
                _announcements.clear();
                _announced = 0;
            }
            // Lowered before the listeners run, so a change one of them makes to this element is
            // queued as a new announcement.
            a.element->_queuedAnnounce = false;
            a.element->announce(std::move(a.prev),
                                a.element->_announcedVersion == a.element->_version, firstError);
        }
    } catch (...) {
        // The flags must fall together with the dropped entries; an element left flagged would
        // never be queued again by changed().
        for (std::size_t i = _announced; i < _announcements.size(); ++i)
            _announcements[i].element->_queuedAnnounce = false;
        _announcements.clear();
        _announced = 0;
        _flushing = false;
        emptyGraveyard();
        throw;
    }
    _flushing = false;
    emptyGraveyard();
    drainIfIdle();
    if (firstError)
        std::rethrow_exception(firstError);
}

void Runtime::stabilize() {
    // Only a flush stabilises, and flushes do not nest: the pass's list is one member.
    while (!_stale.empty()) {
        // Marks made during this pass land in the emptied _stale and are handled by the next
        // round.
        _staleNow.swap(_stale);
        struct Cleared {
            std::vector<ElementBase*>& list;
            ~Cleared() { list.clear(); }
        } cleared{_staleNow};
        for (ElementBase* element : _staleNow) {
            // forget() clears only _stale, so an element disposed during this pass is still listed
            // here. Reading its flag works because retire() keeps it in the graveyard while a
            // flush runs. Elements already refreshed, or listed twice, are clean by now and
            // skipped.
            if (!element->_disposed && element->_mark != ElementBase::Mark::clean) {
                element->ensureFresh();
            }
        }
    }
}

// Only queues the element; runDisposals() asks inUse() again, so one that found a new watcher or
// listener in the meantime survives.
void Runtime::maybeUnused(ElementBase* element) {
    if (element->_disposed || element->_queuedDisposal || !element->autoDisposes() ||
        element->inUse()) {
        return;
    }
    element->_queuedDisposal = true;
    _disposals.push_back(element);
    postDisposals();
}

void Runtime::postDisposals() {
    if (_disposalPosted)
        return;
    _disposalPosted = true;
    // The poster is the context object, so Qt drops a call still pending when the runtime, which
    // owns it, is destroyed.
    QMetaObject::invokeMethod(
        _poster.get(),
        [this] {
            _disposalPosted = false;
            runDisposals();
        },
        Qt::QueuedConnection);
}

// Auto-dispose elements go at the end of the event-loop turn in which their last watcher or
// listener left, so a screen that swaps its subscription keeps the state.
void Runtime::runDisposals() {
    if (!isIdle()) {
        // An event loop nested in a listener or a build can deliver the call too early, so it is
        // posted once more.
        postDisposals();
        return;
    }
    auto keep = shared_from_this();
    _disposing = true;
    // Disposing an element drops its edges, which may queue its sources in turn. The loop takes
    // those too, so a whole chain nobody uses goes in one pass.
    while (!_disposals.empty()) {
        ElementBase* element = _disposals.front();
        _disposals.pop_front();
        element->_queuedDisposal = false;
        if (element->_disposed || element->inUse())
            continue;
        try {
            element->scope().disposeElement(element);
        } catch (...) {
            logListenerError(element->name(), std::current_exception());
        }
    }
    _disposing = false;
    emptyGraveyard();
    drainIfIdle();
}

// Outside a flush, disposal pass or build nothing is stored, and the element is destroyed when the
// parameter goes out of scope.
void Runtime::retire(std::unique_ptr<ElementBase> element) {
    if (_flushing || _disposing || !_buildStack.empty()) {
        _graveyard.push_back(std::move(element));  // code of it may still be on the stack
    }
}

void Runtime::forget(ElementBase* element) {
    std::erase(_stale, element);
    // Only those not told yet: the told ones before them were moved from.
    const auto pending = _announcements.begin() + static_cast<std::ptrdiff_t>(_announced);
    _announcements.erase(std::remove_if(pending, _announcements.end(),
                                        [element](const auto& a) { return a.element == element; }),
                         _announcements.end());
    if (_announced == _announcements.size()) {
        _announcements.clear();
        _announced = 0;
    }
    std::erase(_disposals, element);
}

void Runtime::emptyGraveyard() {
    if (_flushing || _disposing || !_buildStack.empty())
        return;
    _graveyard.clear();
}

// ---- Scope ----

Scope::Scope(std::shared_ptr<Runtime> runtime, Scope* parent, std::vector<OverrideEntry> overrides)
    : _runtime(std::move(runtime)), _parent(parent) {
    _runtime->checkThread();
    if (_parent)
        _parent->checkUsable();
    for (auto& o : overrides) {
        const QString name = o.key.id->name;
        if (!_overrides.emplace(o.key, std::move(o.def)).second) {
            throw Error(name + QStringLiteral(" is overridden twice in one container"));
        }
        // Kept by provider id, without the argument: overriding one family member counts as
        // overriding the family when declared dependencies are checked.
        _overriddenIds.insert(o.key.id);
    }
    // Registered last, so a constructor that throws above leaves no dangling pointer in the
    // parent.
    if (_parent)
        _parent->_children.push_back(this);
}

Scope::~Scope() {
    teardown();
}

void Scope::checkUsable() const {
    _runtime->checkThread();
    if (_disposed)
        throw Error(QStringLiteral("the state container was disposed"));
}

ElementBase& Scope::element(const std::shared_ptr<const ProviderDef>& def) {
    checkUsable();
    Scope& owner = ownerOf(def->key);
    if (auto it = owner._elements.find(def->key); it != owner._elements.end())
        return *it->second;
    auto o = owner._overrides.find(def->key);
    // An override replaces only the definition; the element is still stored under the key asked
    // for, in the scope that owns it.
    const auto& effective = o != owner._overrides.end() ? o->second : def;
    auto created = effective->create(owner, effective);
    ElementBase& element = *created;
    owner._elements.emplace(def->key, std::move(created));
    return element;
}

ElementBase* Scope::existing(const Key& key) {
    checkUsable();
    Scope& owner = ownerOf(key);
    auto it = owner._elements.find(key);
    return it == owner._elements.end() ? nullptr : it->second.get();
}

// Walks from this scope towards the root and stops at the first that overrides the provider or
// something it declares as a dependency; the root takes the rest. If a child overrides A and B
// declares A, then B asked for through the child lives in the child, apart from the root's B.
Scope& Scope::ownerOf(const Key& key) {
    Scope* scope = this;
    for (; scope->_parent; scope = scope->_parent) {
        if (scope->_overrides.count(key) || scope->scopesDependencies(*key.id, 0))
            return *scope;
    }
    return *scope;
}

bool Scope::scopesDependencies(const ProviderId& id, int depth) const {
    if (depth > kMaxDependencyDepth) {
        throw Error(id.name + QStringLiteral(": its declared dependencies form a cycle"));
    }
    for (const ProviderBase* dependency : id.options.dependencies) {
        const ProviderId& dep = dependency->id();
        if (_overriddenIds.count(&dep) || scopesDependencies(dep, depth + 1))
            return true;
    }
    return false;
}

void Scope::disposeElement(ElementBase* element) {
    auto it = _elements.find(element->def().key);
    // The key may meanwhile belong to a newer element, which must stay.
    if (it == _elements.end() || it->second.get() != element)
        return;
    auto owned = std::move(it->second);
    // Out of the map before dispose() runs, so a disposer asking for this provider gets a new
    // element and not the dying one.
    _elements.erase(it);
    owned->dispose();
    _runtime->retire(std::move(owned));
}

void Scope::teardown() {
    if (_disposed)
        return;
    // Children go first, as their elements may watch elements of this scope. The loop runs over a
    // copy because each child removes itself from _children.
    for (Scope* child : std::vector<Scope*>(_children))
        child->teardown();
    // Set before the elements are disposed, so a disposer that asks this scope for a provider gets
    // an error instead of a new element.
    _disposed = true;
    std::vector<std::unique_ptr<ElementBase>> all;
    all.reserve(_elements.size());
    for (auto& [key, element] : _elements)
        all.push_back(std::move(element));
    _elements.clear();
    // Newest first: what watches is usually made after what it watches.
    std::sort(all.begin(), all.end(),
              [](const auto& a, const auto& b) { return a->_sequence > b->_sequence; });
    for (auto& element : all) {
        try {
            element->dispose();
        } catch (...) {
            logListenerError(element->name(), std::current_exception());
        }
    }
    // Handed over only after the last dispose(), so no element is destroyed while another is still
    // being unhooked.
    for (auto& element : all)
        _runtime->retire(std::move(element));
    if (_parent) {
        std::erase(_parent->_children, this);
        _parent = nullptr;
    }
    _runtime->drainIfIdle();
}

}  // namespace ostrune::rx::detail
