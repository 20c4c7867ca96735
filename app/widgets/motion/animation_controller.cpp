/*
 * Moves a number over time by sampling a simulation on the frames of a window and reporting the
 * result. The run methods set a direction, end the previous run and pass a simulation to
 * startSimulation(), which attaches the controller to the window's FrameClock; the clock then
 * calls tick() until the simulation is done or stop() detaches the controller. Values go out
 * through changed() and statuses through checkStatusChanged(), the value first when a run ends.
 * Listeners may delete the controller, so tick(), setValue() and the two report methods check an
 * alive token before going on.
 */
#include "widgets/motion/animation_controller.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

#include "widgets/motion/frame_clock.h"

namespace ostrune {

namespace {

// From begin to end over a fixed time, through a curve.
class InterpolationSimulation final : public Simulation {
public:
    InterpolationSimulation(double begin, double end, double durationMs, CurvePtr curve)
        : _begin(begin), _end(end), _seconds(durationMs / 1000.0), _curve(std::move(curve)) {}

    double x(double time) const override {
        // Both ends are returned as given, past curve and rounding, so a finished run lands
        // exactly on its target and a later comparison with that target holds.
        const double t = std::clamp(time / _seconds, 0.0, 1.0);
        if (t == 0.0)
            return _begin;
        if (t == 1.0)
            return _end;
        return _begin + (_end - _begin) * (_curve ? _curve->transform(t) : t);
    }
    double dx(double time) const override {
        // Slope by central difference: the rise from h before to h after, divided by 2h. x()
        // clamps its time, so the samples may reach outside the run.
        const double h = tolerance().time;
        return (x(time + h) - x(time - h)) / (2 * h);
    }
    // Strictly greater: a 300 ms run sampled at exactly 0.3 s already gives the end value but
    // finishes on a later frame.
    bool isDone(double time) const override { return time > _seconds; }

private:
    double _begin, _end, _seconds;
    CurvePtr _curve;
};

// Lower to upper bound again and again; with reverse every second pass runs back. Tells the
// controller the direction of the pass it is in.
class RepeatingSimulation final : public Simulation {
public:
    // The current value becomes a head start in time: at 0.25 in a range of 0 to 1 with a 1000 ms
    // period, _initialT is 0.25 s and the first pass lasts 0.75 s. Equal bounds would divide by
    // zero, so they start at 0.
    RepeatingSimulation(double initial, double min, double max, bool reverse, double periodMs,
                        std::function<void(bool backwards)> onPass)
        : _min(min),
          _max(max),
          _reverse(reverse),
          _period(periodMs / 1000.0),
          _initialT(max == min ? 0.0 : (initial - min) / (max - min) * _period),
          _onPass(std::move(onPass)) {}

