#pragma once

#include <QObject>
#include <QPointer>
#include <limits>
#include <memory>
#include <optional>

#include "common/scheduler.h"
#include "theme/motion/animation.h"
#include "theme/motion/curves.h"
#include "theme/motion/simulation.h"

class QWidget;

namespace ostrune {

class FrameClock;

// A value between lowerBound and upperBound that runs over time on the frame clock of its
// widget's window, and nowhere else. It is a child of the widget: when the widget goes, the
// controller goes too, silently. Reports each new value and each new status both to Animation
// listeners and as signals.
class AnimationController final : public QObject, public Animation {
    Q_OBJECT
public:
    static constexpr double kUnbounded = std::numeric_limits<double>::infinity();

    AnimationController(QWidget* widget, Duration duration,
                        std::optional<Duration> reverseDuration = {},
                        std::optional<double> value = {}, double lowerBound = 0.0,
                        double upperBound = 1.0);
    // Without bounds, for simulations that may go anywhere.
    static AnimationController* unbounded(QWidget* widget, double value = 0.0);
    ~AnimationController() override;

    double value() const override { return _value; }
    AnimationStatus status() const override { return _status; }
    // Stops any run; the status follows the value (dismissed at the lower bound, completed at
    // the upper, else the last direction).
    void setValue(double value);

    double lowerBound() const { return _lowerBound; }
    double upperBound() const { return _upperBound; }
    Duration duration() const { return _duration; }
    void setDuration(Duration duration) { _duration = duration; }
    std::optional<Duration> reverseDuration() const { return _reverseDuration; }
    void setReverseDuration(std::optional<Duration> d) { _reverseDuration = d; }

    bool isAnimating() const { return _simulation != nullptr; }
    // Units per second of the running simulation at the last frame; 0 when not animating.
    double velocity() const;

    // Runs to the upper bound (from `from` when given) over the remaining share of duration.
    void forward(std::optional<double> from = {});
    // Runs to the lower bound over the remaining share of the reverse duration (or duration).
    void reverse(std::optional<double> from = {});
    // Runs forwards to target over duration (default: the remaining share of the duration).
    void animateTo(double target, std::optional<Duration> duration = {},
                   CurvePtr curve = Curves::linear());
    // Runs from lower to upper bound without end; with reverse, back and forth.
    void repeat(bool reverse = false, std::optional<Duration> period = {});
    // Follows the simulation from now until it is done.
    void animateWith(std::shared_ptr<const Simulation> simulation);
    // Ends the run where it is, without a status change.
    void stop();

signals:
    void valueChanged(double value);
    void statusChanged(ostrune::AnimationStatus status);

private:
    friend class FrameClock;
    enum class Direction { forward, reverse };

    void animateToInternal(double target, std::optional<Duration> duration, CurvePtr curve);
    void startSimulation(std::shared_ptr<const Simulation> simulation);
    void tick(qint64 frameMs);
    void stopTicking();
    void setDirection(Direction direction);
    void changed();
    void checkStatusChanged();
    double clamp(double v) const;

    QPointer<QWidget> _widget;
    FrameClock* _clock = nullptr;
    Duration _duration;
    std::optional<Duration> _reverseDuration;
    double _lowerBound;
    double _upperBound;
    double _value = 0.0;
    AnimationStatus _status = AnimationStatus::dismissed;
    AnimationStatus _lastReportedStatus = AnimationStatus::dismissed;
    Direction _direction = Direction::forward;
    std::shared_ptr<const Simulation> _simulation;
    qint64 _startMs = 0;
    double _lastElapsedSeconds = 0.0;
};

}  // namespace ostrune
