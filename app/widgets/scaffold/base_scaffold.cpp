/*
 * Builds a page by filling a CommonScaffold with the title, actions and body, leaving its other
 * fields at their defaults.
 */
#include "widgets/scaffold/base_scaffold.h"

#include "widgets/scaffold/common_scaffold.h"

namespace ostrune {

CommonScaffoldState* BaseScaffold::build(QWidget* parent) const {
    CommonScaffold view;
    view.title = title;
    view.actions = actions;
    view.body = body;
    return new CommonScaffoldState(std::move(view), parent);
}

}  // namespace ostrune