    double x(double time) const override {
        const double total = time + _initialT;
        // With reverse, a 1 s period and a total of 1.25 s, t is 0.25 and pass number 1 is odd, so
        // a range of 0 to 1 gives 1 - 0.25 = 0.75.
        const double t = std::fmod(total / _period, 1.0);
        const bool backwards = _reverse && static_cast<qint64>(total / _period) % 2 == 1;
        // Runs on each sample, not just at a turn. It can report a status, so x() may reach
        // listeners.
        _onPass(backwards);
        return backwards ? _max + (_min - _max) * t : _min + (_max - _min) * t;
    }
    double dx(double time) const override {
        const double total = time + _initialT;
        const bool backwards = _reverse && static_cast<qint64>(total / _period) % 2 == 1;
        return (backwards ? -1.0 : 1.0) * (_max - _min) / _period;
    }
    bool isDone(double) const override { return false; }

private:
    double _min, _max;
    bool _reverse;
    double _period;
    double _initialT;
    std::function<void(bool)> _onPass;
};

}  // namespace

AnimationController::AnimationController(QWidget* widget, Duration duration,
                                         std::optional<Duration> reverseDuration,
                                         std::optional<double> value, double lowerBound,
                                         double upperBound)
    : QObject(widget),
      _widget(widget),
      _duration(duration),
      _reverseDuration(reverseDuration),
      _lowerBound(lowerBound),
      _upperBound(upperBound) {
    _value = clamp(value.value_or(lowerBound));
    if (_value == _lowerBound) {
        _status = AnimationStatus::dismissed;
    } else if (_value == _upperBound) {
        _status = AnimationStatus::completed;
    } else {
        _status = AnimationStatus::forward;
    }
    // The starting status counts as reported, so listeners hear only of changes from it.
    _lastReportedStatus = _status;
}

AnimationController* AnimationController::unbounded(QWidget* widget, double value) {
    // With a duration of zero, animateTo() jumps to its target at once unless it is given a
    // duration.
    return new AnimationController(widget, Duration{0}, {}, value, -kUnbounded, kUnbounded);
}

AnimationController::~AnimationController() {
    // Silently: whoever listens is going away with us.
    if (_clock)
        _clock->detach(this);
}

double AnimationController::clamp(double v) const {
    return std::clamp(v, _lowerBound, _upperBound);
}

void AnimationController::setValue(double value) {
    stop();
    _value = clamp(value);
    if (_value == _lowerBound) {
        _status = AnimationStatus::dismissed;
    } else if (_value == _upperBound) {
        _status = AnimationStatus::completed;
    } else {
        _status =
            _direction == Direction::forward ? AnimationStatus::forward : AnimationStatus::reverse;
    }
    // A listener may delete this controller during changed(); after that only the local token may
    // be read, not a member.
    const auto alive = aliveToken();
    changed();
    if (*alive)
        checkStatusChanged();
}

double AnimationController::velocity() const {
    return _simulation ? _simulation->dx(_lastElapsedSeconds) : 0.0;
}

void AnimationController::forward(std::optional<double> from) {
    // Set before setValue(), which takes the status of a value between the bounds from the
    // direction.
    _direction = Direction::forward;
    if (from)
        setValue(*from);
    animateToInternal(_upperBound, {}, Curves::linear());
}

void AnimationController::reverse(std::optional<double> from) {
    _direction = Direction::reverse;
    if (from)
        setValue(*from);
    animateToInternal(_lowerBound, {}, Curves::linear());
}

void AnimationController::animateTo(double target, std::optional<Duration> duration,
                                    CurvePtr curve) {
    _direction = Direction::forward;
    animateToInternal(target, duration, std::move(curve));
}

void AnimationController::animateToInternal(double target, std::optional<Duration> duration,
                                            CurvePtr curve) {
    double ms = 0.0;
    if (!duration) {
        const double range = _upperBound - _lowerBound;
        // Keeps the pace when a run starts midway: from 0.25 to 1 with bounds 0 and 1 and 300 ms,
        // it takes 0.75 * 300 = 225 ms. Without finite bounds there is no share to work out, so
        // the full duration counts.
        const double remaining = std::isfinite(range) ? std::abs(target - _value) / range : 1.0;
        const Duration full =
            _direction == Direction::reverse && _reverseDuration ? *_reverseDuration : _duration;
        ms = static_cast<double>(full.count()) * remaining;
    } else if (target != _value) {
        ms = static_cast<double>(duration->count());
    }
    stop();
    // Nothing to run: jump to the target and report the end inside the caller's own call. The
    // status goes by direction, not by target, so animateTo() ends as completed even between the
    // bounds.
    if (ms <= 0.0) {
        const auto alive = aliveToken();
        if (_value != target) {
            _value = clamp(target);
            changed();
            if (!*alive)
                return;
        }
        _status = _direction == Direction::forward ? AnimationStatus::completed
                                                   : AnimationStatus::dismissed;
        checkStatusChanged();
        return;
    }
    startSimulation(
        std::make_shared<InterpolationSimulation>(_value, target, ms, std::move(curve)));
}

void AnimationController::repeat(bool reverse, std::optional<Duration> period) {
    const double ms = static_cast<double>(period.value_or(_duration).count());
    _direction = Direction::forward;
    stop();
    startSimulation(std::make_shared<RepeatingSimulation>(
        _value, _lowerBound, _upperBound, reverse, ms, [this](bool backwards) {
            setDirection(backwards ? Direction::reverse : Direction::forward);
        }));
}

void AnimationController::animateWith(std::shared_ptr<const Simulation> simulation) {
    _direction = Direction::forward;
    stop();
    startSimulation(std::move(simulation));
}

void AnimationController::stop() {
    _simulation.reset();
    stopTicking();
}

void AnimationController::startSimulation(std::shared_ptr<const Simulation> simulation) {
    if (!_widget)
        return;  // its widget is gone: nothing left to drive or to tell
    _clock = FrameClock::of(_widget);
    _simulation = std::move(simulation);
    _lastElapsedSeconds = 0.0;
    _startMs = _clock->now();
    // Set without changed(), so listeners hear of the run's first value on a tick, not here.
    _value = clamp(_simulation->x(0.0));
    _clock->attach(this);
    _status =
        _direction == Direction::forward ? AnimationStatus::forward : AnimationStatus::reverse;
    // Comes last, because a listener may start another run or delete the controller.
    checkStatusChanged();
}

void AnimationController::stopTicking() {
    if (_clock)
        _clock->detach(this);
    _clock = nullptr;
}

void AnimationController::tick(qint64 frameMs) {
    if (!_widget) {
        stop();
        return;
    }
    // The controller stays attached and its start time stands, so the run's time goes on: held
    // from 100 ms to 250 ms, it continues at 250 ms, not at 100.
    if (!tickersEnabled(_widget))
        return;
    const auto simulation = _simulation;  // a listener may start another run
    const auto alive = aliveToken();
    _lastElapsedSeconds = static_cast<double>(frameMs - _startMs) / 1000.0;
    _value = clamp(simulation->x(_lastElapsedSeconds));
    // Sampling a repeating simulation can report a status, and a listener may have deleted the
    // controller then.
    if (!*alive)
        return;
    if (simulation->isDone(_lastElapsedSeconds)) {
        _status = _direction == Direction::forward ? AnimationStatus::completed
                                                   : AnimationStatus::dismissed;
        // The run is over before listeners are told, so they see isAnimating() as false, and a run
        // they start is not stopped by this one.
        stop();
    }
    changed();
    if (*alive)
        checkStatusChanged();
}

void AnimationController::setDirection(Direction direction) {
    _direction = direction;
    _status = direction == Direction::forward ? AnimationStatus::forward : AnimationStatus::reverse;
    checkStatusChanged();
}

void AnimationController::changed() {
    const auto alive = aliveToken();
    notifyListeners();
    if (*alive)
        emit valueChanged(_value);
}

void AnimationController::checkStatusChanged() {
    if (_status == _lastReportedStatus)
        return;
    // Recorded before listeners are told, so a nested call does not report it twice. The local
    // copy gives the signal the same status the listeners got, even if one of them changed
    // _status.
    _lastReportedStatus = _status;
    const AnimationStatus status = _status;
    const auto alive = aliveToken();
    notifyStatusListeners(status);
    if (*alive)
        emit statusChanged(status);
}

}  // namespace ostrune
