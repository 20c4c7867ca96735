/*
 * Turns pointer input on or off for a wrapped widget by switching one attribute on the box, the
 * child and the child's descendants.
 */
#include "widgets/common/activate_box.h"

#include <QVBoxLayout>

namespace ostrune {

// _active starts as the opposite of active, so the setActive call below passes its equality check
// and sets the attributes.
ActivateBox::ActivateBox(QWidget* child, bool active, QWidget* parent)
    : QWidget(parent), _child(child), _active(!active) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_child);
    setActive(active);
}

void ActivateBox::setActive(bool active) {
    if (active == _active)
        return;
    _active = active;
    // The whole box lets the pointer through, the child's own children included.
    setAttribute(Qt::WA_TransparentForMouseEvents, !active);
    const auto children = _child->findChildren<QWidget*>();
    _child->setAttribute(Qt::WA_TransparentForMouseEvents, !active);
    for (QWidget* w : children)
        w->setAttribute(Qt::WA_TransparentForMouseEvents, !active);
}

}  // namespace ostrune
