/*
 * Picks the route class for a page from the mobile-view provider, read once per call, with a
 * builder that returns the existing page.
 */
#include "widgets/navigation/base_navigator.h"

#include "actions/global_state.h"
#include "providers/runtime.h"
#include "widgets/navigation/common_route.h"

namespace ostrune::BaseNavigator {

Route* routeFor(QWidget* page) {
    const bool mobile = globalState().container().read(isMobileViewProvider);
    auto builder = [page] { return page; };
    if (mobile)
        return new CommonRoute(builder);
    return new CommonDesktopRoute(builder);
}

}  // namespace ostrune::BaseNavigator
