/*
 * Builds the table of home pages on request and completes each entry with the icon, keep flag and
 * builder installed for its label. Placement is decided here from the two flags, while the visual
 * parts come from the page map, which has to be filled first.
 */
#include "providers/navigation.h"

#include <QString>
#include <optional>

namespace ostrune {

// Created at the first call; setNavigationPages and the readers of the items meet on this one
// object.
Navigation& navigation() {
    static Navigation instance;
    return instance;
}

// A page not offered keeps its place with an empty mode list, so filters by mode drop it while the
// order stays fixed.
QList<NavigationItem> Navigation::getItems(bool proxiesOffered, bool logsOffered) const {
    using M = NavigationItemMode;
    const auto item = [this](PageLabel label, QList<NavigationItemMode> modes,
                             std::optional<QString> description = std::nullopt) {
        NavigationItem entry;
        entry.label = label;
        entry.description = std::move(description);
        entry.modes = std::move(modes);
        // A label without an installed page keeps the default icon, flag and builder.
        if (const auto page = _pages.constFind(label); page != _pages.cend()) {
            entry.icon = page->icon;
            entry.keep = page->keep;
            entry.builder = page->builder;
        }
        return entry;
    };
    return {
        item(PageLabel::home, {M::mobile, M::desktop}),
        item(PageLabel::dashboard, {M::mobile, M::desktop}),
        item(PageLabel::proxies, proxiesOffered ? QList<NavigationItemMode>{M::mobile, M::desktop}
                                                : QList<NavigationItemMode>{}),
        item(PageLabel::profiles, {M::mobile, M::desktop}),
        item(PageLabel::requests, {M::desktop, M::more}, QStringLiteral("requestsDesc")),
        item(PageLabel::connections, {M::desktop, M::more}, QStringLiteral("connectionsDesc")),
        item(PageLabel::resources, {M::more}, QStringLiteral("resourcesDesc")),
        item(PageLabel::logs,
             logsOffered ? QList<NavigationItemMode>{M::desktop, M::more}
                         : QList<NavigationItemMode>{},
             QStringLiteral("logsDesc")),
        item(PageLabel::tools, {M::desktop, M::mobile}),
        item(PageLabel::recommendations, {M::desktop, M::mobile}),
    };
}

}  // namespace ostrune
