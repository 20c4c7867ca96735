/*
 * Builds the scope behind a container: a root gets a fresh runtime and no parent, while a child
 * shares its parent's runtime, so one flush and one batch depth serve the whole tree.
 */
#include "rx/container.h"

#include "rx/runtime.h"

namespace ostrune::rx {

namespace {
std::vector<detail::OverrideEntry> entriesOf(std::vector<Override> overrides) {
    std::vector<detail::OverrideEntry> entries;
    entries.reserve(overrides.size());
    for (auto& o : overrides)
        entries.push_back(o.entry());
    return entries;
}
}  // namespace

Container::Container(std::vector<Override> overrides)
    : _scope(std::make_unique<detail::Scope>(std::make_shared<detail::Runtime>(), nullptr,
                                             entriesOf(std::move(overrides)))) {}

// The new scope points to the parent's without owning it.
Container::Container(Container& parent, std::vector<Override> overrides)
    : _scope(std::make_unique<detail::Scope>(parent._scope->runtimePtr(), parent._scope.get(),
                                             entriesOf(std::move(overrides)))) {}

Container::~Container() = default;

}  // namespace ostrune::rx
