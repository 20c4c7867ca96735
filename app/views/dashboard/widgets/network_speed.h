#pragma once

#include <QList>

#include "models/traffic.h"
#include "views/dashboard/dashboard_cards.h"
#include "widgets/chart/point.h"

namespace ostrune {

class LineChart;
class TooltipText;

// The last traffic samples as a line, with the newest sample's speed in the header.
class NetworkSpeed final : public DashboardCard {
    Q_OBJECT
public:
    explicit NetworkSpeed(QWidget* parent = nullptr);

    // (0, 0), (1, 0), then (i + 2, up + down) of every sample, oldest first.
    static QList<Point> _getPoints(const QList<Traffic>& traffics);
    // The newest sample, or a zero sample.
    static Traffic _getLastTraffic(const QList<Traffic>& traffics);

    LineChart* chart() const { return _chart; }
    TooltipText* speedLabel() const { return _speed; }

protected:
    void restyle() override;

private:
    void present(const QList<Traffic>& traffics);

    LineChart* _chart;
    TooltipText* _speed;
};

}  // namespace ostrune
