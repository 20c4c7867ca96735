#pragma once

// The schema of "database.sqlite" at version 3: seven tables and six indexes, in the order they
// are created. Every statement that creates them is generated from these descriptions.

#include <QString>
#include <array>
#include <span>
#include <string>
#include <string_view>

namespace ostrune {

struct ColumnSpec {
    std::string_view name;   // SQL name, snake case
    std::string_view field;  // the field of rows and companions, camel case
    std::string_view type;   // "INTEGER" or "TEXT"
    bool nullable = false;
    // An insert must supply it. Set only for NOT NULL columns without a default.
    bool required = false;
    // Written through a converter (enumerations, JSON): left out of the write check.
    bool converted = false;
    // 0 and 1 only: gets CHECK ("<name>" IN (0, 1)).
    bool boolean = false;
    std::string_view defaultValue = {};  // SQL text after DEFAULT
    std::string_view constraint = {};    // text after the rest, e.g. a REFERENCES clause
};

struct TableSpec {
    std::string_view name;
    std::span<const ColumnSpec> columns;
    // Named in the closing PRIMARY KEY clause; empty when a column declares its own key.
    std::string_view primaryKey;
    // The column an upsert conflicts on.
    std::string_view conflictKey;
    std::string_view rowName;
    std::string_view companionName;

