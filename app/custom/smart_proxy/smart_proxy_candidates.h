#pragma once

// Candidates of the smart proxy engine: from the current profile's groups, from another
// profile's configuration, from a saved target; the nodes of one probe pass, the order of
// failover targets and the merge of sample lists.

#include <QList>
#include <QString>
#include <optional>

#include "custom/smart_proxy/smart_proxy_models.h"
#include "models/beginner_proxy_target.h"
#include "models/group.h"
#include "models/json_fwd.h"

namespace ostrune {

// Whether a member is one of the core's built-in outbounds rather than a node: by its type
// when known (Direct, Reject, RejectDrop, Pass, Compatible, any letter case), else by its name
// (DIRECT, REJECT, REJECT-DROP, PASS, COMPATIBLE). Traffic sent there leaves unproxied or not
// at all, so such a member is never a candidate.
bool isBuiltInOutbound(const QString& name, const QString& type = QString());

// For each group in order and each member in order, the members whose country can be inferred
// from "<group> <member>" and, with a filter, whose code equals it upper-cased. A node in two
// groups gives two candidates; nested groups count, built-in outbounds do not.
QList<SmartProxyCandidate> buildSmartProxyCandidates(const std::optional<QString>& countryCode,
                                                     const QList<Group>& groups,
                                                     const QString& profileId);

// The same from a configuration map as the core hands it back ("proxy-groups" with "name" and
// "proxies"), without a filter. Any shape gives candidates or none; nothing throws.
QList<SmartProxyCandidate> buildSmartProxyCandidatesFromConfigMap(
    const Json& config, const QString& profileId,
    const std::optional<QString>& providerName = std::nullopt);

// The candidate of a saved target: its own code upper-cased, else the code of its names; none
// without a code. The profile is the target's own when set, else profileId (an integer text
// normalised, any other text as it is).
std::optional<SmartProxyCandidate> candidateFromTarget(const QString& profileId,
                                                       const BeginnerProxyTarget& target);

// current, then the candidates of its country (exact code) in order, each once, at most 3.
QList<SmartProxyCandidate> selectSmartProxyProbeCandidates(
    const QList<SmartProxyCandidate>& candidates, const SmartProxyCandidate& current);

// The targets with a profile, those of the country first, each part in the given order.
QList<BeginnerProxyTarget> orderFailoverTargets(const QString& countryCode,
                                                const QList<BeginnerProxyTarget>& targets);

// Each probe once (a later copy replaces an earlier one in its place), oldest first; equal
// times keep the order of first appearance.
QList<SmartProxyProbeSample> mergeSmartProxySamples(const QList<SmartProxyProbeSample>& samples);

}  // namespace ostrune
