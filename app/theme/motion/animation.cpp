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

void Animation::notifyListeners() {
    // Ids, not entries: a listener may remove entries while we walk.
    std::vector<ListenerId> ids;
    for (const auto& e : _listeners) {
        if (e.value)
            ids.push_back(e.id);
    }
    const auto alive = _alive;
    for (ListenerId id : ids) {
        if (!*alive)
            return;
        auto it = std::find_if(_listeners.begin(), _listeners.end(),
                               [id](const Entry& e) { return e.id == id; });
        if (it == _listeners.end())
            continue;
        auto fn = it->value;
        fn();
    }
}

void Animation::notifyStatusListeners(AnimationStatus status) {
    std::vector<ListenerId> ids;
    for (const auto& e : _listeners) {
        if (e.status)
            ids.push_back(e.id);
    }
    const auto alive = _alive;
    for (ListenerId id : ids) {
        if (!*alive)
            return;
        auto it = std::find_if(_listeners.begin(), _listeners.end(),
                               [id](const Entry& e) { return e.id == id; });
        if (it == _listeners.end())
            continue;
        auto fn = it->status;
        fn(status);
    }
}

CurvedAnimation::CurvedAnimation(Animation& parent, CurvePtr curve, CurvePtr reverseCurve)
    : _parent(parent), _curve(std::move(curve)), _reverseCurve(std::move(reverseCurve)) {
    updateCurveDirection(_parent.status());
    _valueListener = _parent.addListener([this] { notifyListeners(); });
    _statusListener = _parent.addStatusListener([this](AnimationStatus s) {
        updateCurveDirection(s);
        notifyStatusListeners(s);
    });
}

CurvedAnimation::~CurvedAnimation() {
    _parent.removeListener(_valueListener);
    _parent.removeListener(_statusListener);
}

void CurvedAnimation::updateCurveDirection(AnimationStatus status) {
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
