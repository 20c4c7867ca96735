/*
 * Puts the child into a layout without margins, which also makes the frame its Qt parent, so it is
 * deleted with the frame.
 */
#include "manager/manager_frame.h"

#include <QVBoxLayout>
#include <stdexcept>

namespace ostrune {

ManagerFrame::ManagerFrame(QWidget* child, QWidget* parent) : QWidget(parent), _child(child) {
    if (!child)
        throw std::invalid_argument("A manager needs a child to show");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child);
}

ManagerFrame::~ManagerFrame() = default;

}  // namespace ostrune
