#pragma once

// Domain records to the companions that write their rows, and rows back to domain records.
// Every companion made here fills every column slot, so writing a record replaces its whole
// row and a null field writes NULL. The fields are copied by name through the field tables
// (database/stored_record.h); row_mapping.cpp spells out only what differs.

#include <QString>
#include <optional>

#include "database/raw_profile.h"
#include "database/raw_profile_rule_link.h"
#include "database/raw_proxy_group.h"
#include "database/raw_rule.h"
#include "database/raw_script.h"
#include "models/profile.h"
#include "models/profile_rule_link.h"
#include "models/proxy_group.h"
#include "models/rule.h"
#include "models/script.h"

namespace ostrune {

namespace ProfilesCompanionExt {
// order, when given, is stored in place of the profile's own.
ProfilesCompanion toCompanion(const Profile& profile, std::optional<qint64> order = std::nullopt);
// The profile as the table gives it back: the update date in whole seconds, the update interval
// in whole milliseconds. A delivery of an unchanged profile equals this, not the profile itself.
Profile asStored(Profile profile);
}  // namespace ProfilesCompanionExt

namespace RawProfileExt {
Profile toProfile(const RawProfile& row);
}  // namespace RawProfileExt

namespace ScriptsCompanionExt {
ScriptsCompanion toCompanion(const Script& script);
}  // namespace ScriptsCompanionExt

namespace RawScriptExt {
Script toScript(const RawScript& row);
}  // namespace RawScriptExt

namespace RulesCompanionExt {
RulesCompanion toCompanion(const Rule& rule);
}  // namespace RulesCompanionExt

namespace RawRuleExt {
// The rules table has no order: the rule takes the key of the link it was read through.
Rule toRule(const RawRule& row, std::optional<QString> order = std::nullopt);
}  // namespace RawRuleExt

namespace ProfileRuleLinksCompanionExt {
// The id is the link key; order, when given, is stored in place of the link's own.
ProfileRuleLinksCompanion toCompanion(const ProfileRuleLink& link,
                                      std::optional<QString> order = std::nullopt);
}  // namespace ProfileRuleLinksCompanionExt

namespace RawProfileRuleLinkExt {
// The id is dropped: the record derives its key again.
ProfileRuleLink toLink(const RawProfileRuleLink& row);
}  // namespace RawProfileRuleLinkExt

namespace ProxyGroupsCompanionExt {
// profileId serves only a group without one of its own; order, when given, replaces the
// group's own key. The type is stored as its wire text ("url-test").
ProxyGroupsCompanion toCompanion(const ProxyGroup& group,
                                 std::optional<qint64> profileId = std::nullopt,
                                 std::optional<QString> order = std::nullopt);
}  // namespace ProxyGroupsCompanionExt

namespace RawProxyGroupExt {
// The stored type is read leniently ("Select", "urltest"); a type no group has throws
// UnimplementedError.
ProxyGroup toProxyGroup(const RawProxyGroup& row);
}  // namespace RawProxyGroupExt

// A rule stored in the one-text form of version 1, parsed and kept under its id; throws
// DatabaseError when the text is not a rule.
RulesCompanion parseStoredRule(const QString& text, qint64 id);

}  // namespace ostrune
