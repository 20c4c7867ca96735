#pragma once

#include "common/async.h"
#include "rx/notifier.h"

namespace ostrune {

// Saving the settings, removing files no longer referenced, clearing all data.
class StoreAction : public rx::Notifier<Unit> {
public:
    Unit build() override { return {}; }
};

extern const rx::NotifierProvider<StoreAction> storeActionProvider;

}  // namespace ostrune
