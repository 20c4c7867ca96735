#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

#include "enum/enum.h"

namespace ostrune {

class ListItem;

// What a restore brings back: the configuration files only, or all data.
class RestoreOptionsDialog final : public QWidget {
    Q_OBJECT
public:
    explicit RestoreOptionsDialog(QWidget* parent = nullptr);
    // restoreOnlyConfig, then restoreAllData.
    const QList<ListItem*>& rows() const { return _rows; }

private:
    QList<ListItem*> _rows;
};

// The choice, or none when the dialog was dismissed.
QCoro::Task<std::optional<RestoreOption>> showRestoreOptionsDialog();

}  // namespace ostrune
