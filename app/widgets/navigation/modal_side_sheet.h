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

    ModalSideSheet(AnimationController* animation, QWidget* content,
                   std::optional<QColor> backgroundColor, BoxConstraints constraints,
                   ClipChanged onClipChanged, QWidget* parent = nullptr);

    SideSheet* sheet() const { return _sheet; }
    SideSheetLayoutWithSizeListener* sheetLayout() const { return _layout; }
    // The eased progress of an animation value.
    static double progressAt(double animationValue);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();

    QPointer<AnimationController> _animation;
    SideSheet* _sheet;
    SideSheetLayoutWithSizeListener* _layout;
};

}  // namespace ostrune
