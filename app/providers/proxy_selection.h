#pragma once

// Which proxy the user chose in a group, which member the group uses, which node a (nested)
// group resolves to, the test URL that applies, and the latency shown for it.

#include <QString>
#include <optional>

#include "models/proxy.h"
#include "models/selected_proxy_state.h"
#include "rx/provider.h"

namespace ostrune {

// A latency to show: a node or group, and the caller's test URL if any.
struct DelayKey {
    QString proxyName;
    std::optional<QString> testUrl;

    bool operator==(const DelayKey&) const = default;
    QString toString() const;
    friend size_t qHash(const DelayKey& key, size_t seed) {
        return qHashMulti(seed, key.proxyName, key.testUrl.value_or(QString()),
                          key.testUrl.has_value());
    }
};

// The current profile's stored choice in the group.
extern const rx::ProviderFamily<QString, std::optional<QString>> proxyNameProvider;
// The member the group uses now; none when the core reports no such group.
extern const rx::ProviderFamily<QString, std::optional<QString>> selectedProxyNameProvider;
// The node the name finally resolves to, with the innermost group's test URL.
extern const rx::ProviderFamily<QString, SelectedProxyState> realSelectedProxyStateProvider;
// The given URL trimmed, else the setting trimmed, else "".
extern const rx::ProviderFamily<std::optional<QString>, QString> realTestUrlProvider;
// The latency of the resolved node under the group's test URL, else the caller's, else the
// setting's; none when untested.
extern const rx::ProviderFamily<DelayKey, std::optional<qint64>> delayProvider;
// "<type>(<resolved node or *>)" for a reported group, else the type.
extern const rx::ProviderFamily<Proxy, QString> proxyDescProvider;

}  // namespace ostrune
