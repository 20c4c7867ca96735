#pragma once

#include <QMap>
#include <QString>
#include <nlohmann/json.hpp>

#include "models/json_value.h"
#include "models/make_real_profile_state.h"
#include "yaml_reader.h"

namespace ostrune::test {

using Json = nlohmann::ordered_json;

// A profile map as the core hands it over.
JsonValue rawConfigOf(const Json& object);

// A state with the default overrides in their form for the core, profile 42 under
// "/home/user/profiles" and no overwrite or lane.
MakeRealProfileState baseState(const Json& profile);

// The keys of a map in document order.
std::vector<std::string> keysOf(const Json& object);

}  // namespace ostrune::test
