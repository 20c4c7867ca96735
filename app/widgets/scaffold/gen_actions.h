#pragma once

#include <QList>

class QWidget;

namespace ostrune {

// The actions of a bar: gap-wide empty boxes between neighbours and an 8 wide one at the end,
// so the last button keeps off the bar's edge. The boxes are new widgets without a parent.
QList<QWidget*> genActions(const QList<QWidget*>& actions, int gap = 4);

}  // namespace ostrune
