#pragma once

// Pages that other screens will bring, stood in for by their frame with an empty body. Each
// entry goes once its screen exists.

#include <QMap>
#include <functional>

class QWidget;

namespace ostrune {

enum class PendingPage {
    addedRules,
};

// The builders by entry.
const QMap<PendingPage, std::function<QWidget*()>>& pendingPages();

// The entry's widget; a missing entry fails.
QWidget* buildPendingPage(PendingPage page);

}  // namespace ostrune
