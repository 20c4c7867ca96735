#pragma once

#include <QWidget>

#include "common/async.h"

namespace ostrune {

// Appends 1000 numbered lines of random text to the log list, one by one.
void handleLogsTest();
// Asks, then clears all data and exits.
QCoro::Task<> handleClearData();
// Deletes the stored files no profile or script owns; a refusal shows in a dialog.
QCoro::Task<> handlePruneCache();

// The developer switch and a few tools for trying the interface and cleaning stored data.
class DeveloperView final : public QWidget {
    Q_OBJECT
public:
    explicit DeveloperView(QWidget* parent = nullptr);
};

}  // namespace ostrune
