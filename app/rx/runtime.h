#pragma once

// Inside the container: the runtime that propagates changes and the scopes that own elements.
// Only core.cpp and container.cpp include this.

#include <deque>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "rx/core.h"

class QObject;

namespace ostrune::rx::detail {

// Propagation for one container and all its child scopes.
class Runtime : public std::enable_shared_from_this<Runtime> {
public:
    Runtime();
    ~Runtime();

    void checkThread() const {
        if (std::this_thread::get_id() != _thread)
            throwOffThread();
    }
    std::thread::id thread() const { return _thread; }
    [[noreturn]] static void throwOffThread();
    // Changing state while a provider builds is a bug: builds are pure.
    void checkMutable(const ElementBase& target) const;

    void beginBatch() { ++_batchDepth; }
    void endBatch(bool unwinding);
    // Recomputes what changed and tells listeners; a listener's exception is rethrown after.
    void flush();
    // Runs fn once no build, flush, batch or disposal is in progress; queued work runs in the
    // order it was queued, also when it queues more.
    void whenIdle(std::function<void()> fn);
    void drainIfIdle();
    bool isIdle() const;

    void maybeUnused(ElementBase* element);
    void retire(std::unique_ptr<ElementBase> element);
    void forget(ElementBase* element);
    quint64 nextSequence() { return ++_sequence; }

    std::vector<ElementBase*>& buildStack() { return _buildStack; }

private:
    friend class ElementBase;
    struct Announcement {
        ElementBase* element;
        Snapshot prev;
    };

    void stabilize();
    void postDisposals();
    void runDisposals();
    void emptyGraveyard();

    std::thread::id _thread;
    std::unique_ptr<QObject> _poster;
    int _batchDepth = 0;
    bool _flushing = false;
    bool _disposing = false;
    bool _disposalPosted = false;
    bool _draining = false;
    quint64 _sequence = 0;
    std::vector<ElementBase*> _stale;
    // The stale elements a stabilisation pass works through; kept for its storage.
    std::vector<ElementBase*> _staleNow;
    // Queued in order; those before _announced were told. Emptied once all are told, so the
    // queue keeps its storage from flush to flush.
    std::vector<Announcement> _announcements;
    std::size_t _announced = 0;
    std::vector<ElementBase*> _buildStack;
    std::deque<ElementBase*> _disposals;
    std::vector<std::unique_ptr<ElementBase>> _graveyard;
    std::deque<std::function<void()>> _idle;
};

// One container or child scope: its overrides and the elements that live in it.
class Scope {
public:
    Scope(std::shared_ptr<Runtime> runtime, Scope* parent, std::vector<OverrideEntry> overrides);
    ~Scope();

    Runtime& runtime() const { return *_runtime; }
    const std::shared_ptr<Runtime>& runtimePtr() const { return _runtime; }
    void checkUsable() const;

    // The element of def, found or created in the scope that owns it.
    ElementBase& element(const std::shared_ptr<const ProviderDef>& def);
    // The element of key if it exists, without creating it.
    ElementBase* existing(const Key& key);

    void disposeElement(ElementBase* element);
    // Disposes every element here and in the child scopes.
    void teardown();

private:
    Scope& ownerOf(const Key& key);
    bool scopesDependencies(const ProviderId& id, int depth) const;

    std::shared_ptr<Runtime> _runtime;
    Scope* _parent;
    std::vector<Scope*> _children;
    std::unordered_map<Key, std::shared_ptr<const ProviderDef>, KeyHash> _overrides;
    std::unordered_set<const ProviderId*> _overriddenIds;
    std::unordered_map<Key, std::unique_ptr<ElementBase>, KeyHash> _elements;
    bool _disposed = false;
};

}  // namespace ostrune::rx::detail
