/*
 * Builds the lists of nodes the smart proxy probes and fails over to, and merges probe samples.
 * Candidates come from loaded groups, from a raw configuration map or from a stored target, and in
 * each case one without a country code is dropped. Later steps work on that code:
 * selectSmartProxyProbeCandidates keeps to the current node's country, and orderFailoverTargets
 * puts the wanted country first. List order is kept wherever nothing else decides, so the order of
 * the input acts as a preference.
 */
#include "custom/smart_proxy/smart_proxy_candidates.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <vector>

#include "custom/smart_proxy/smart_proxy_country.h"
#include "models/record_json.h"

namespace ostrune {

namespace {

// The country look-up gets the group's name as well as the node's: group "HK" and node "01" are
// read as "HK 01".
QString joinedNames(const QString& groupName, const QString& proxyName) {
    QString text;
    text.reserve(groupName.size() + 1 + proxyName.size());
    text += groupName;
    text += QLatin1Char(' ');
    text += proxyName;
    return text;
}

// A target's own code upper-cased, else the code of its names; an empty code counts as none.
std::optional<QString> codeOfTarget(const BeginnerProxyTarget& target) {
    // A stored code wins and the names are then not looked at. Upper-casing lets "hk" match the
    // upper-cased code in orderFailoverTargets.
    if (target.countryCode && !target.countryCode->isEmpty())
        return target.countryCode->toUpper();
    return inferSmartProxyCountryCode(joinedNames(target.groupName, target.proxyName));
}

// The text form of a scalar of the configuration; none for null, lists and maps.
std::optional<QString> scalarText(const Json& value) {
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_number_integer() || value.is_number_unsigned() || value.is_number_float() ||
        value.is_boolean())
        return QString::fromStdString(value.dump());
    return std::nullopt;
}

}  // namespace

bool isBuiltInOutbound(const QString& name, const QString& type) {
    // A known type decides alone: a node named "DIRECT" whose type is "Vmess" is not built in.
    // Only without a type does the name count, and it must then match in exact case, while types
    // match in any case.
    if (!type.isEmpty()) {
        static const std::array<QLatin1String, 5> kTypes{
            QLatin1String("Direct"), QLatin1String("Reject"), QLatin1String("RejectDrop"),
            QLatin1String("Pass"), QLatin1String("Compatible")};
        return std::any_of(kTypes.begin(), kTypes.end(), [&](QLatin1String builtIn) {
            return type.compare(builtIn, Qt::CaseInsensitive) == 0;
        });
    }
    static const std::array<QLatin1String, 5> kNames{
        QLatin1String("DIRECT"), QLatin1String("REJECT"), QLatin1String("REJECT-DROP"),
        QLatin1String("PASS"), QLatin1String("COMPATIBLE")};
    return std::any_of(kNames.begin(), kNames.end(),
                       [&](QLatin1String builtIn) { return name == builtIn; });
}

QList<SmartProxyCandidate> buildSmartProxyCandidates(const std::optional<QString>& countryCode,
                                                     const QList<Group>& groups,
                                                     const QString& profileId) {
    // Only the caller's code is upper-cased, the inferred ones are compared as they come. Without
    // a code no country is filtered out.
    const std::optional<QString> filter =
        countryCode ? std::optional<QString>(countryCode->toUpper()) : std::nullopt;
    QList<SmartProxyCandidate> candidates;
    for (const Group& group : groups) {
        for (const Proxy& member : group.all) {
            if (isBuiltInOutbound(member.name, member.type))
                continue;
            std::optional<QString> code =
                inferSmartProxyCountryCode(joinedNames(group.name, member.name));
            // A member whose country is not recognised is dropped even when no filter is set.
            if (!code || (filter && *code != *filter))
                continue;
            candidates.append(
                SmartProxyCandidate{profileId, group.name, member.name, std::move(*code), {}});
        }
    }
    return candidates;
}

// Works on the raw map, so every level is checked for its shape and a bad group or entry is
// skipped while the rest still count. A node listed in two groups gives two candidates, one for
// each group name.
QList<SmartProxyCandidate> buildSmartProxyCandidatesFromConfigMap(
    const Json& config, const QString& profileId, const std::optional<QString>& providerName) {
    QList<SmartProxyCandidate> candidates;
    if (!config.is_object())
        return candidates;
    const auto groups = config.find("proxy-groups");
    if (groups == config.end() || !groups->is_array())
        return candidates;
    for (const Json& group : *groups) {
        if (!group.is_object())
            continue;
        const auto nameValue = group.find("name");
        const auto proxies = group.find("proxies");
        if (nameValue == group.end() || proxies == group.end() || !proxies->is_array())
            continue;
        const std::optional<QString> name = scalarText(*nameValue);
        if (!name)
            continue;
        for (const Json& entry : *proxies) {
            const std::optional<QString> node = scalarText(entry);
            // A map has no member types: the names decide.
            if (!node || isBuiltInOutbound(*node))
                continue;
            std::optional<QString> code = inferSmartProxyCountryCode(joinedNames(*name, *node));
            if (!code)
                continue;
            candidates.append(
                SmartProxyCandidate{profileId, *name, *node, std::move(*code), providerName});
        }
    }
    return candidates;
}

