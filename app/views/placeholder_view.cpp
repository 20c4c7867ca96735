/*
 * Puts a blank widget into a scaffold with the given title and passes the parent on to it.
 */
#include "views/placeholder_view.h"

#include <QWidget>

#include "widgets/scaffold/common_scaffold.h"

namespace ostrune {

QWidget* placeholderView(const QString& title, QWidget* parent) {
    CommonScaffold view;
    view.title = title;
    view.body = new QWidget;
    return new CommonScaffoldState(std::move(view), parent);
}

}  // namespace ostrune
