/*
 * Drives a CurvedAnimation through a parent whose value and status the tests set by hand. The
 * direction in which a run starts picks the curve, and that choice holds until the run ends at
 * dismissed or completed. The second test covers how changes are passed on to listeners.
 */
#include <gtest/gtest.h>

#include <QList>

#include "theme/motion/animation.h"
#include "theme/motion/curves.h"

using namespace ostrune;

namespace {

// A parent the test moves by hand.
class ManualAnimation final : public Animation {
public:
    double value() const override { return _value; }
    AnimationStatus status() const override { return _status; }
    // Value listeners hear first, while status() still gives the old status; status listeners
    // follow, and only if the status changed.
    void set(double value, AnimationStatus status) {
        _value = value;
        notifyListeners();
        if (status != _status) {
            _status = status;
            notifyStatusListeners(status);
        }
    }

private:
    double _value = 0;
    AnimationStatus _status = AnimationStatus::dismissed;
};

TEST(CurvedAnimation, UsesTheReverseCurveOnlyForRunsThatStartBackwards) {
    ManualAnimation parent;
    const CurvedAnimation curved(parent, Curves::easeIn(), Curves::easeOut());
    const double in = Curves::easeIn()->transform(0.5);
    const double out = Curves::easeOut()->transform(0.5);

    parent.set(0.5, AnimationStatus::forward);
    EXPECT_DOUBLE_EQ(curved.value(), in);
    // Turned round midway: still the forward curve, so the value does not jump.
    parent.set(0.5, AnimationStatus::reverse);
    EXPECT_DOUBLE_EQ(curved.value(), in);
    // Ends the first run, so the next one chooses its curve afresh.
    parent.set(0.0, AnimationStatus::dismissed);

    parent.set(1.0, AnimationStatus::completed);
    // This run starts from the completed end, so the same 0.5 now goes through the reverse curve.
    parent.set(0.5, AnimationStatus::reverse);
    EXPECT_DOUBLE_EQ(curved.value(), out);
    EXPECT_EQ(curved.status(), AnimationStatus::reverse);
}

TEST(CurvedAnimation, PassesParentChangesOnAndLetsListenersLeave) {
    ManualAnimation parent;
    CurvedAnimation curved(parent, Curves::linear());
    int values = 0;
    QList<AnimationStatus> statuses;
    // Declared before the first listener because that lambda captures it by reference; the real id
    // is filled in before any notification.
    Animation::ListenerId second = 0;
    curved.addListener([&] {
        ++values;
        curved.removeListener(second);  // removing a later listener mid-notification
    });
    second = curved.addListener([&] { values += 100; });
    curved.addStatusListener([&](AnimationStatus s) { statuses << s; });
    parent.set(0.3, AnimationStatus::forward);
    parent.set(1.0, AnimationStatus::completed);
    // One count for each of the two changes; a single call of the removed listener would have
    // added 100.
    EXPECT_EQ(values, 2);
    EXPECT_EQ(statuses,
              (QList<AnimationStatus>{AnimationStatus::forward, AnimationStatus::completed}));
}

}  // namespace
