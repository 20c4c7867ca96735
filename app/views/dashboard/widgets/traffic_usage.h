#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

#include "models/profile.h"
#include "models/traffic.h"
#include "views/dashboard/dashboard_cards.h"

namespace ostrune {

class DonutChart;
class TooltipText;
class TrafficLegend;

// The traffic since the core started, split into upload and download, and one line about the
// current subscription's quota. A tap opens the details sheet.
class TrafficUsage final : public DashboardCard {
    Q_OBJECT
public:
    explicit TrafficUsage(QWidget* parent = nullptr);

    // The quota line of a profile: what remains of the total, or that the subscription gave
    // no figures.
    static QString _buildSubscriptionSummary(const std::optional<Profile>& profile);

    DonutChart* donut() const { return _donut; }
    TrafficLegend* legend() const { return _legend; }
    QWidget* uploadRow() const { return _upRow; }
    QWidget* downloadRow() const { return _downRow; }
    TooltipText* summary() const { return _summary; }

protected:
    void restyle() override;

private:
    // An arrow in the direction's colour, the number and, at the right end, its unit.
    QWidget* _buildTrafficDataItem(const QString& objectName);
    void showTotals(const Traffic& traffic);
    void setDataItem(QWidget* row, double bytes, const QColor& colour, const QString& icon);

    DonutChart* _donut;
    TrafficLegend* _legend;
    QWidget* _upRow;
    QWidget* _downRow;
    TooltipText* _summary;
    Traffic _traffic;
};

// The two swatches and labels beside the donut; drawn only where the wider label plus 24 fits.
class TrafficLegend final : public QWidget {
    Q_OBJECT
public:
    explicit TrafficLegend(QWidget* parent = nullptr);
    void setColours(const QColor& up, const QColor& down);
    // Whether the labels fit the width given now.
    bool isShown() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _up;
    QColor _down;
};

// Opens the details sheet of the traffic: local totals and the upstream quota. Completes when
// it is closed.
QCoro::Task<> showTrafficUsageDetails(QWidget* context);

// The sheet's dates: yyyy-MM-dd of the expiry, or the long-term text for 0 and for an expiry
// no date can hold (past 9999-12-31).
QString trafficExpireText(qint64 expire, const QObject* context);
// upload + download without overflow.
qint64 trafficUsed(const SubscriptionInfo& info);

}  // namespace ostrune
