/*
 * Turns off overshoot in both directions on an area's scroller, on top of the base scroll
 * behaviour.
 */
#include "widgets/scroll/next_clamping_scroll_physics.h"

#include <QAbstractScrollArea>
#include <QScroller>

#include "widgets/scroll/base_scroll_behavior.h"

namespace ostrune {

void NextClampingScrollPhysics::applyTo(QAbstractScrollArea* area) {
    // Runs first because it writes scroller properties too; the code below reads those back and
    // changes only the metrics it names.
    BaseScrollBehavior::applyTo(area);
    QScroller* scroller = QScroller::scroller(area->viewport());
    QScrollerProperties props = scroller->scrollerProperties();
    props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                          QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                          QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    props.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0.0);
    scroller->setScrollerProperties(props);
}

}  // namespace ostrune
