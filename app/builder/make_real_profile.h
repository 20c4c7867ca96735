#pragma once

#include <QCoro/QCoroTask>

#include "builder/prepared_profile.h"
#include "models/make_real_profile_state.h"

namespace ostrune {

// Builds the configuration the core loads on a worker thread, from a copy of state, so large
// profiles never hold up the event loop. A failure of the build reaches the awaiting caller as
// the same exception.
QCoro::Task<PreparedProfile> makeRealProfileTask(MakeRealProfileState state);

// The builder itself: the profile's map with the user's overrides laid over it, the DNS section
// replaced or completed, provider files kept per profile, the overwrite's rules and groups placed
// and the lanes injected, as YAML text with its MD5. Keys keep the order of rawConfig; keys added
// here are appended. The same state always gives the same bytes. Throws when a section of the
// profile does not have the core's shape (a "tun", "dns", "hosts" or provider entry that is not a
// map, a rule that is not a text).
PreparedProfile _makeRealProfileTask(const MakeRealProfileState& state);

}  // namespace ostrune
