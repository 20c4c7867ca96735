#include "custom/beginner/picker_rules.h"

#include <algorithm>

#include "common/string_extension.h"
#include "custom/smart_proxy/smart_proxy_candidates.h"
#include "custom/smart_proxy/smart_proxy_country.h"
#include "enum/enum_ext.h"

namespace ostrune::beginner {

namespace {

const QList<QString>& pickerMetadataWords() {
    static const QList<QString> words = {
        QStringLiteral("剩余流量"),    QStringLiteral("流量剩余"), QStringLiteral("距离下次"),
        QStringLiteral("重置"),        QStringLiteral("套餐到期"), QStringLiteral("到期"),
        QStringLiteral("邮箱"),        QStringLiteral("官网"),     QStringLiteral("traffic reset"),
        QStringLiteral("expire date"), QStringLiteral("gb |"),     QStringLiteral("流量"),
        QStringLiteral("订阅"),        QStringLiteral("不要泄露"), QStringLiteral("感谢您选择")};
    return words;
}

std::optional<QString> pickerCountryOf(const QString& groupName, const QString& proxyName) {
    return inferSmartProxyCountryCode(groupName + QLatin1Char(' ') + proxyName);
}

// Both name rules on the name trimmed and lower-cased once: lists hold thousands of nodes.

bool pickerAutomationLowered(const QString& t) {
    return t == QStringLiteral("自动选择") || t == QStringLiteral("故障转移") ||
           t == QStringLiteral("auto") || t == QStringLiteral("urltest") ||
           t == QStringLiteral("fallback") || t.contains(QStringLiteral("auto select")) ||
           t.contains(QStringLiteral("url-test"));
}

bool pickerMetadataLowered(const QString& t) {
    if (t.isEmpty())
        return true;
    return std::any_of(pickerMetadataWords().begin(), pickerMetadataWords().end(),
                       [&t](const QString& word) { return t.contains(word); });
}

}  // namespace

bool isSubscriptionAutomationGroupName(const QString& name) {
    return pickerAutomationLowered(name.trimmed().toLower());
}

bool isSubscriptionMetadataProxyName(const QString& name) {
    return pickerMetadataLowered(name.trimmed().toLower());
}

bool isProxyTypeGroup(const QString& type) {
    const QString t = type.toLower();
    return t == QStringLiteral("urltest") || t == QStringLiteral("fallback") ||
           t == QStringLiteral("loadbalance") || t == QStringLiteral("relay");
}

bool isBeginnerProxyVisible(const Proxy& proxy) {
    if (isProxyTypeGroup(proxy.type))
        return false;
    const QString t = proxy.name.trimmed().toLower();
    return !pickerAutomationLowered(t) && !pickerMetadataLowered(t);
}

bool keepsByDelay(std::optional<qint64> delay) {
    return !delay || *delay == 0 || (*delay > 0 && *delay <= 500);
}

QList<Group> manualGroupsForBeginnerPicker(const QList<Group>& groups) {
    QList<Group> strict;
    QList<Group> loose;
    for (const Group& group : groups) {
        if (group.hidden.value_or(false) || group.all.isEmpty())
            continue;
        loose.append(group);
        if (!GroupTypeExtension::isComputedSelected(group.type) &&
            !isSubscriptionAutomationGroupName(group.name))
            strict.append(group);
    }
    return strict.isEmpty() ? loose : strict;
}

DelayLookup::DelayLookup(QList<Group> groups, QMap<QString, QString> selected, DelayMap delays,
                         QString settingUrl)
    : _groups(std::move(groups)),
      _selected(std::move(selected)),
      _delays(std::move(delays)),
      _settingUrl(std::move(settingUrl)) {
    for (const Group& group : _groups)
        _groupNames.insert(group.name);
}

std::optional<qint64> DelayLookup::delayOf(const QString& proxyName,
                                           const std::optional<QString>& testUrl) const {
    const QString baseUrl = StringNullExt::takeFirstValid(testUrl, {_settingUrl});
    QString name = proxyName;
    std::optional<QString> innerUrl;
    // Most members are plain nodes: only group names need the walk.
    if (_groupNames.contains(proxyName)) {
        const SelectedProxyState resolved =
            computeRealSelectedProxyState(proxyName, _groups, _selected);
        name = resolved.proxyName;
        innerUrl = resolved.testUrl;
    }
    const QString url = StringNullExt::takeFirstValid(innerUrl, {baseUrl});
    const auto byName = _delays.constFind(url);
    if (byName == _delays.cend())
        return std::nullopt;
    const auto delay = byName->constFind(name);
    if (delay == byName->cend())
        return std::nullopt;
    return *delay;
}

ManualSections manualSectionsForGroups(const QList<Group>& pickerGroups, const MemberDelay& delay) {
    ManualSections out;
    for (const Group& group : pickerGroups) {
        ManualGroupSection section{group, {}};
        for (const Proxy& member : group.all) {
            if (!isBeginnerProxyVisible(member))
                continue;
            ++out.total;
            const std::optional<qint64> d = delay(group, member);
            if (!keepsByDelay(d))
                continue;
            section.items.append(ManualProxyItem{member, d});
        }
        out.shown += section.items.size();
        if (!section.items.isEmpty())
            out.sections.append(std::move(section));
    }
    return out;
}

QList<BeginnerProxyTarget> manualTargetsForGroups(const QList<Group>& pickerGroups,
                                                  std::optional<qint64> profileId) {
    QList<BeginnerProxyTarget> targets;
    for (const Group& group : pickerGroups) {
        for (const Proxy& member : group.all) {
            if (!isBeginnerProxyVisible(member))
                continue;
            targets.append(BeginnerProxyTarget{.groupName = group.name,
                                               .proxyName = member.name,
                                               .type = BeginnerProxyTargetType::manual,
                                               .countryCode = std::nullopt,
                                               .profileId = profileId,
                                               .failoverTargets = {}});
        }
    }
    return targets;
}

BeginnerProxyTarget manualChoice(const QString& groupName, const QString& proxyName,
                                 std::optional<qint64> profileId,
                                 const std::optional<BeginnerProxyTarget>& current) {
    return BeginnerProxyTarget{
        .groupName = groupName,
        .proxyName = proxyName,
        .type = BeginnerProxyTargetType::manual,
        .countryCode = pickerCountryOf(groupName, proxyName),
        .profileId = profileId,
        .failoverTargets = current ? current->failoverTargets : QList<BeginnerProxyTarget>()};
}

bool isManualRowSelected(const std::optional<BeginnerProxyTarget>& target,
                         std::optional<qint64> currentProfileId, std::optional<qint64> p,
                         const QString& groupName, const QString& proxyName) {
    if (!target)
        return false;
    const std::optional<qint64> owner = target->profileId ? target->profileId : currentProfileId;
    return owner == p && target->groupName == groupName && target->proxyName == proxyName;
}

qint64 delayRank(std::optional<qint64> delay) {
    if (!delay)
        return 100000;
    if (*delay == 0)
        return 99999;
    return *delay;
}

QList<CountryEntry> autoCountryEntries(const QList<Group>& groups, const QString& profileIdText,
                                       const MemberDelay& delay) {
    QMap<QString, CountryEntry> byCode;
    for (const Group& group : groups) {
        for (const Proxy& member : group.all) {
            if (isBuiltInOutbound(member.name, member.type))
                continue;
            const std::optional<QString> code = pickerCountryOf(group.name, member.name);
            if (!code)
                continue;
            const std::optional<qint64> d = delay(group, member);
            if (!keepsByDelay(d))
                continue;
            const SmartProxyCandidate candidate{.profileId = profileIdText,
                                                .groupName = group.name,
                                                .proxyName = member.name,
                                                .countryCode = *code,
                                                .providerName = std::nullopt};
            auto found = byCode.find(*code);
            if (found == byCode.end()) {
                byCode.insert(*code, CountryEntry{candidate, 1, d});
                continue;
            }
            ++found->count;
            if (delayRank(d) < delayRank(found->delay)) {
                found->candidate = candidate;
                found->delay = d;
            }
        }
    }
    // QMap keeps its keys in ascending text order.
    return byCode.values();
}

BeginnerProxyTarget lockCountryTarget(const BeginnerProxyTarget& current,
                                      const CountryEntry& entry) {
    BeginnerProxyTarget next = current;
    next.type = BeginnerProxyTargetType::autoCountry;
    next.countryCode = entry.candidate.countryCode;
    // The probe controller judges the node by its bare name, else by the stored code.
    std::optional<QString> nodeCountry = inferSmartProxyCountryCode(current.proxyName);
    if (!nodeCountry)
        nodeCountry = current.countryCode;
    if (!nodeCountry || nodeCountry->trimmed().toUpper() != entry.candidate.countryCode.toUpper()) {
        next.groupName = entry.candidate.groupName;
        next.proxyName = entry.candidate.proxyName;
        next.profileId = std::nullopt;
    }
    return next;
}

QList<LaneRow> sortLaneRows(QList<LaneRow> rows) {
    const auto laneClass = [](std::optional<qint64> d) { return !d ? 2 : (*d > 0 ? 0 : 1); };
    std::stable_sort(rows.begin(), rows.end(), [&](const LaneRow& a, const LaneRow& b) {
        const int ca = laneClass(a.delay);
        const int cb = laneClass(b.delay);
        if (ca != cb)
            return ca < cb;
        return ca == 0 && *a.delay < *b.delay;
    });
    return rows;
}

}  // namespace ostrune::beginner
