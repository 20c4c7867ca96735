#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>
#include <functional>
#include <vector>

namespace ostrune {

class AnimationController;

// The untyped part of ScrollToEndBox: watching the list for user scrolls and running to its end.
class ScrollToEndBoxBase : public QWidget {
    Q_OBJECT
public:
    static constexpr int kToEndMs = 200;

    // The box holds child (the list view) and fills itself with it.
    explicit ScrollToEndBoxBase(QAbstractScrollArea* child, QWidget* parent = nullptr);
    ~ScrollToEndBoxBase() override;

    QAbstractScrollArea* child() const { return _child; }
    // Run on every user scroll, except during a jump to the end the box started itself.
    void setOnCancel(std::function<void()> onCancel) { _onCancel = std::move(onCancel); }
    bool follow() const { return _follow; }
    bool ownJumpRunning() const { return _ownJumpRunning; }
    // For lists with the newest entry on top: the end kept in view is the bar's minimum.
    void setEndAtMinimum(bool atMinimum) { _endAtMinimum = atMinimum; }
    bool endAtMinimum() const { return _endAtMinimum; }

signals:
    // Every user scroll, passed on to whoever listens further out.
    void userScrolled();

protected:
    // The first build only takes the flag: it does not scroll.
    void firstBuild(bool follow) { _follow = follow; }
    // A rebuild with the new follow flag; entriesDiffer says whether the list changed.
    void rebuilt(bool follow, bool entriesDiffer);
    bool eventFilter(QObject* watched, QEvent* event) override;

    void handleFastToEnd();
    // After the current frame, animates the list to its end unless it is there; done runs in
    // every case once that is over.
    void handleTryToEnd(std::function<void()> done);

private:
    void connectToScrollBar();
    void userScroll();
    void finishAnimation();

    QPointer<QAbstractScrollArea> _child;
    QPointer<QScrollBar> _watchedBar;
    QMetaObject::Connection _barConnection;
    QMetaObject::Connection _scrollerConnection;
    std::function<void()> _onCancel;
    AnimationController* _animation;
    std::vector<std::function<void()>> _animationDone;
    double _animationFrom = 0;
    double _animationTo = 0;
    bool _follow = false;
    bool _ownJumpRunning = false;
    bool _endAtMinimum = false;
};

// Keeps a list at its newest (last) entry while following is on: switching the flag on jumps to
// the end; while it stays on, every change of the entries runs to the end after the frame. A
// user scroll runs the cancel callback. The first build does not scroll.
template <typename T>
class ScrollToEndBox final : public ScrollToEndBoxBase {
public:
    using ScrollToEndBoxBase::ScrollToEndBoxBase;

    // A new build with these entries and this follow flag.
    void update(const QList<T>& entries, bool follow) {
        if (!_built) {
            _built = true;
            _entries = entries;
            firstBuild(follow);
            return;
        }
        const bool differ = !(entries == _entries);
        _entries = entries;
        rebuilt(follow, differ);
    }
    const QList<T>& entries() const { return _entries; }

private:
    QList<T> _entries;
    bool _built = false;
};

}  // namespace ostrune
