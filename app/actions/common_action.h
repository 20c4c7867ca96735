#pragma once

#include <QCoro/QCoroTask>
#include <optional>

#include "common/async.h"
#include "models/ostrune_release.h"
#include "rx/notifier.h"

namespace ostrune {

// The start toggle, the run time and traffic ticks, the mode cycle, the tray speed title and the
// update check.
class CommonAction : public rx::Notifier<Unit> {
public:
    static constexpr const char* updateCheckFailedText = "Ostrune update check failed";

    Unit build() override { return {}; }

    // Switches the proxy the other way; the switch is started, not waited for.
    void updateStart();
    // Starts the change to the mode after the stored one, rule -> global -> direct -> rule.
    void updateMode();

    // Flips whether the tray title shows the speeds.
    void updateSpeedStatistics();
    // With the setting on, asks for a newer release and offers it. Never fails: any failure is
    // the one warning updateCheckFailedText.
    QCoro::Task<> autoCheckUpdate();
    // Offers the release: confirmed opens the release page, cancelled switches the check off.
    QCoro::Task<> checkUpdateResultHandle(std::optional<OstruneRelease> release);

    // The milliseconds since the proxy was switched on, on the monotonic clock; none while off.
    void updateRunTime();
    // Reads the latest sample and the totals from the core. While a read still waits, another
    // is not started: against a slow core they would pile up and arrive out of order.
    QCoro::Task<> updateTraffic();

    bool isTrafficReadInFlight() const { return _trafficInFlight; }

private:
    bool _trafficInFlight = false;
};

extern const rx::NotifierProvider<CommonAction> commonActionProvider;

}  // namespace ostrune
