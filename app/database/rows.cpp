/*
 * Defines the JSON codecs for date-times and enumerations, then the toJson and fromJson members of
 * the row records. The members hand over to the record runtime, which walks each field table and
 * uses these codecs where a field names one.
 */
#include <QDateTime>
#include <optional>

#include "database/icon_record.h"
#include "database/raw_profile.h"
#include "database/raw_profile_rule_link.h"
#include "database/raw_proxy_group.h"
#include "database/raw_rule.h"
#include "database/raw_script.h"
#include "database/smart_proxy_probe_record.h"
#include "models/record_json.h"

namespace ostrune {

template <>
struct RowJson<QDateTime> {
    static Json write(const QDateTime& value) {
        // An invalid date has no meaningful epoch value, so it is written as null.
        return value.isValid() ? Json(value.toMSecsSinceEpoch()) : Json(nullptr);
    }
    static QDateTime read(const Json& json) {
        // The number fixes the instant but carries no time zone; the result is in local time.
        return QDateTime::fromMSecsSinceEpoch(readJson<qint64>(json));
    }
};

template <>
struct RowJson<std::optional<QDateTime>> {
    static Json write(const std::optional<QDateTime>& value) {
        return value ? RowJson<QDateTime>::write(*value) : Json(nullptr);
    }
    static std::optional<QDateTime> read(const Json& json) {
        return RowJson<QDateTime>::read(json);
    }
};

template <Enumeration E>
struct RowJson<E> {
    static Json write(E value) { return enumName(value).toStdString(); }
    static E read(const Json& json) {
        const QString name = readJson<QString>(json);
        if (auto value = enumFromName<E>(name))
            return *value;
        // An unknown name fails with the enumeration's type in the message, not with a silent
        // default.
        throw JsonReadError(
            QStringLiteral("%1 has no value named '%2'").arg(enumTypeName<E>(), name));
    }
};

template <Enumeration E>
struct RowJson<std::optional<E>> {
    static Json write(const std::optional<E>& value) {
        return value ? RowJson<E>::write(*value) : Json(nullptr);
    }
    static std::optional<E> read(const Json& json) { return RowJson<E>::read(json); }
};

// The expansions must follow the specializations above, because recordToJson and recordFromJson
// instantiate the codecs and need them complete.
#define OSTRUNE_ROW_JSON(Row)             \
    Json Row::toJson() const {            \
        return recordToJson(*this);       \
    }                                     \
    Row Row::fromJson(const Json& json) { \
        return recordFromJson<Row>(json); \
    }

OSTRUNE_ROW_JSON(RawProfile)
OSTRUNE_ROW_JSON(RawScript)
OSTRUNE_ROW_JSON(RawRule)
OSTRUNE_ROW_JSON(RawProfileRuleLink)
OSTRUNE_ROW_JSON(RawProxyGroup)
OSTRUNE_ROW_JSON(IconRecord)
OSTRUNE_ROW_JSON(SmartProxyProbeRecord)

}  // namespace ostrune
