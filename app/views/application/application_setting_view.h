#pragma once

#include <QList>
#include <QWidget>

namespace ostrune {

// The nine switches of the application's own behaviour, in order.
QList<QWidget*> applicationSettingItems();

class ApplicationSettingView final : public QWidget {
    Q_OBJECT
public:
    explicit ApplicationSettingView(QWidget* parent = nullptr);
};

}  // namespace ostrune
