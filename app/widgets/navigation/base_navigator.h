#pragma once

#include <stdexcept>

#include "widgets/navigation/navigator.h"

namespace ostrune {

namespace BaseNavigator {

// The route for a page as the view is now: sliding in the narrow view, fading in the wide ones.
// The view mode is read once, here; later changes leave the route as it is.
Route* routeFor(QWidget* page);

// Pushes page on the navigator nearest to context (a main page's own one in the wide views)
// and gives what the page is popped with.
template <typename T>
PopResult<T> push(QWidget* context, QWidget* page) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        delete page;
        throw std::logic_error("BaseNavigator::push: no navigator above the context");
    }
    return navigator->push<T>(routeFor(page));
}

}  // namespace BaseNavigator

}  // namespace ostrune
