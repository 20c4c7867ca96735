#pragma once

#include <QCoro/QCoroTask>

#include "enum/enum.h"
#include "views/dashboard/dashboard_cards.h"

namespace ostrune {

class MaterialSwitch;

// One setting within a switch's reach; a tap elsewhere opens the sheet of its related rows.
// The three cards differ only by their row of one table.
class QuickOptionCard : public DashboardCard {
    Q_OBJECT
public:
    MaterialSwitch* toggle() const { return _switch; }
    // Opens the card's sheet; completes when it is closed.
    QCoro::Task<> showOptionsSheet();

protected:
    QuickOptionCard(DashboardWidget widget, QWidget* parent);
    void restyle() override;

private:
    DashboardWidget _widget;
    MaterialSwitch* _switch;
};

// The TUN device of the core.
class TUNButton final : public QuickOptionCard {
    Q_OBJECT
public:
    explicit TUNButton(QWidget* parent = nullptr);
};

// The system proxy of the desktop.
class SystemProxyButton final : public QuickOptionCard {
    Q_OBJECT
public:
    explicit SystemProxyButton(QWidget* parent = nullptr);
};

// The VPN flag; the catalogue offers it on Android only.
class VpnButton final : public QuickOptionCard {
    Q_OBJECT
public:
    explicit VpnButton(QWidget* parent = nullptr);
};

}  // namespace ostrune
