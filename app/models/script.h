#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <tuple>

#include "models/iso_date_time.h"
#include "models/record.h"

namespace ostrune {

// A user override script. Its row lives in the database and its text in its own file
// ("common/script_ext.h" reads and writes it). Written to JSON, never read from it.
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
};

namespace ScriptsExt {
// The first script with that id; none when id is none or no script has it.
std::optional<Script> get(const QList<Script>& scripts, std::optional<qint64> id);
}  // namespace ScriptsExt

}  // namespace ostrune
