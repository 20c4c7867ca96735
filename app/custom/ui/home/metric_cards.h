#pragma once

// The beginner home's three read-only cards in its own look: speed with a line of the last
// samples, the detected country, and the remaining quota or the local traffic.

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/network_detection_state.h"
#include "models/subscription_info.h"
#include "models/traffic.h"
#include "widgets/chart/point.h"

namespace ostrune {

namespace rx {
class Container;
}

class LineChart;
class OstruneLine;
class OstruneGlyph;
class OstrunePanel;
class CommonCircleLoading;

class OstruneNetworkSpeedCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kChartMs = 560;
    // Only the newest 28 samples are drawn, after the two fixed points.
    static constexpr int kKeptSamples = 28;

    explicit OstruneNetworkSpeedCard(rx::Container& container, QWidget* parent = nullptr);

    static QList<Point> points(const QList<Traffic>& samples);
    static int cardHeight();

    LineChart* chart() const { return _chart; }
    OstruneLine* speedLine() const { return _speed; }

private:
    void present(const QList<Traffic>& samples);

    OstrunePanel* _panel;
    OstruneLine* _speed;
    LineChart* _chart;
};

// What the country card shows for a state of the check.
struct DetectionCardView {
    QString title;
    QString status;
    bool hasInfo = false;
    // The loading indicator instead of the glyph.
    bool spinner = false;
    bool operator==(const DetectionCardView&) const = default;

    static DetectionCardView of(const NetworkDetectionState& state);
};

class OstruneNetworkDetectionCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 92;

    explicit OstruneNetworkDetectionCard(rx::Container& container, QWidget* parent = nullptr);

    const DetectionCardView& view() const { return _view; }
    OstruneLine* titleLine() const { return _title; }
    OstruneLine* statusLine() const { return _status; }
    QWidget* badge() const;

private:
    class Badge;
    void present(const NetworkDetectionState& state);

    DetectionCardView _view;
    Badge* _badge;
    OstruneLine* _title;
    OstruneLine* _status;
};

// What the traffic card shows for a subscription and the local totals.
struct TrafficCardView {
    QString title;
    QString figure;
    QString bottom;
    bool hasQuota = false;
    // remaining / total within 0..1; 0 without a quota.
    double progress = 0;
    bool operator==(const TrafficCardView&) const = default;

    static TrafficCardView of(const std::optional<SubscriptionInfo>& info, const Traffic& total);
};

class OstruneTrafficUsageCard final : public QWidget {
    Q_OBJECT
public:
    // onTap none: the card takes no taps.
    OstruneTrafficUsageCard(rx::Container& container, std::function<void()> onTap,
                            QWidget* parent = nullptr);

    static int cardHeight();
    const TrafficCardView& view() const { return _view; }
    OstrunePanel* panel() const { return _panel; }
    QWidget* bar() const;

private:
    class Bar;
    void present();

    rx::Container& _container;
    TrafficCardView _view;
    OstrunePanel* _panel;
    OstruneLine* _title;
    OstruneLine* _figure;
    OstruneLine* _bottom;
    Bar* _bar;
};

}  // namespace ostrune
