/*
 * Keeps a shared count of the automatic writes under way: a Scope raises it on construction and
 * lowers it on destruction, also when an exception unwinds.
 */
#include "custom/smart_proxy/automatic_selection.h"

namespace ostrune {

AutomaticSelection::Scope::Scope(std::shared_ptr<AutomaticSelection> owner)
    : _owner(std::move(owner)) {
    // The owner must not be null. Holding it by shared_ptr keeps the counter alive until the
    // destructor has lowered it.
    ++_owner->_depth;
}

AutomaticSelection::Scope::~Scope() {
    --_owner->_depth;
}

const rx::Provider<std::shared_ptr<AutomaticSelection>> automaticSelectionProvider{
    "automaticSelectionProvider",
    [](rx::Ref&) { return std::make_shared<AutomaticSelection>(); },
    {rx::keepAlive}};

}  // namespace ostrune
