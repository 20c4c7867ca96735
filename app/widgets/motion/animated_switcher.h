#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "common/scheduler.h"
#include "theme/motion/curve.h"
#include "widgets/motion/snapshot_transform_host.h"

class QStackedLayout;

namespace ostrune {

class AnimationController;
class CurvedAnimation;

// Shows one child at a time. The caller names each child's identity with a key: a child under
// the key already shown takes its place at once; under another key the new child animates in
// while the old one animates out below it and is removed when its animation is done. Children
// are stacked on the alignment, each at its size hint within the switcher.
class AnimatedSwitcher : public QWidget {
    Q_OBJECT
public:
    ~AnimatedSwitcher() override;

    // Takes the child (nullptr: show nothing). The first child shows without motion.
    void setChild(QWidget* child, const QString& key);
    QWidget* currentChild() const;
    QString currentKey() const;
    // Children on their way out, bottom-most first.
    QList<QWidget*> outgoingChildren() const;
    SnapshotTransformHost* hostOf(const QWidget* child) const;

protected:
    AnimatedSwitcher(Duration duration, CurvePtr curveIn, CurvePtr curveOut,
                     Qt::Alignment alignment, QWidget* parent);

    // The look of a child at eased value t of its animation: 1 at rest, 0 gone.
    virtual SnapshotTransform transitionAt(double t) const = 0;
    // With an exit of its own, a leaving child stops its entry where it is and runs a separate
    // exit forward instead of running its entry backwards.
    virtual bool hasOwnExit() const { return false; }
    // The look of a leaving child whose entry stopped at t, at exit progress e (0 to 1).
    virtual SnapshotTransform exitAt(double t, double e) const;

private:
    struct Entry;
    void addEntry(QWidget* child, const QString& key, bool animate);
    void startExit(Entry& entry);
    void applyTransition(Entry& entry);
    void scheduleRemoval(Entry* entry);

    Duration _duration;
    CurvePtr _curveIn;
    CurvePtr _curveOut;
    Qt::Alignment _alignment;
    QStackedLayout* _stack;
    // Bottom to top; the last one is current unless the switcher shows nothing.
    std::vector<std::unique_ptr<Entry>> _entries;
    bool _hasCurrent = false;
};

}  // namespace ostrune
