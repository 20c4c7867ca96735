#pragma once

#include "common/async.h"
#include "rx/notifier.h"

namespace ostrune {

// The start toggle, the run time and traffic ticks, the mode cycle, the tray speed title and the
// update check.
class CommonAction : public rx::Notifier<Unit> {
public:
    Unit build() override { return {}; }

    // Switches the proxy the other way; the switch is started, not waited for.
    void updateStart();
    // Starts the change to the mode after the stored one, rule -> global -> direct -> rule.
    void updateMode();
};

extern const rx::NotifierProvider<CommonAction> commonActionProvider;

}  // namespace ostrune
