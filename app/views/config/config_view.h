#pragma once

#include <QList>
#include <QWidget>

#include "common/async.h"

namespace ostrune {

// The fourteen rows of the basic configuration in order, and the secret of an open control
// interface.
QList<QWidget*> generalItems();

// Copies the control interface's secret and says so; a store that fails shows its error.
QCoro::Task<> handleCopySecret();

// Shows the port dialog and waits until it closes.
QCoro::Task<> handleShowPortDialog();

// The basic configuration: the core's overrides, the test URL and the system DNS switch.
class ConfigView final : public QWidget {
    Q_OBJECT
public:
    explicit ConfigView(QWidget* parent = nullptr);
};

}  // namespace ostrune
