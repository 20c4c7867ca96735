#pragma once

// Latency tests of the proxies page: one member, or a list as one batch that ends by asking for
// the groups to be read and sorted again.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

#include "models/proxy.h"

namespace ostrune {

// Tests beyond this many wait for one of them to end before they go out.
inline constexpr int kDelayTestsInFlight = 100;

// Tests the node the member resolves to under the group's test URL. A member that resolves to
// no node is skipped; a failed or unreadable answer records -1.
QCoro::Task<> proxyDelayTest(Proxy proxy, std::optional<QString> testUrl);

// Tests every member, all marked running at once, at most kDelayTestsInFlight at a time, and
// advances the sort counter once when all have ended, whatever they answered.
QCoro::Task<> delayTest(QList<Proxy> proxies, std::optional<QString> testUrl);

}  // namespace ostrune
