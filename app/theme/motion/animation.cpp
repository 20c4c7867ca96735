/*
 * Keeps the listeners of an animation and calls them on a new value or status, even if they change
 * the list or delete the animation meanwhile. Both kinds of listener share one list and one run of
 * ids, so removeListener serves both. CurvedAnimation stores no value: it passes its parent's
 * notifications on and applies the curve when asked.
 */
#include "theme/motion/animation.h"

#include <algorithm>

namespace ostrune {

Animation::ListenerId Animation::addListener(std::function<void()> listener) {
    _listeners.push_back({_nextId, std::move(listener), {}});
    return _nextId++;
}

Animation::ListenerId Animation::addStatusListener(std::function<void(AnimationStatus)> listener) {
    _listeners.push_back({_nextId, {}, std::move(listener)});
    return _nextId++;
}

void Animation::removeListener(ListenerId id) {
    std::erase_if(_listeners, [id](const Entry& e) { return e.id == id; });
}

namespace {

// Walks ids, not entries: a listener may remove entries, or the animation itself, while we walk.
template <typename Entries, typename Member, typename... Args>
void notifyEach(Entries& entries, const std::shared_ptr<bool>& alive, Member member, Args... args) {
    // Taking the ids first means a listener added during the walk waits for the next notification,
    // and one removed before its turn is skipped.
    std::vector<decltype(entries.front().id)> ids;
    for (const auto& e : entries) {
        if (e.*member)
            ids.push_back(e.id);
    }
    for (auto id : ids) {
        // Must come before entries is touched: the list is a member of the animation and goes with
        // it.
        if (!*alive)
            return;
        auto it = std::find_if(entries.begin(), entries.end(),
                               [id](const auto& e) { return e.id == id; });
        if (it == entries.end())
            continue;
        // Called through a copy, because the listener may remove its own entry or make the vector
        // reallocate while it runs.
        auto fn = (*it).*member;
        fn(args...);
    }
}

}  // namespace

void Animation::notifyListeners() {
    // This local share keeps the flag readable after the animation is destroyed.
    const auto alive = _alive;
    notifyEach(_listeners, alive, &Entry::value);
}

void Animation::notifyStatusListeners(AnimationStatus status) {
    const auto alive = _alive;
    notifyEach(_listeners, alive, &Entry::status, status);
}

CurvedAnimation::CurvedAnimation(Animation& parent, CurvePtr curve, CurvePtr reverseCurve)
    : _parent(parent), _curve(std::move(curve)), _reverseCurve(std::move(reverseCurve)) {
    // Covers a parent that is already running, whose start will not be reported any more.
    updateCurveDirection(_parent.status());
    _valueListener = _parent.addListener([this] { notifyListeners(); });
    _statusListener = _parent.addStatusListener([this](AnimationStatus s) {
        // The direction is updated before the status is passed on, so a listener that reads
        // value() gets the right curve.
        updateCurveDirection(s);
        notifyStatusListeners(s);
    });
}

CurvedAnimation::~CurvedAnimation() {
    _parent.removeListener(_valueListener);
    _parent.removeListener(_statusListener);
}

void CurvedAnimation::updateCurveDirection(AnimationStatus status) {
    // Forward, then reverse midway, keeps forward; only reaching either end clears it, and the
    // next run records its own direction.
    if (status == AnimationStatus::dismissed || status == AnimationStatus::completed) {
        _curveDirection.reset();
    } else if (!_curveDirection) {
        _curveDirection = status;
    }
}

double CurvedAnimation::value() const {
    const double t = _parent.value();
    const bool forwardCurve =
        !_reverseCurve || _curveDirection.value_or(_parent.status()) != AnimationStatus::reverse;
    const CurvePtr& curve = forwardCurve ? _curve : _reverseCurve;
    return curve ? curve->transform(t) : t;
}

}  // namespace ostrune
