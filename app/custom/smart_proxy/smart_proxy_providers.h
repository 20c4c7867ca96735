#pragma once

// The smart proxy engine's state: candidates of the current profile and of another profile,
// the scorer, the probe store and the probe repository.

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "custom/smart_proxy/smart_proxy_models.h"
#include "custom/smart_proxy/smart_proxy_probe_repository.h"
#include "custom/smart_proxy/smart_proxy_probe_store.h"
#include "custom/smart_proxy/smart_proxy_scorer.h"
#include "rx/async_provider.h"
#include "rx/notifier.h"
#include "rx/provider.h"

namespace ostrune {

// The candidates of the current profile's groups of the outbound mode, of one country or of
// all; empty without a current profile. A switch of the node in use alone recomputes nothing.
extern const rx::ProviderFamily<std::optional<QString>, QList<SmartProxyCandidate>>
    smartProxyCandidatesProvider;
// The candidates of another profile's configuration as the core reads it, labelled with the
// profile; empty without such a profile. Read again whenever the profile's record changes; the
// core's refusal is its error.
extern const rx::FutureProviderFamily<qint64, QList<SmartProxyCandidate>>
    smartProxyProfileCandidatesProvider;
extern const rx::Provider<SmartProxyScorer> smartProxyScorerProvider;
extern const rx::NotifierProvider<SmartProxyProbeStore> smartProxyProbeStoreProvider;
// Over the database of databaseProvider.
extern const rx::Provider<std::shared_ptr<SmartProxyProbeRepository>>
    smartProxyProbeRepositoryProvider;

}  // namespace ostrune