std::optional<SmartProxyCandidate> candidateFromTarget(const QString& profileId,
                                                       const BeginnerProxyTarget& target) {
    std::optional<QString> code = codeOfTarget(target);
    if (!code)
        return std::nullopt;
    QString profile;
    // The target's own profile wins over the caller's. An id that reads as an integer is written
    // back in plain form, so "007" becomes "7" and equals the text made from a numeric id. Other
    // text stays unchanged.
    if (target.profileId) {
        profile = QString::number(*target.profileId);
    } else {
        bool isInteger = false;
        const qint64 id = profileId.toLongLong(&isInteger);
        profile = isInteger ? QString::number(id) : profileId;
    }
    return SmartProxyCandidate{std::move(profile), target.groupName, target.proxyName,
                               std::move(*code), std::nullopt};
}

QList<SmartProxyCandidate> selectSmartProxyProbeCandidates(
    const QList<SmartProxyCandidate>& candidates, const SmartProxyCandidate& current) {
    // The limit includes the current node, which is first even when the candidates do not list it.
    // With current HK node a and candidates a, US b, HK c, d and e, the result is a, c, d: a is
    // already taken, b is of another country, and e comes after the list is full.
    constexpr qsizetype kMost = 3;
    QList<SmartProxyCandidate> taken{current};
    for (const SmartProxyCandidate& candidate : candidates) {
        if (taken.size() >= kMost)
            break;
        if (candidate.countryCode == current.countryCode && !taken.contains(candidate))
            taken.append(candidate);
    }
    return taken;
}

QList<BeginnerProxyTarget> orderFailoverTargets(const QString& countryCode,
                                                const QList<BeginnerProxyTarget>& targets) {
    const QString wanted = countryCode.toUpper();
    QList<BeginnerProxyTarget> same;
    QList<BeginnerProxyTarget> others;
    for (const BeginnerProxyTarget& target : targets) {
        // A target that names no profile is left out of the result altogether, not moved to the
        // end.
        if (!target.profileId)
            continue;
        // A target with no code never equals the wanted one, so it joins the others. For "hk" and
        // the targets US, HK1, one without code, HK2, the order becomes HK1, HK2, US, then the one
        // without code.
        if (codeOfTarget(target) == wanted)
            same.append(target);
        else
            others.append(target);
    }
    same.append(others);
    return same;
}

// Drops repeated samples by key and returns the rest by time, oldest first. Positions are sorted
// rather than samples, and the samples are copied only once, into the result.
QList<SmartProxyProbeSample> mergeSmartProxySamples(const QList<SmartProxyProbeSample>& samples) {
    // Each time read once: a local time's instant takes a time-zone look-up.
    struct Kept {
        qint64 ms;
        qsizetype index;
    };
    std::vector<Kept> kept;
    kept.reserve(static_cast<std::size_t>(samples.size()));
    QHash<beginner::SmartProxySampleKey, qsizetype> placeOf;
    placeOf.reserve(samples.size());
    for (qsizetype i = 0; i < samples.size(); ++i) {
        const SmartProxyProbeSample& sample = samples[i];
        beginner::SmartProxySampleKey key = beginner::sampleKey(sample);
        // Read before the key is moved into placeOf below.
        const qint64 ms = key.createdAtUs / 1000;
        const auto seen = placeOf.constFind(key);
        if (seen == placeOf.cend()) {
            // The insert has to come before push_back: the size at this point is the index the new
            // entry is about to get.
            placeOf.insert(std::move(key), static_cast<qsizetype>(kept.size()));
            kept.push_back({ms, i});
        } else {
            // A later copy replaces the earlier one in its place.
            kept[static_cast<std::size_t>(*seen)].index = i;
        }
    }
    // The key tells samples apart by microsecond, but the order goes by millisecond: 1500200 and
    // 1500900 µs are both 1500 ms. The stable sort leaves such samples in the order in which their
    // keys first appeared. A replaced copy needs no new time, since an equal key has the same one.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Kept& a, const Kept& b) { return a.ms < b.ms; });
    QList<SmartProxyProbeSample> merged;
    merged.reserve(static_cast<qsizetype>(kept.size()));
    for (const Kept& k : kept)
        merged.append(samples[k.index]);
    return merged;
}

}  // namespace ostrune
