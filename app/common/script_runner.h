#pragma once

// The runner of script overwrites. Only its callers include this header; the JSON library stays
// forward-declared here.

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>

namespace ostrune {

// How long one evaluation may run before it is stopped.
inline constexpr std::chrono::milliseconds kScriptTimeLimit{10000};
// How long past its limit an evaluation that does not stop by itself lives before it is killed.
inline constexpr std::chrono::milliseconds kScriptKillGrace{1000};

// The text of a failed evaluation; it begins with "ERROR:".
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The helper program that evaluates scripts, by absolute path: the host sets the one shipped
// beside it at start-up, tests set their build's. Until then every evaluation fails.
void setScriptHelperPath(const QString& path);

// The map a script's main returned, read from its JSON text (blocking: callers run it on a
// worker). A text whose tree would take the application many times its size, or whose maps would
// take it long to fill, fails before the tree is built with "ERROR: The script's result is too
// large"; so do texts nested too deep, invalid JSON and anything but a map, each with its own
// text.
nlohmann::ordered_json readScriptResult(const std::string& text);

// Calls the function "main" that script defines with config and gives the map it returns. Any
// other result fails with ScriptError: a text that begins with "ERROR:" with that text, the rest
// with a text naming what main returned. Sets "proxy-providers" of the caller's config to an
// empty map first when it is missing or null. Each run is a fresh helper process with only the
// engine's standard objects and console, without WebAssembly, with bounded memory, output and
// time: whatever the script does, the caller gets a ScriptError, never the end of the
// application.
QCoro::Task<nlohmann::ordered_json> handleEvaluate(
    const QString& script, nlohmann::ordered_json& config,
    std::chrono::milliseconds timeLimit = kScriptTimeLimit);

}  // namespace ostrune
