#pragma once

#include "widgets/motion/animated_switcher.h"

namespace ostrune {

// Content switches: 300 ms each.
inline constexpr Duration kSwitchDuration{300};

// Fades the new child in (ease-out) and the old one out (ease-in), centred.
class FadeBox final : public AnimatedSwitcher {
    Q_OBJECT
public:
    explicit FadeBox(QWidget* parent = nullptr);

protected:
    SnapshotTransform transitionAt(double t) const override;
};

// Fades and grows the new child from 0.4 (ease-in-back, so it first dips below that); the old
// one shrinks away on ease-out-back. Stacked centre-right.
class FadeScaleBox final : public AnimatedSwitcher {
    Q_OBJECT
public:
    explicit FadeScaleBox(QWidget* parent = nullptr);

protected:
    SnapshotTransform transitionAt(double t) const override;
};

// Grows the new child from nothing, from 0.6 opacity, turning it the last fifth of a turn into
// place; all on ease-out-back in and ease-in-back out.
class FadeRotationScaleBox final : public AnimatedSwitcher {
    Q_OBJECT
public:
    explicit FadeRotationScaleBox(Qt::Alignment alignment = Qt::AlignCenter,
                                  QWidget* parent = nullptr);

protected:
    SnapshotTransform transitionAt(double t) const override;
};

// Fade-through on a transparent fill: the old child fades out over the first 35 % of its exit,
// the new one fades in over 35-100 % of its entry while growing from 0.92, on fast-out-slow-in.
// A leaving child runs an exit of its own; nothing runs backwards.
class FadeThroughBox final : public AnimatedSwitcher {
    Q_OBJECT
public:
    explicit FadeThroughBox(Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter,
                            QWidget* parent = nullptr);

    // The entering child at t of its entry, and the leaving one at e of its exit, for what paints
    // the same switch by hand.
    static SnapshotTransform enterTransform(double t);
    static SnapshotTransform exitTransform(double e);

protected:
    SnapshotTransform transitionAt(double t) const override;
    bool hasOwnExit() const override { return true; }
    SnapshotTransform exitAt(double t, double e) const override;
};

}  // namespace ostrune
