#pragma once

#include <QString>

#include "models/network_detection_state.h"
#include "views/dashboard/dashboard_cards.h"

namespace ostrune {

class FadeThroughBox;

// The country and address of the public exit: loading, found, or a red "Timeout".
class NetworkDetectionCard final : public DashboardCard {
    Q_OBJECT
public:
    explicit NetworkDetectionCard(QWidget* parent = nullptr);

    // Exactly two letters A-Z (after upper-casing) become their flag; anything else is
    // returned as given.
    static QString _countryCodeToEmoji(const QString& countryCode);

    FadeThroughBox* valueBox() const { return _value; }
    QWidget* flagSlot() const { return _flagSlot; }
    QWidget* infoButton() const { return _info; }

protected:
    void restyle() override;

private:
    void present(const NetworkDetectionState& state);

    QWidget* _flagSlot;
    QWidget* _info;
    FadeThroughBox* _value;
    NetworkDetectionState _state;
};

}  // namespace ostrune
