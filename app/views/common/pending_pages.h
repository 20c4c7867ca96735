#pragma once

// Pages that other screens will bring, stood in for by their frame with an empty body. Each
// entry goes once its screen exists.

#include <QMap>
#include <functional>

class QWidget;

namespace ostrune {

enum class PendingPage {
    hotkeys,
    // The bodies the advanced configuration frames itself.
    networkBody,
    dnsBody,
    onDemand,
    addedRules,
};

// The builders by entry: a page for most, a bare body for the two that get their frame here.
const QMap<PendingPage, std::function<QWidget*()>>& pendingPages();

// The entry's widget; a missing entry fails.
QWidget* buildPendingPage(PendingPage page);

}  // namespace ostrune
