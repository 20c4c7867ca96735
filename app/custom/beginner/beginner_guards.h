#pragma once

// Scope guards over the beginner home's busy state: whatever way a scope is left (an early
// return, an error, a coroutine destroyed while it waits), what it set is cleared.

#include <memory>
#include <utility>

#include "custom/beginner/beginner_providers.h"

namespace ostrune::beginner {

class OperationGuard {
public:
    OperationGuard(std::shared_ptr<BeginnerHomeOperationState> state,
                   BeginnerHomeOperation operation)
        : _state(std::move(state)) {
        _state->set(std::move(operation));
    }
    ~OperationGuard() {
        try {
            if (_state->mounted())
                _state->set(std::nullopt);
        } catch (...) {
            // The container is going: nobody is left to read the lock.
        }
    }
    OperationGuard(const OperationGuard&) = delete;
    OperationGuard& operator=(const OperationGuard&) = delete;

private:
    std::shared_ptr<BeginnerHomeOperationState> _state;
};

class FlagGuard {
public:
    explicit FlagGuard(std::shared_ptr<BeginnerApplyPending> flag) : _flag(std::move(flag)) {
        _flag->set(true);
    }
    ~FlagGuard() {
        try {
            if (_flag->mounted())
                _flag->set(false);
        } catch (...) {
            // As above.
        }
    }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    std::shared_ptr<BeginnerApplyPending> _flag;
};

}  // namespace ostrune::beginner
