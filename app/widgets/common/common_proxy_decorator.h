#pragma once

class QWidget;

namespace ostrune {

class Animation;

// The dragged copy of a row in a reorderable list: marked as such for the content below it, and
// lifted by growing to 1.02 on an ease-in-out curve as the drag animation runs. animation must
// outlive the returned widget.
QWidget* commonProxyDecorator(QWidget* row, Animation& animation);

// The lift of the copy for a drag animation value.
double commonProxyDecoratorScale(double animationValue);

}  // namespace ostrune