    int columnIndex(std::string_view column) const;
    bool operator==(const TableSpec& other) const { return name == other.name; }
};

struct IndexSpec {
    std::string_view name;
    std::string_view table;
    std::string_view sql;  // the exact statement that creates it
};

// The tables a statement writes or a query reads, one bit per table of the entity list.
using TableSet = unsigned;

namespace schema {

inline constexpr int version = 3;

namespace columns {

using C = ColumnSpec;

inline constexpr std::array profiles{
    C{"id", "id", "INTEGER"},
    C{"label", "label", "TEXT", false, true},
    C{"current_group_name", "currentGroupName", "TEXT", true},
    C{"url", "url", "TEXT", false, true},
    C{"last_update_date", "lastUpdateDate", "INTEGER", true},
    C{"overwrite_type", "overwriteType", "TEXT", false, true, true},
    C{"script_id", "scriptId", "INTEGER", true},
    C{"auto_update_duration_millis", "autoUpdateDurationMillis", "INTEGER", false, true},
    C{"subscription_info", "subscriptionInfo", "TEXT", true, false, true},
    C{"auto_update", "autoUpdate", "INTEGER", false, true, false, true},
    C{"selected_map", "selectedMap", "TEXT", false, true, true},
    C{"unfold_set", "unfoldSet", "TEXT", false, true, true},
    C{"order", "order", "INTEGER", true},
};

inline constexpr std::array scripts{
    C{"id", "id", "INTEGER"},
    C{"label", "label", "TEXT", false, true},
    C{"last_update_time", "lastUpdateTime", "INTEGER", false, true},
};

inline constexpr std::array rules{
    C{"id", "id", "INTEGER"},
    C{"rule_action", "ruleAction", "TEXT", false, true, true},
    C{"content", "content", "TEXT", true},
    C{"rule_target", "ruleTarget", "TEXT", true},
    C{"rule_provider", "ruleProvider", "TEXT", true},
    C{"sub_rule", "subRule", "TEXT", true},
    C{"no_resolve", "noResolve", "INTEGER", false, false, false, true, "0"},
    C{"src", "src", "INTEGER", false, false, false, true, "0"},
};

inline constexpr std::array profileRuleLinks{
    C{"id", "id", "TEXT", false, true},
    C{"profile_id",
      "profileId",
      "INTEGER",
      true,
      false,
      false,
      false,
      {},
      "REFERENCES profiles (id) ON DELETE CASCADE"},
    C{"rule_id",
      "ruleId",
      "INTEGER",
      false,
      true,
      false,
      false,
      {},
      "REFERENCES rules (id) ON DELETE CASCADE"},
    C{"scene", "scene", "TEXT", true, false, true},
    C{"order", "order", "TEXT", true},
};

inline constexpr std::array proxyGroups{
    C{"id", "id", "INTEGER"},
    C{"profile_id",
      "profileId",
      "INTEGER",
      true,
      false,
      false,
      false,
      {},
      "REFERENCES profiles (id) ON DELETE CASCADE"},
    C{"name", "name", "TEXT", false, true},
    C{"type", "type", "TEXT", false, true},
    C{"proxies", "proxies", "TEXT", true, false, true},
    C{"use", "use", "TEXT", true, false, true},
    C{"url", "url", "TEXT", true},
    C{"interval", "interval", "INTEGER", true},
    C{"timeout", "timeout", "INTEGER", true},
    C{"max_failed_times", "maxFailedTimes", "INTEGER", true},
    C{"lazy", "lazy", "INTEGER", true, false, false, true},
    C{"disable_u_d_p", "disableUDP", "INTEGER", true, false, false, true},
    C{"filter", "filter", "TEXT", true},
    C{"exclude_filter", "excludeFilter", "TEXT", true},
    C{"exclude_type", "excludeType", "TEXT", true},
    C{"expected_status", "expectedStatus", "TEXT", true},
    C{"include_all", "includeAll", "INTEGER", true, false, false, true},
    C{"include_all_proxies", "includeAllProxies", "INTEGER", true, false, false, true},
    C{"include_all_providers", "includeAllProviders", "INTEGER", true, false, false, true},
    C{"hidden", "hidden", "INTEGER", true, false, false, true},
    C{"icon", "icon", "TEXT", true},
    C{"order", "order", "TEXT", true},
    // Added to files that lack it when they open; always last.
    C{"extra", "extra", "TEXT", true},
};

inline constexpr std::array iconRecords{
    C{"url", "url", "TEXT", false, true},
    C{"last_accessed", "lastAccessed", "INTEGER", false, true},
};

inline constexpr std::array smartProxyProbeRecords{
    C{"id", "id", "INTEGER", false, false, false, false, {}, "PRIMARY KEY AUTOINCREMENT"},
    C{"profile_id", "profileId", "TEXT", false, true},
    C{"group_name", "groupName", "TEXT", false, true},
    C{"proxy_name", "proxyName", "TEXT", false, true},
    C{"country_code", "countryCode", "TEXT", false, true},
    C{"provider_name", "providerName", "TEXT", true},
    C{"event_type", "eventType", "TEXT", false, true},
    C{"test_url", "testUrl", "TEXT", true},
    C{"delay_ms", "delayMs", "INTEGER", true},
    C{"success", "success", "INTEGER", false, true, false, true},
    C{"failure_reason", "failureReason", "TEXT", true},
    C{"created_at", "createdAt", "INTEGER", false, true},
};

}  // namespace columns

inline constexpr TableSpec profiles{"profiles", columns::profiles, "id",
                                    "id",       "RawProfile",      "ProfilesCompanion"};
inline constexpr TableSpec scripts{"scripts", columns::scripts, "id",
                                   "id",      "RawScript",      "ScriptsCompanion"};
inline constexpr TableSpec rules{"rules", columns::rules, "id", "id", "RawRule", "RulesCompanion"};
inline constexpr TableSpec profileRuleLinks{
    "profile_rule_mapping", columns::profileRuleLinks,  "id", "id",
    "RawProfileRuleLink",   "ProfileRuleLinksCompanion"};
inline constexpr TableSpec proxyGroups{"proxy_groups",  columns::proxyGroups,  "id", "id",
                                       "RawProxyGroup", "ProxyGroupsCompanion"};
inline constexpr TableSpec iconRecords{"icon_records", columns::iconRecords,  "url", "url",
                                       "IconRecord",   "IconRecordsCompanion"};
inline constexpr TableSpec smartProxyProbeRecords{
    "smart_proxy_probe_records", columns::smartProxyProbeRecords,  {}, "id",
    "SmartProxyProbeRecord",     "SmartProxyProbeRecordsCompanion"};

inline constexpr IndexSpec idxRuleTarget{"idx_rule_target", "rules",
                                         "CREATE INDEX idx_rule_target ON rules (rule_target)"};
inline constexpr IndexSpec idxProfileSceneOrder{
    "idx_profile_scene_order", "profile_rule_mapping",
    R"(CREATE INDEX idx_profile_scene_order ON profile_rule_mapping (profile_id, scene, "order"))"};
inline constexpr IndexSpec idxProfileNameOrder{
    "idx_profile_name_order", "proxy_groups",
    R"(CREATE INDEX idx_profile_name_order ON proxy_groups (profile_id, name, "order"))"};
inline constexpr IndexSpec lastAccessedUrl{
    "last_accessed_url", "icon_records",
    "CREATE INDEX last_accessed_url ON icon_records (last_accessed, url)"};
inline constexpr IndexSpec idxProbeProfileCountryTime{
    "idx_probe_profile_country_time", "smart_proxy_probe_records",
    "CREATE INDEX idx_probe_profile_country_time ON smart_proxy_probe_records (profile_id, "
    "country_code, created_at)"};
inline constexpr IndexSpec idxProbeProfileProxyTime{
    "idx_probe_profile_proxy_time", "smart_proxy_probe_records",
    "CREATE INDEX idx_probe_profile_proxy_time ON smart_proxy_probe_records (profile_id, "
    "group_name, proxy_name, created_at)"};

// The entity list, in creation order.
inline constexpr std::array<const TableSpec*, 7> tables{&profiles,
                                                        &scripts,
                                                        &rules,
                                                        &profileRuleLinks,
                                                        &proxyGroups,
                                                        &iconRecords,
                                                        &smartProxyProbeRecords};
inline constexpr std::array<const IndexSpec*, 6> indexes{
    &idxRuleTarget,   &idxProfileSceneOrder,       &idxProfileNameOrder,
    &lastAccessedUrl, &idxProbeProfileCountryTime, &idxProbeProfileProxyTime};

constexpr TableSet tableBit(const TableSpec& table) {
    for (std::size_t i = 0; i < tables.size(); ++i)
        if (tables[i] == &table)
            return TableSet(1) << i;
    return 0;
}

// "CREATE TABLE IF NOT EXISTS "rules" (...)"; under another name when one is given (the rules
// table is rebuilt under a temporary name during the upgrade).
std::string createTableSql(const TableSpec& table, std::string_view asName = {});
// One column as CREATE TABLE and ADD COLUMN write it.
std::string columnDefinitionSql(const ColumnSpec& column);

const TableSpec* findTable(std::string_view name);

}  // namespace schema

}  // namespace ostrune
