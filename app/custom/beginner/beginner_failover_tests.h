#pragma once

// Delays of backup nodes in other profiles, measured by loading that profile for the test.

#include <QMap>
#include <QString>
#include <optional>

#include "enum/enum_info.h"
#include "rx/notifier.h"

namespace ostrune {

// What a failover test did: refused while the home was busy; tested; the other profile could
// not be loaded (nothing tested); tested, but the profile before it did not come back.
OSTRUNE_ENUM(FailoverTestResult, refused, tested, unreadable, restoreFailed);

namespace beginner {
// The one key the store is written and read with: id, test URL and node, one per line.
QString failoverDelayKey(qint64 profileId, const QString& proxyName, const QString& testUrl);
}  // namespace beginner

// Key to delay (0 running, below 0 failed, above 0 ms). Entries are only added or replaced.
class FailoverDelayStore : public rx::Notifier<QMap<QString, std::optional<qint64>>> {
public:
    QMap<QString, std::optional<qint64>> build() override { return {}; }
    void setAll(const QMap<QString, std::optional<qint64>>& entries);
};

extern const rx::NotifierProvider<FailoverDelayStore> failoverDelayStoreProvider;

}  // namespace ostrune
