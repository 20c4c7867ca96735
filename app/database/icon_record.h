#pragma once

#include <QString>
#include <tuple>

#include "database/row_json.h"
#include "database/schema.h"
#include "database/sql_value.h"
#include "models/json_fwd.h"
#include "models/record.h"

namespace ostrune {

// A row of "icon_records": an icon URL and when it was last used, in milliseconds since the
// epoch (a plain integer, not a date-time).
struct IconRecord {
    QString url;
    qint64 lastAccessed = 0;

    bool operator==(const IconRecord&) const = default;
    OSTRUNE_RECORD(IconRecord);
    static constexpr const TableSpec& table = schema::iconRecords;
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(url), OSTRUNE_FIELD(lastAccessed)};
    }
    Json toJson() const;
    static IconRecord fromJson(const Json& json);
};

struct IconRecordsCompanion {
    Value<QString> url;
    Value<qint64> lastAccessed;
    Value<qint64> rowid;

    static IconRecordsCompanion insert(QString url, qint64 lastAccessed) {
        return {std::move(url), lastAccessed, {}};
    }

    bool operator==(const IconRecordsCompanion&) const = default;
    OSTRUNE_RECORD(IconRecordsCompanion);
    static constexpr const TableSpec& table = schema::iconRecords;
    static constexpr bool isCompanion = true;
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(url), OSTRUNE_FIELD(lastAccessed), OSTRUNE_FIELD(rowid)};
    }
};

}  // namespace ostrune
