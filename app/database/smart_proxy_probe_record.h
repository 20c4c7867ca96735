#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <tuple>

#include "database/row_json.h"
#include "database/schema.h"
#include "database/sql_value.h"
#include "models/json_fwd.h"
#include "models/record.h"

namespace ostrune {

// A row of "smart_proxy_probe_records": one probe of a node. The database numbers the rows.
struct SmartProxyProbeRecord {
    qint64 id = 0;
    QString profileId;
    QString groupName;
    QString proxyName;
    QString countryCode;
    std::optional<QString> providerName;
    QString eventType;
    std::optional<QString> testUrl;
    std::optional<qint64> delayMs;
    bool success = false;
    std::optional<QString> failureReason;
    QDateTime createdAt;

    bool operator==(const SmartProxyProbeRecord&) const = default;
    OSTRUNE_RECORD(SmartProxyProbeRecord);
    static constexpr const TableSpec& table = schema::smartProxyProbeRecords;
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(id),
                          OSTRUNE_FIELD(profileId),
                          OSTRUNE_FIELD(groupName),
                          OSTRUNE_FIELD(proxyName),
                          OSTRUNE_FIELD(countryCode),
                          OSTRUNE_FIELD(providerName),
                          OSTRUNE_FIELD(eventType),
                          OSTRUNE_FIELD(testUrl),
                          OSTRUNE_FIELD(delayMs),
                          OSTRUNE_FIELD(success),
                          OSTRUNE_FIELD(failureReason),
                          OSTRUNE_FIELD(createdAt).codec<RowJson<QDateTime>>()};
    }
    Json toJson() const;
    static SmartProxyProbeRecord fromJson(const Json& json);
};

// Never carries an id: the database gives the next number.
struct SmartProxyProbeRecordsCompanion {
    Value<qint64> id;
    Value<QString> profileId;
    Value<QString> groupName;
    Value<QString> proxyName;
    Value<QString> countryCode;
    Value<QString> providerName;
    Value<QString> eventType;
    Value<QString> testUrl;
    Value<qint64> delayMs;
    Value<bool> success;
    Value<QString> failureReason;
    Value<QDateTime> createdAt;

    static SmartProxyProbeRecordsCompanion insert(QString profileId, QString groupName,
                                                  QString proxyName, QString countryCode,
                                                  QString eventType, bool success,
                                                  QDateTime createdAt) {
        SmartProxyProbeRecordsCompanion companion;
        companion.profileId = std::move(profileId);
        companion.groupName = std::move(groupName);
        companion.proxyName = std::move(proxyName);
        companion.countryCode = std::move(countryCode);
        companion.eventType = std::move(eventType);
        companion.success = success;
        companion.createdAt = std::move(createdAt);
        return companion;
    }

    bool operator==(const SmartProxyProbeRecordsCompanion&) const = default;
    OSTRUNE_RECORD(SmartProxyProbeRecordsCompanion);
    static constexpr const TableSpec& table = schema::smartProxyProbeRecords;
    static constexpr bool isCompanion = true;
    static constexpr auto fields() {
        return std::tuple{
            OSTRUNE_FIELD(id),        OSTRUNE_FIELD(profileId),     OSTRUNE_FIELD(groupName),
            OSTRUNE_FIELD(proxyName), OSTRUNE_FIELD(countryCode),   OSTRUNE_FIELD(providerName),
            OSTRUNE_FIELD(eventType), OSTRUNE_FIELD(testUrl),       OSTRUNE_FIELD(delayMs),
            OSTRUNE_FIELD(success),   OSTRUNE_FIELD(failureReason), OSTRUNE_FIELD(createdAt)};
    }
};

}  // namespace ostrune
