#pragma once

// The YAML writer of the core's configuration file and of the profile preview. Only its
// callers include this header; the JSON library stays forward-declared here.

#include <QByteArray>
#include <nlohmann/json_fwd.hpp>

namespace ostrune {

// Writes a configuration map as block YAML: indentation 2, keys in map order, every text in
// double quotes (or a literal block when it spans lines). The same value always gives the same
// bytes, and whatever it writes reads back to the same values.
class Yaml {
public:
    // UTF-8 text with one line break at the end. Throws std::runtime_error for a value that has
    // no YAML form (binary data, texts that are not UTF-8).
    QByteArray encode(const nlohmann::ordered_json& value) const;
};

// Stateless, so one shared instance serves every thread.
inline constexpr Yaml yaml{};

}  // namespace ostrune
