/*
 * Slides a panel in from the right edge as an animation runs, and tells presses beside it from
 * presses on it. Each value change goes through follow, which eases it and passes it to the layout
 * as progress. The layout also reports the panel's size, which is handed on as a right margin.
 */
#include "widgets/navigation/modal_side_sheet.h"

#include <QMouseEvent>
#include <utility>

#include "theme/motion/curves.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/navigation/side_sheet.h"
#include "widgets/navigation/side_sheet_layout_with_size_listener.h"

namespace ostrune {

ModalSideSheet::ModalSideSheet(AnimationController* animation, QWidget* content,
                               std::optional<QColor> backgroundColor, BoxConstraints constraints,
                               ClipChanged onClipChanged, QWidget* parent)
    : QWidget(parent) {
    // The platform's own name for what the panel is, for assistive tools.
    setAccessibleName(QStringLiteral("Dialog"));
    _sheet = new SideSheet(content, backgroundColor, constraints);
    auto onSize = [onClipChanged = std::move(onClipChanged)](QSize size) {
        // The panel covers a strip along the right edge as wide as itself.
        if (onClipChanged)
            onClipChanged(QMargins(0, 0, size.width(), 0));
    };
    _layout = new SideSheetLayoutWithSizeListener(_sheet, std::move(onSize), 0.0, this);
    // Comes last, as follow needs the layout when an animation is given.
    setAnimation(animation);
}

void ModalSideSheet::setAnimation(AnimationController* animation) {
    if (_animation)
        _animation->disconnect(this);
    _animation = animation;
    if (animation)
        connect(animation, &AnimationController::valueChanged, this, &ModalSideSheet::follow);
    // Catches up with the value the controller already has; with no controller the layout keeps
    // its last progress.
    follow();
}

bool ModalSideSheet::outsidePanel(QPointF point) const {
    // The panel's geometry is in the layout's coordinates, so the point is mapped there first.
    return !_sheet->geometry().contains(_layout->mapFrom(this, point.toPoint()));
}

void ModalSideSheet::mousePressEvent(QMouseEvent* event) {
    _pressedOutside = outsidePanel(event->position());
    event->accept();
}

void ModalSideSheet::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // Press and release must both miss the panel, so a drag that starts or ends on it is no tap.
    if (std::exchange(_pressedOutside, false) && outsidePanel(event->position()) && _outsideTap)
        _outsideTap();
}

double ModalSideSheet::progressAt(double animationValue) {
    return Curves::standardDecelerate()->transform(std::clamp(animationValue, 0.0, 1.0));
}

void ModalSideSheet::follow() {
    if (_animation)
        _layout->setProgress(progressAt(_animation->value()));
}

void ModalSideSheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The panel is clipped to these bounds: a child never paints outside its parent.
    _layout->setGeometry(rect());
}

}  // namespace ostrune
