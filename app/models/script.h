#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <tuple>

#include "models/iso_date_time.h"
#include "models/record.h"

namespace ostrune {

// A user override script. Its row lives in the database and its text in its own file,
// "<home>/scripts/<id>.js" (ScriptExt). Written to JSON, never read from it.
struct Script {
    qint64 id = 0;
    QString label;
    // Time of the last save.
    QDateTime lastUpdateTime;

    bool operator==(const Script&) const = default;
    OSTRUNE_RECORD(Script);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(id), OSTRUNE_FIELD(label),
                          OSTRUNE_FIELD(lastUpdateTime).codec<IsoDateTime>()};
    }
    Json toJson() const;

    // A new script: a fresh id, the label, saved now.
    static Script create(const QString& label);
};

namespace ScriptExt {
// The script's file path under the process-wide paths. Touches nothing on disk.
QString path(const Script& script);
// The whole text of the script's file (UTF-8), or none when the file does not exist. Other
// file errors throw FileError. Reads on a worker.
QCoro::Task<std::optional<QString>> content(const Script& script);
// Replaces the file's text atomically, creating the scripts folder when needed, and gives the
// script saved now. A failed write throws FileError and gives no record, so the caller keeps
// the stored time. Writes on a worker.
QCoro::Task<Script> save(Script script, QString content);
}  // namespace ScriptExt

namespace ScriptsExt {
// The first script with that id; none when id is none or no script has it.
std::optional<Script> get(const QList<Script>& scripts, std::optional<qint64> id);
}  // namespace ScriptsExt

}  // namespace ostrune
