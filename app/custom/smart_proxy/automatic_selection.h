#pragma once

// Whether the engine itself is writing a selection or the current profile right now. Listeners
// of the selection map run synchronously inside such a write, so they can tell the engine's own
// switches from the user's.

#include <memory>

#include "rx/provider.h"

namespace ostrune {

class AutomaticSelection {
public:
    // Held across one automatic write; scopes nest.
    class Scope {
    public:
        explicit Scope(std::shared_ptr<AutomaticSelection> owner);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::shared_ptr<AutomaticSelection> _owner;
    };

    bool active() const { return _depth > 0; }

private:
    int _depth = 0;
};

// One per container.
extern const rx::Provider<std::shared_ptr<AutomaticSelection>> automaticSelectionProvider;

}  // namespace ostrune
