#pragma once

#include "common/async.h"
#include "rx/notifier.h"

namespace ostrune {

// Adding, updating and deleting profiles and storing their selections.
class ProfilesAction : public rx::Notifier<Unit> {
public:
    Unit build() override { return {}; }
};

extern const rx::NotifierProvider<ProfilesAction> profilesActionProvider;

}  // namespace ostrune
