#include "database/row_mapping.h"

#include <chrono>
#include <stdexcept>

#include "database/database_error.h"
#include "enum/enum_ext.h"

namespace ostrune {

ProfilesCompanion ProfilesCompanionExt::toCompanion(const Profile& profile,
                                                    std::optional<qint64> order) {
    ProfilesCompanion companion;
    companion.id = profile.id;
    companion.label = profile.label;
    companion.currentGroupName = profile.currentGroupName;
    companion.url = profile.url;
    companion.lastUpdateDate = profile.lastUpdateDate;
    companion.overwriteType = profile.overwriteType;
    companion.scriptId = profile.scriptId;
    // Whole milliseconds, truncated toward zero.
    companion.autoUpdateDurationMillis =
        static_cast<qint64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::microseconds(profile.autoUpdateDuration))
                                .count());
    companion.subscriptionInfo = profile.subscriptionInfo;
    companion.autoUpdate = profile.autoUpdate;
    companion.selectedMap = profile.selectedMap;
    companion.unfoldSet = profile.unfoldSet;
    companion.order = order ? order : profile.order;
    return companion;
}

Profile RawProfileExt::toProfile(const RawProfile& row) {
    Profile profile;
    profile.id = row.id;
    profile.label = row.label;
    profile.currentGroupName = row.currentGroupName;
    profile.url = row.url;
    profile.lastUpdateDate = row.lastUpdateDate;
    profile.autoUpdateDuration = std::chrono::milliseconds(row.autoUpdateDurationMillis);
    profile.subscriptionInfo = row.subscriptionInfo;
    profile.autoUpdate = row.autoUpdate;
    profile.selectedMap = row.selectedMap;
    profile.unfoldSet = row.unfoldSet;
    profile.overwriteType = row.overwriteType;
    profile.scriptId = row.scriptId;
    profile.order = row.order;
    return profile;
}

ScriptsCompanion ScriptsCompanionExt::toCompanion(const Script& script) {
    ScriptsCompanion companion;
    companion.id = script.id;
    companion.label = script.label;
    companion.lastUpdateTime = script.lastUpdateTime;
    return companion;
}

Script RawScriptExt::toScript(const RawScript& row) {
    return Script{row.id, row.label, row.lastUpdateTime};
}

RulesCompanion RulesCompanionExt::toCompanion(const Rule& rule) {
    RulesCompanion companion;
    companion.id = rule.id;
    companion.ruleAction = rule.ruleAction;
    companion.content = rule.content;
    companion.ruleTarget = rule.ruleTarget;
    companion.ruleProvider = rule.ruleProvider;
    companion.subRule = rule.subRule;
    companion.noResolve = rule.noResolve;
    companion.src = rule.src;
    return companion;
}

Rule RawRuleExt::toRule(const RawRule& row, std::optional<QString> order) {
    Rule rule;
    rule.id = row.id;
    rule.ruleAction = row.ruleAction;
    rule.content = row.content;
    rule.ruleTarget = row.ruleTarget;
    rule.ruleProvider = row.ruleProvider;
    rule.subRule = row.subRule;
    rule.noResolve = row.noResolve;
    rule.src = row.src;
    rule.order = std::move(order);
    return rule;
}

ProfileRuleLinksCompanion ProfileRuleLinksCompanionExt::toCompanion(const ProfileRuleLink& link,
                                                                    std::optional<QString> order) {
    ProfileRuleLinksCompanion companion;
    companion.id = ProfileRuleLinkExt::key(link);
    companion.profileId = link.profileId;
    companion.ruleId = link.ruleId;
    companion.scene = link.scene;
    companion.order = order ? order : link.order;
    return companion;
}

ProfileRuleLink RawProfileRuleLinkExt::toLink(const RawProfileRuleLink& row) {
    return ProfileRuleLink{row.profileId, row.ruleId, row.scene, row.order};
}

ProxyGroupsCompanion ProxyGroupsCompanionExt::toCompanion(const ProxyGroup& group,
                                                          std::optional<qint64> profileId,
                                                          std::optional<QString> order) {
    ProxyGroupsCompanion companion;
    companion.id = group.id;
    companion.profileId = group.profileId ? group.profileId : profileId;
    companion.name = group.name;
    companion.type = value(group.type);
    companion.proxies = group.proxies;
    companion.use = group.use;
    companion.url = group.url;
    companion.interval = group.interval;
    companion.timeout = group.timeout;
    companion.maxFailedTimes = group.maxFailedTimes;
    companion.lazy = group.lazy;
    companion.disableUDP = group.disableUDP;
    companion.filter = group.filter;
    companion.excludeFilter = group.excludeFilter;
    companion.excludeType = group.excludeType;
    companion.expectedStatus = group.expectedStatus;
    companion.includeAll = group.includeAll;
    companion.includeAllProxies = group.includeAllProxies;
    companion.includeAllProviders = group.includeAllProviders;
    companion.hidden = group.hidden;
    companion.icon = group.icon;
    companion.order = order ? order : group.order;
    return companion;
}

ProxyGroup RawProxyGroupExt::toProxyGroup(const RawProxyGroup& row) {
    ProxyGroup group;
    group.profileId = row.profileId;
    group.id = row.id;
    group.name = row.name;
    group.type = parseGroupType(row.type);
    group.proxies = row.proxies;
    group.use = row.use;
    group.interval = row.interval;
    group.lazy = row.lazy;
    group.disableUDP = row.disableUDP;
    group.url = row.url;
    group.timeout = row.timeout;
    group.maxFailedTimes = row.maxFailedTimes;
    group.filter = row.filter;
    group.excludeFilter = row.excludeFilter;
    group.excludeType = row.excludeType;
    group.expectedStatus = row.expectedStatus;
    group.includeAll = row.includeAll;
    group.includeAllProxies = row.includeAllProxies;
    group.includeAllProviders = row.includeAllProviders;
    group.hidden = row.hidden;
    group.icon = row.icon;
    group.order = row.order;
    return group;
}

RulesCompanion parseStoredRule(const QString& text, qint64 id) {
    try {
        return RulesCompanionExt::toCompanion(Rule::parse(text, id));
    } catch (const std::invalid_argument& error) {
        throw DatabaseError(QStringLiteral("Rule %1 cannot be converted: %2")
                                .arg(id)
                                .arg(QString::fromUtf8(error.what())));
    }
}

}  // namespace ostrune
