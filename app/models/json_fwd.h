#pragma once

// The JSON type of the whole application, declared without the heavy header. Include
// "models/record_json.h" (only in .cpp files and tests) to use it.

#include <nlohmann/json_fwd.hpp>

namespace ostrune {

// Insertion-ordered, so written objects keep the field order of their records.
using Json = nlohmann::ordered_json;

}  // namespace ostrune
