#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

#include "models/script.h"

// The file side of user scripts: "<home>/scripts/<id>.js" under the process-wide paths.

namespace ostrune::ScriptExt {

// A new script: a fresh id, the label, saved now.
Script create(const QString& label);

// The script's file path. Touches nothing on disk.
QString path(const Script& script);

// The whole text of the script's file (UTF-8), or none when the file does not exist. Other
// file errors throw FileError. Reads on a worker.
QCoro::Task<std::optional<QString>> content(Script script);

// Replaces the file's text atomically, creating the scripts folder when needed, and gives the
// script saved now. A failed write throws FileError and gives no record, so the caller keeps
// the stored time. Writes on a worker.
QCoro::Task<Script> save(Script script, QString content);

}  // namespace ostrune::ScriptExt
