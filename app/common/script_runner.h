#pragma once

// The runner of script overwrites. Only its callers include this header; the JSON library stays
// forward-declared here.

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>

namespace ostrune {

// How long one evaluation may run before the engine stops it.
inline constexpr std::chrono::milliseconds kScriptTimeLimit{10000};

// The text of a failed evaluation; it begins with "ERROR:".
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Calls the function "main" that script defines with config and gives the map it returns. Any
// other result fails with ScriptError: a text that begins with "ERROR:" with that text, the rest
// with a text naming what main returned. Sets "proxy-providers" of the caller's config to an
// empty map first when it is missing or null. Each run gets a fresh JavaScript context on a
// worker thread, with only the engine's standard objects and console.
QCoro::Task<nlohmann::ordered_json> handleEvaluate(
    const QString& script, nlohmann::ordered_json& config,
    std::chrono::milliseconds timeLimit = kScriptTimeLimit);

}  // namespace ostrune
