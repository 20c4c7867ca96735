/*
 * Pairs a complete script row, for reading and JSON, with a companion of optional column slots for
 * writing. Their field tables name the same columns in the same order, and readRow refuses to
 * compile when the row's fields stop following the schema.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <tuple>

#include "database/row_json.h"
#include "database/schema.h"
#include "database/sql_value.h"
#include "models/json_fwd.h"
#include "models/record.h"

namespace ostrune {

// A row of "scripts".
struct RawScript {
    qint64 id = 0;
    QString label;
    QDateTime lastUpdateTime;

    bool operator==(const RawScript&) const = default;
    OSTRUNE_RECORD(RawScript);
    static constexpr const TableSpec& table = schema::scripts;
    // In JSON the time is a number of epoch milliseconds, and an invalid time is null.
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(id), OSTRUNE_FIELD(label),
                          OSTRUNE_FIELD(lastUpdateTime).codec<RowJson<QDateTime>>()};
    }
    Json toJson() const;
    static RawScript fromJson(const Json& json);
};

struct ScriptsCompanion {
    Value<qint64> id;
    Value<QString> label;
    Value<QDateTime> lastUpdateTime;

    // The braces fill the slots by position: id stays unset, then label, then time. Reordering the
    // members would break this.
    static ScriptsCompanion insert(QString label, QDateTime lastUpdateTime) {
        return {{}, std::move(label), std::move(lastUpdateTime)};
    }

    bool operator==(const ScriptsCompanion&) const = default;
    OSTRUNE_RECORD(ScriptsCompanion);
    static constexpr const TableSpec& table = schema::scripts;
    static constexpr bool isCompanion = true;
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(id), OSTRUNE_FIELD(label), OSTRUNE_FIELD(lastUpdateTime)};
    }
};

}  // namespace ostrune
