#pragma once

// The proxy groups and providers of the running core: reloading the groups, recording delays,
// switching a group's proxy, refreshing a provider, and the current profile's unfolded groups
// and current group.

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

#include "common/async.h"
#include "models/delay.h"
#include "models/external_provider.h"
#include "rx/notifier.h"

namespace ostrune {

class ProxiesAction : public rx::Notifier<Unit> {
public:
    Unit build() override { return {}; }

    // Reloads the groups from the core, asking again 200 ms after an empty answer, three times
    // in all. Never fails: a failure is logged and leaves no groups.
    QCoro::Task<> updateGroups();
    // One reload 600 ms after the last of a burst of requests.
    void updateGroupsDebounce();
    void setDelay(const Delay& delay);
    // One write for the lot; nothing when none changes.
    void setDelays(const QList<Delay>& delays);

    // Selects proxyName in groupName on the core, then closes or resets the connections as the
    // setting says and asks for a new exit-IP check. Fails with the core's refusal.
    QCoro::Task<> changeProxy(QString groupName, QString proxyName);
    // Of the switches of one group asked for within 600 ms, the last one reaches the core
    // (each group debounces on its own); the groups are
    // then reloaded (debounced). A refusal shows as a toast and also reloads them, so the list
    // shows what the core really selected.
    void changeProxyDebounce(QString groupName, QString proxyName);

    // Asks the core to update the provider and re-reads it into the provider list. None on
    // success, else the core's refusal (or its silence); the list is then left as it was. The
    // provider's busy flag is on while it runs and off after every outcome.
    QCoro::Task<std::optional<QString>> updateProvider(ExternalProvider provider);

    // Stores the set as the current profile's unfolded groups; nothing without one.
    void updateCurrentUnfoldSet(QSet<QString> unfoldSet);
    // Stores the name as the current profile's current group when it differs.
    void updateCurrentGroupName(QString groupName);

private:
    static QCoro::Task<> runDebouncedChange(std::shared_ptr<ProxiesAction> self, QString groupName,
                                            QString proxyName);
};

extern const rx::NotifierProvider<ProxiesAction> proxiesActionProvider;

}  // namespace ostrune
