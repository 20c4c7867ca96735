#pragma once

// What the beginner sheets list and in which order: which names and types are real nodes,
// which delays stay, the groups of the manual tab, the countries of the automatic tab and the
// rows of the lane node sheet. Delays are read in one pass by the rule of delayProvider.

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "custom/smart_proxy/smart_proxy_models.h"
#include "models/beginner_proxy_target.h"
#include "models/group.h"
#include "models/proxy_compute.h"

namespace ostrune::beginner {

// Automation groups subscriptions add ("自动选择", "url-test", ...), trimmed, any case.
bool isSubscriptionAutomationGroupName(const QString& name);
// Information pseudo-nodes (quota, expiry, website) and empty names.
bool isSubscriptionMetadataProxyName(const QString& name);
// URLTest, Fallback, LoadBalance and Relay, any case; Selector is not one.
bool isProxyTypeGroup(const QString& type);
bool isBeginnerProxyVisible(const Proxy& proxy);
// Absent and 0 (under test) stay; below 0 and above 500 go.
bool keepsByDelay(std::optional<qint64> delay);
// Groups a beginner picks a node in; when none pass the strict pass, every group shown with
// members.
QList<Group> manualGroupsForBeginnerPicker(const QList<Group>& groups);

// The latency delayProvider would give, for many members at once: nested groups resolved,
// read under the innermost group's URL, else the caller's, else the setting's.
class DelayLookup {
public:
    DelayLookup(QList<Group> groups, QMap<QString, QString> selected, DelayMap delays,
                QString settingUrl);
    std::optional<qint64> delayOf(const QString& proxyName,
                                  const std::optional<QString>& testUrl) const;

private:
    QList<Group> _groups;
    QMap<QString, QString> _selected;
    DelayMap _delays;
    QString _settingUrl;
    QSet<QString> _groupNames;
    // Length, first and last character of the group names, folded into bits: most members are
    // told apart from every group without hashing their name.
    std::array<quint64, 16> _groupNameShapes{};
    static std::size_t nameShape(const QString& name);
    // The table of the caller's URL asked last: the members of a group share it.
    mutable std::optional<std::optional<QString>> _lastTestUrl;
    mutable const QMap<QString, std::optional<qint64>>* _lastTable = nullptr;
};

struct ManualProxyItem {
    Proxy node;
    std::optional<qint64> delay;
    bool operator==(const ManualProxyItem&) const = default;
};

struct ManualGroupSection {
    Group group;
    // Never empty.
    QList<ManualProxyItem> items;
    bool operator==(const ManualGroupSection&) const = default;
};

struct ManualSections {
    QList<ManualGroupSection> sections;
    // Rows shown, and visible members before the delay rule.
    qsizetype shown = 0;
    qsizetype total = 0;
    bool operator==(const ManualSections&) const = default;
};

using MemberDelay = std::function<std::optional<qint64>(const Group&, const Proxy&)>;

struct ManualCounts {
    qsizetype shown = 0;
    qsizetype total = 0;
};

// The picker groups' visible members that pass the delay rule, handed to
// keep(group, member, delay) group by group without copying them; counted as ManualSections.
template <typename Keep>
ManualCounts forEachManualMember(const QList<Group>& pickerGroups, const MemberDelay& delay,
                                 Keep&& keep) {
    ManualCounts counts;
    for (const Group& group : pickerGroups) {
        for (const Proxy& member : group.all) {
            if (!isBeginnerProxyVisible(member))
                continue;
            ++counts.total;
            const std::optional<qint64> d = delay(group, member);
            if (!keepsByDelay(d))
                continue;
            ++counts.shown;
            keep(group, member, d);
        }
    }
    return counts;
}

// The picker groups' visible members that pass the delay rule, group by group.
ManualSections manualSectionsForGroups(const QList<Group>& pickerGroups, const MemberDelay& delay);
// Every visible member as a manual target of profileId, delays ignored.
QList<BeginnerProxyTarget> manualTargetsForGroups(const QList<Group>& pickerGroups,
                                                  std::optional<qint64> profileId);

// The target a manual row stores: the mode's backups stay (a new main node must not drop them).
// profileId none for the current profile.
BeginnerProxyTarget manualChoice(const QString& groupName, const QString& proxyName,
                                 std::optional<qint64> profileId,
                                 const std::optional<BeginnerProxyTarget>& current);
// Whether the row of profile p is the mode's target.
bool isManualRowSelected(const std::optional<BeginnerProxyTarget>& target,
                         std::optional<qint64> currentProfileId, std::optional<qint64> p,
                         const QString& groupName, const QString& proxyName);

struct CountryEntry {
    SmartProxyCandidate candidate;
    qsizetype count = 0;
    std::optional<qint64> delay;
    bool operator==(const CountryEntry&) const = default;
};

// Untested ranks last, under test next, then measured delays.
qint64 delayRank(std::optional<qint64> delay);
// One entry per country, by code: each keeps its best-ranked member (the earlier on a tie) and
// counts every member that stays; built-in outbounds are no members.
QList<CountryEntry> autoCountryEntries(const QList<Group>& groups, const QString& profileIdText,
                                       const MemberDelay& delay);
// Locking a country keeps the node chosen by hand when it is of that country; a node of
// another country is replaced by the entry's candidate of the current profile. Backups stay.
BeginnerProxyTarget lockCountryTarget(const BeginnerProxyTarget& current,
                                      const CountryEntry& entry);

struct LaneRow {
    SmartProxyCandidate candidate;
    std::optional<qint64> delay;
    bool operator==(const LaneRow&) const = default;
};

// Measured first by delay, then under test or failed, then untested; stable otherwise.
QList<LaneRow> sortLaneRows(QList<LaneRow> rows);

}  // namespace ostrune::beginner
