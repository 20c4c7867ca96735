#include "actions/setup_action.h"

#include "providers/profile_state.h"
#include "providers/settings.h"

namespace ostrune {

Unit SetupAction::build() {
    const rx::Ref r = ref();
    // Change notifications come only for values that differ, so storing an equal value leaves an
    // apply in progress alone.
    const auto raise = [this](const auto&) { ++_generation; };
    r.listen(currentProfileIdProvider, raise);
    r.listen(beginnerHomeProvider, raise);
    r.listen(patchClashConfigProvider, raise);
    r.listen(selectedMapProvider, raise);
    return {};
}

}  // namespace ostrune
