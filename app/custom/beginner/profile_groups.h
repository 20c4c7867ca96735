#pragma once

// How the beginner sheets see another profile without loading it: its groups rebuilt from the
// configuration the core reads from its file, the last delay measured for one of its nodes,
// and the backup target a candidate of it becomes.

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "custom/smart_proxy/smart_proxy_models.h"
#include "enum/enum.h"
#include "models/beginner_proxy_target.h"
#include "models/group.h"
#include "models/json_fwd.h"
#include "rx/async_provider.h"
#include "rx/provider.h"

namespace ostrune {

namespace beginner {

// Absent, or a text the core's reader rejects: Selector.
GroupType parseGroupType(const std::optional<QString>& type);
// Any shape gives groups or none; nothing throws.
QList<Group> beginnerGroupsFromConfigMap(const Json& config);
// The store's entry for the node when it has a delay, else the table's under that URL.
std::optional<qint64> failoverRawDelayIn(
    const QMap<QString, std::optional<qint64>>& store,
    const QMap<QString, QMap<QString, std::optional<qint64>>>& table, qint64 profileId,
    const QString& proxyName, const QString& testUrl);
BeginnerProxyTarget targetForFailoverCandidate(const SmartProxyCandidate& candidate,
                                               qint64 profileId);

}  // namespace beginner

// One node of a profile under a test URL.
struct FailoverDelayQuery {
    qint64 profileId = 0;
    QString proxyName;
    QString testUrl;

    bool operator==(const FailoverDelayQuery&) const = default;
    QString toString() const;
    friend size_t qHash(const FailoverDelayQuery& query, size_t seed) {
        return qHashMulti(seed, query.profileId, query.proxyName, query.testUrl);
    }
};

// Another profile's groups as the core reads its file; read again whenever the profile's
// record changes (an updated subscription lists other nodes). Kept.
extern const rx::FutureProviderFamily<qint64, QList<Group>> beginnerProfileGroupsProvider;
// The failover store's entry for the node, else the loaded profile's delay of a node of that
// name under that URL; watches those two entries only.
extern const rx::ProviderFamily<FailoverDelayQuery, std::optional<qint64>> failoverRawDelayProvider;

}  // namespace ostrune
