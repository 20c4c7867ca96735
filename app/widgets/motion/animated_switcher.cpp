/*
 * Switches a widget's content by giving each child an entry with its own transform host and
 * controller, stacked in one layout. setChild() turns the current entry into a leaving one and
 * adds the new one on top; controller signals then lead to applyTransition(), which asks the
 * subclass for the look and hands it to the host. When a leaving entry's animation reports its
 * end, scheduleRemoval() puts the deletion off to a post-frame callback. The last entry is the
 * current one only while _hasCurrent is true, so check that flag before using _entries.back().
 */
#include "widgets/motion/animated_switcher.h"

#include <QPointer>
#include <QStackedLayout>
#include <algorithm>

#include "theme/motion/animation.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/frame_clock.h"

namespace ostrune {

struct AnimatedSwitcher::Entry {
    QString key;
    SnapshotTransformHost* host = nullptr;
    AnimationController* controller = nullptr;
    std::unique_ptr<CurvedAnimation> curved;
    // Stays null unless the subclass has an exit of its own; once set, applyTransition() takes the
    // look from exitAt().
    AnimationController* exit = nullptr;
    bool leaving = false;
    bool removalScheduled = false;

    ~Entry() {
        curved.reset();  // before its controller, which the host owns
        delete host;
    }
};

AnimatedSwitcher::AnimatedSwitcher(Duration duration, CurvePtr curveIn, CurvePtr curveOut,
                                   Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent),
      _duration(duration),
      _curveIn(std::move(curveIn)),
      _curveOut(std::move(curveOut)),
      _alignment(alignment),
      _stack(new QStackedLayout(this)) {
    _stack->setStackingMode(QStackedLayout::StackAll);
    _stack->setContentsMargins(0, 0, 0, 0);
}

// Defined where Entry is complete, as unique_ptr needs. The entries go before the QWidget base
// deletes its children, so each host is deleted by its entry.
AnimatedSwitcher::~AnimatedSwitcher() = default;

QWidget* AnimatedSwitcher::currentChild() const {
    return _hasCurrent ? _entries.back()->host->child() : nullptr;
}

QString AnimatedSwitcher::currentKey() const {
    return _hasCurrent ? _entries.back()->key : QString();
}

QList<QWidget*> AnimatedSwitcher::outgoingChildren() const {
    QList<QWidget*> children;
    for (const auto& entry : _entries) {
        if (entry->leaving)
            children << entry->host->child();
    }
    return children;
}

SnapshotTransformHost* AnimatedSwitcher::hostOf(const QWidget* child) const {
    for (const auto& entry : _entries) {
        if (entry->host->child() == child)
            return entry->host;
    }
    return nullptr;
}

void AnimatedSwitcher::setChild(QWidget* child, const QString& key) {
    // A key that is animating out does not count as shown: after setChild(nullptr), the same key
    // gets a fresh entry.
    if (_hasCurrent && child && _entries.back()->key == key) {
        _entries.back()->host->setChild(child, _alignment);
        return;
    }
    if (!_hasCurrent && !child)
        return;
    // Leaving entries count too, so a child set while an old one is still on its way out animates
    // in, whereas one set on an emptied switcher appears at rest.
    const bool first = _entries.empty();
    if (_hasCurrent)
        startExit(*_entries.back());
    _hasCurrent = false;
    if (child)
        addEntry(child, key, !first);
}

void AnimatedSwitcher::addEntry(QWidget* child, const QString& key, bool animate) {
    auto entry = std::make_unique<Entry>();
    Entry* e = entry.get();
    e->key = key;
    e->host = new SnapshotTransformHost(this);
    e->host->setChild(child, _alignment);
    e->controller = new AnimationController(e->host, _duration, _duration);
    e->curved = std::make_unique<CurvedAnimation>(*e->controller, _curveIn, _curveOut);
    connect(e->controller, &AnimationController::valueChanged, this,
            [this, e] { applyTransition(*e); });
    connect(e->controller, &AnimationController::statusChanged, this,
            [this, e](AnimationStatus status) {
                if (status == AnimationStatus::dismissed && e->leaving)
                    scheduleRemoval(e);
            });
    _stack->addWidget(e->host);
    _stack->setCurrentWidget(e->host);
    e->host->raise();
    _entries.push_back(std::move(entry));
    _hasCurrent = true;
    if (animate) {
        // The controller sends no valueChanged before its first tick, so the look at 0 is set by
        // hand; otherwise the child could be painted untransformed until then.
        applyTransition(*e);
        e->controller->forward();
    } else {
        // setValue() reports at once, and the connection above applies the resting look.
        e->controller->setValue(1.0);
    }
}

void AnimatedSwitcher::startExit(Entry& entry) {
    // Has to come before reverse(): an entry still at 0 has no way left to run and reports
    // dismissed within that call, and the handler schedules the removal only if leaving is set.
    entry.leaving = true;
    // Leaving content takes no clicks; what arrives is on top anyway.
    entry.host->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!hasOwnExit()) {
        entry.controller->reverse();
        return;
    }
    // The entry's value freezes here, say at 0.6, while the exit runs from 0 to 1 beside it.
    entry.controller->stop();
    Entry* e = &entry;
    e->exit = new AnimationController(e->host, _duration);
    connect(e->exit, &AnimationController::valueChanged, this, [this, e] { applyTransition(*e); });
    connect(e->exit, &AnimationController::statusChanged, this, [this, e](AnimationStatus status) {
        if (status == AnimationStatus::completed)
            scheduleRemoval(e);
    });
    e->exit->forward();
}

void AnimatedSwitcher::applyTransition(Entry& entry) {
    const double t = entry.curved->value();
    SnapshotTransform transform = entry.exit ? exitAt(t, entry.exit->value()) : transitionAt(t);
    // Overshooting curves may carry opacity past its range.
    transform.opacity = std::clamp(transform.opacity, 0.0, 1.0);
    entry.host->setSnapshotTransform(transform);
}

SnapshotTransform AnimatedSwitcher::exitAt(double t, double) const {
    return transitionAt(t);
}

void AnimatedSwitcher::scheduleRemoval(Entry* entry) {
    if (entry->removalScheduled)
        return;
    entry->removalScheduled = true;
    // Not from inside the controller's own report: at the end of the frame.
    FrameClock::of(this)->addPostFrameCallback([self = QPointer<AnimatedSwitcher>(this), entry] {
        if (!self)
            return;
        // The pointer is only compared, and removalScheduled keeps it to one callback per entry.
        // Erasing destroys the host together with its controllers.
        std::erase_if(self->_entries, [entry](const auto& e) { return e.get() == entry; });
        self->updateGeometry();
    });
}

}  // namespace ostrune
