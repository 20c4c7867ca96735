#pragma once

#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "widgets/tab_bar/segmented_layout.h"

namespace ostrune {

class AnimationController;
class SideSheet;
class SideSheetLayoutWithSizeListener;

// What a side sheet route shows above its barrier: the panel, pulled in from the right edge by
// the route's animation through the standard-decelerate curve (the same curve both ways), and
// reporting the strip it covers whenever the panel's size changes.
class ModalSideSheet final : public QWidget {
    Q_OBJECT
public:
    using ClipChanged = std::function<void(QMargins)>;

    // animation may come later (setAnimation); until then the panel stays out of sight.
    ModalSideSheet(AnimationController* animation, QWidget* content,
                   std::optional<QColor> backgroundColor, BoxConstraints constraints,
                   ClipChanged onClipChanged, QWidget* parent = nullptr);

    void setAnimation(AnimationController* animation);
    // A press and release outside the panel: the barrier's tap, which the route handles.
    void setOutsideTapHandler(std::function<void()> handler) { _outsideTap = std::move(handler); }

    SideSheet* sheet() const { return _sheet; }
    SideSheetLayoutWithSizeListener* sheetLayout() const { return _layout; }
    // The eased progress of an animation value.
    static double progressAt(double animationValue);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void follow();
    bool outsidePanel(QPointF point) const;

    QPointer<AnimationController> _animation;
    SideSheet* _sheet;
    SideSheetLayoutWithSizeListener* _layout;
    std::function<void()> _outsideTap;
    bool _pressedOutside = false;
};

}  // namespace ostrune
